// Cost of the NF-e page conversion: a typical page, and pages of 10 to 990 items built from its
// first item, whose cost must grow in proportion to their size.
#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "nfe/Pagrel.h"

namespace {

// The typical page as the program hands it over: lines joined with CR LF, decoded from UTF-8.
const std::string& TypicalPage() {
  static const std::string page = [] {
    TStringList lines;
    lines.LoadFromFile(std::string(ZEMO_TEST_DATA) + "/nfepage/varios-itens.htm");
    std::optional<std::string> decoded = text1252::FromUtf8Lax(lines.Text());
    if (!decoded) throw std::runtime_error("sample page is not UTF-8");
    return *decoded;
  }();
  return page;
}

// The typical page with its items replaced by `count` copies of its first item.
std::string PageWithItems(int count) {
  const std::string& page = TypicalPage();
  const std::string rowStart = "<table class=\"toggle box\">";
  const std::string itemEnd = "</td></tr>\r\n        </table>";
  const std::size_t first = page.find(rowStart);
  const std::size_t second = page.find(rowStart, first + 1);
  const std::size_t last = page.rfind(itemEnd) + itemEnd.size();
  const std::string item = page.substr(first, second - first);
  const std::string number = "<span>1</span>";
  const std::size_t numberAt = item.find(number);
  std::string result = page.substr(0, first);
  for (int n = 1; n <= count; ++n) {
    result += item.substr(0, numberAt);
    result += "<span>" + std::to_string(n) + "</span>";
    result += item.substr(numberAt + number.size());
  }
  result += page.substr(last);
  return result;
}

void BM_NFePageTypical(benchmark::State& state) {
  const std::string& page = TypicalPage();
  for (auto _ : state) benchmark::DoNotOptimize(ZemoPagrel::NFePageToXml(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_NFePageTypical)->Unit(benchmark::kMillisecond);

void BM_NFePageItems(benchmark::State& state) {
  const std::string page = PageWithItems(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ZemoPagrel::NFePageToXml(page));
  state.SetComplexityN(static_cast<std::int64_t>(page.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
  state.counters["page_kB"] = static_cast<double>(page.size()) / 1024.0;
}
BENCHMARK(BM_NFePageItems)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(990)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The reduction alone, on the largest page.
void BM_ReduceNFePage990(benchmark::State& state) {
  const std::string page = PageWithItems(990);
  for (auto _ : state) benchmark::DoNotOptimize(ZemoPagrel::ReduceNFePage(page));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_ReduceNFePage990)->Unit(benchmark::kMillisecond);

}  // namespace
