// Pages far beyond any real one (a 10 MB cell, 100,000 cells, thousands of repeated list rows,
// markup that never closes) must convert or fail cleanly, in time that grows linearly with the
// page and in memory bounded by a small multiple of it. Each page is built in memory at a full
// size and at a quarter of it; going from one to the other may cost about four times as long,
// never the sixteen times a quadratic step would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "converter/PagrelCTe.h"
#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "nfe/Pagrel.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The sanitizer build runs several times slower: a smaller full size keeps the test quick there,
// and the ratio between the two sizes says the same.
constexpr std::size_t kFullSize = kSanitized ? 2'000'000 : 10'000'000;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Sample(const char* file) { return ReadFile(fs::path(ZEMO_TEST_DATA) / file); }

// The page with `insert` put in right before the first `marker`.
std::string InsertBefore(std::string page, const std::string& marker, const std::string& insert) {
  const std::size_t at = page.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at != std::string::npos) page.insert(at, insert);
  return page;
}

// `unit` repeated until the text reaches `size` bytes; `unit` may hold "#", replaced by the
// repetition's number so that the rows differ.
std::string Repeat(const std::string& unit, std::size_t size) {
  std::string out;
  out.reserve(size + unit.size() + 16);
  for (std::size_t n = 0; out.size() < size; ++n) {
    const std::size_t hash = unit.find('#');
    out += hash == std::string::npos ? unit : unit.substr(0, hash) + std::to_string(n) + unit.substr(hash + 1);
  }
  return out;
}

const char* const kCTePage = "ctepage/31140504192567000168570020000008771200877357.htm";
const char* const kNFePage = "nfepage/varios-itens.htm";

struct HugeCase {
  const char* name;
  bool cte;  // the CT-e converter, else the NF-e one
  std::function<std::string(std::size_t)> page;  // the page, UTF-8 as saved, of about that size
};

const HugeCase kCases[] = {
    {"CTeOneHugeCell", true,
     [](std::size_t size) {
       return InsertBefore(Sample(kCTePage), "EXPRESSO SERRA VERDE", std::string(size, 'A') + " ");
     }},
    {"CTeHundredThousandCells", true,
     [](std::size_t size) {
       return InsertBefore(Sample(kCTePage), "<div class=\"header\">DADOS DO TOMADOR",
                          "<table class=\"box\">" +
                              Repeat("<tr><th>Campo #</th></tr><tr><td>valor do campo #, sem nada de mais</td></tr>\n",
                                     size) +
                              "</table>\n");
     }},
    {"CTeManyCargoDocuments", true,
     [](std::size_t size) {
       return InsertBefore(Sample(kCTePage), "</table>\n\n<div class=\"header\">DADOS DO DESTINAT",
                          Repeat("<tr><td>3114 0533 6018 2700 0100 5500 1000 0033 1016 3310 9420</td>"
                                 "<td>&nbsp;</td></tr>\n",
                                 size));
     }},
    {"CTeMarkupNeverClosed", true,
     [](std::size_t size) {
       return InsertBefore(Sample(kCTePage), "<div class=\"header\">DADOS DO EMITENTE",
                          Repeat("<div class=\"header\"><table><tr><th>Nome<td><span>&amp;<", size));
     }},
    {"NFeOneHugeCell", false,
     [](std::size_t size) {
       const std::string page = Sample(kNFePage);
       const std::size_t at = page.find("<label>Nome / Raz");
       const std::size_t span = page.find("<span>", at);
       std::string grown = page;
       grown.insert(span + 6, std::string(size, 'A') + " ");
       return grown;
     }},
    {"NFeHundredThousandCells", false,
     [](std::size_t size) {
       return InsertBefore(Sample(kNFePage), "<legend class=\"titulo-aba\">Dados do Emitente",
                          "<table class=\"box\"><tr>" +
                              Repeat("<td><label>Campo #</label><span>valor do campo #, sem nada de mais</span></td>\n",
                                     size) +
                              "</tr></table>\n");
     }},
    {"NFeManyItems", false,
     [](std::size_t size) {
       const std::string page = Sample(kNFePage);
       const std::size_t first = page.find("<table class=\"toggle box\">");
       const std::size_t second = page.find("<table class=\"toggle box\">", first + 1);
       const std::string item = page.substr(first, second - first);
       return InsertBefore(page, item, Repeat(item, size));
     }},
    {"NFeMarkupNeverClosed", false,
     [](std::size_t size) {
       return InsertBefore(Sample(kNFePage), "<legend class=\"titulo-aba\">Dados do Emitente",
                          Repeat("<fieldset><legend>Dados<table><tr><td><label>Nome<span>&amp;<", size));
     }},
};

// The resident-set peak of this process, measured from a reset; nullopt where the kernel offers
// no reset of the peak.
class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.flush();
    ok_ = reset.good();
    start_ = Read("VmRSS:");
  }
  // Bytes the peak rose above the resident set at the start.
  std::optional<std::size_t> Growth() const {
    const std::size_t peak = Read("VmHWM:");
    if (!ok_ || peak == 0) return std::nullopt;
    return peak > start_ ? peak - start_ : 0;
  }

 private:
  static std::size_t Read(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size())) * 1024;
    return 0;
  }
  bool ok_ = false;
  std::size_t start_ = 0;
};

struct Outcome {
  double seconds = 0;
  std::optional<std::size_t> memory;
  bool converted = false;
  std::string failure;  // the exception's message when the page was refused
};

// The program's road from the saved bytes: lines, UTF-8 decoding, conversion.
Outcome Convert(const HugeCase& c, const std::string& page) {
  Outcome outcome;
  const PeakMemory peak;
  const auto start = std::chrono::steady_clock::now();
  try {
    TStringList lines;
    lines.SetText(page);
    const std::optional<std::string> decoded = text1252::FromUtf8Lax(lines.Text());
    if (!decoded) throw Exception("not UTF-8");
    lines.Clear();
    const std::string xml = c.cte ? ZemoPagrelCTe::CTePageToXml(*decoded) : ZemoPagrel::NFePageToXml(*decoded);
    outcome.converted = !xml.empty();
  } catch (const Exception& e) {
    outcome.failure = e.Message().substr(0, 200);
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.memory = peak.Growth();
  return outcome;
}

void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

class HugePagesTest : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugePagesTest, LinearTimeAndBoundedMemory) {
  const HugeCase& c = GetParam();
  const std::string quarterPage = c.page(kFullSize / 4);
  const std::string fullPage = c.page(kFullSize);
  ASSERT_GE(fullPage.size(), kFullSize);

  const Outcome quarter = Convert(c, quarterPage);
  const Outcome full = Convert(c, fullPage);
  RecordProperty("seconds", std::to_string(full.seconds));
  std::cout << "  " << c.name << ": " << fullPage.size() << " bytes, " << full.seconds << " s (quarter "
            << quarter.seconds << " s), "
            << (full.memory ? std::to_string(*full.memory / 1'000'000) + " MB" : std::string("memory unknown"))
            << ", " << (full.converted ? "converted" : "refused: " + text1252::ToUtf8(full.failure)) << "\n";

  // The same page grown four times over gets the same answer.
  EXPECT_EQ(full.converted, quarter.converted) << full.failure << " / " << quarter.failure;
  // Four times the page: about four times the time, with room for noise on a busy machine.
  EXPECT_LT(full.seconds, 8 * quarter.seconds + 0.5);
  EXPECT_LT(full.seconds, kSanitized ? 60.0 : 20.0);
  // The sanitizer keeps freed memory in quarantine, so memory is judged in the normal build only.
  if (!kSanitized && full.memory) {
    EXPECT_LT(*full.memory, 20 * fullPage.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, HugePagesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

}  // namespace
