// Time of the huge-page conversions (the shapes of the huge-page tests, which assert no time):
// each shape at a quarter and at the full size, so that the report shows how the cost grows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/support/HugePages.h"

namespace {

void BM_HugePage(benchmark::State& state, const hugepages::HugeCase& c) {
  const std::string page = c.page(static_cast<std::size_t>(state.range(0)));
  const std::string decoded = hugepages::DecodedAsByTheProgram(page);
  for (auto _ : state) benchmark::DoNotOptimize(hugepages::Convert(c, decoded));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}

const bool kRegistered = [] {
  for (const hugepages::HugeCase& c : hugepages::Cases())
    benchmark::RegisterBenchmark(c.name, BM_HugePage, c)
        ->Arg(2'500'000)
        ->Arg(10'000'000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return true;
}();

}  // namespace
