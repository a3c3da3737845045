// Pages far beyond any real one must convert or fail cleanly, with work that grows linearly with
// the page and memory bounded by a small multiple of it. Each page is built at a full size and at
// a quarter of it. Nothing here reads a clock: a busy machine changes the time a conversion takes,
// never its answer, the work the reductions count or the memory they hold (the times are
// reported by the benchmarks of tests/bench).
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "converter/PagrelCTe.h"
#include "converter/PagrelCTePage.h"
#include "foundation/Exceptions.h"
#include "foundation/StringList.h"
#include "foundation/Text1252.h"
#include "nfe/Pagrel.h"
#include "tests/support/HugePages.h"
#include "tests/support/ProgramRun.h"

namespace {

using hugepages::HugeCase;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The sanitizer build runs several times slower: a smaller full size keeps the test quick there,
// and the ratio between the two sizes says the same.
constexpr std::size_t kFullSize = kSanitized ? 2'000'000 : 10'000'000;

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

// The bytes the case's page reduction reads and writes, as it counts them itself; a refused
// page counts what was spent up to the refusal.
std::size_t ReductionWork(const HugeCase& c, const std::string& decoded) {
  std::size_t work = 0;
  try {
    if (c.cte) ZemoPagrelCTe::ReducePage(decoded, work);
    else ZemoPagrel::ReduceNFePage(decoded, work);
  } catch (const Exception&) {
  }
  return work;
}

struct Measured {
  hugepages::Outcome outcome;
  std::size_t work = 0;
  std::optional<std::size_t> memory;
};

Measured Measure(const HugeCase& c, const std::string& page) {
  Measured m;
  const PeakMemory peak;
  const std::string decoded = hugepages::DecodedAsByTheProgram(page);
  m.outcome = hugepages::Convert(c, decoded);
  m.memory = peak.Growth();
  m.work = ReductionWork(c, decoded);
  return m;
}

}  // namespace

namespace hugepages {
void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }
}  // namespace hugepages

namespace {

class HugePagesTest : public ::testing::TestWithParam<HugeCase> {};

TEST_P(HugePagesTest, SameAnswerLinearWorkBoundedMemory) {
  const HugeCase& c = GetParam();
  const std::string quarterPage = c.page(kFullSize / 4);
  const std::string fullPage = c.page(kFullSize);
  ASSERT_GE(fullPage.size(), kFullSize);
  const Measured quarter = Measure(c, quarterPage);
  const Measured full = Measure(c, fullPage);
  RecordProperty("work", std::to_string(full.work));
  if (full.memory) RecordProperty("memory", std::to_string(*full.memory));
  // The same page grown four times over gets the same answer.
  EXPECT_EQ(full.outcome.converted, quarter.outcome.converted)
      << text1252::ToUtf8(full.outcome.failure) << " / " << text1252::ToUtf8(quarter.outcome.failure);
  EXPECT_EQ(full.outcome.failure, quarter.outcome.failure);
  // Linear work: four times the page costs about four times the work (a little more where the
  // repeated rows' numbers grow a digit), never the sixteen times of a quadratic step; and never
  // more than the reductions' own bound of 8 bytes a byte, which a refused page reaches with at
  // most one element more.
  EXPECT_GT(quarter.work, 0u);
  EXPECT_LE(full.work, 5 * quarter.work);
  EXPECT_LE(full.work, 9 * fullPage.size() + (1u << 20));
  // The sanitizer keeps freed memory in quarantine, so memory is judged in the normal build only.
  if (!kSanitized && full.memory) {
    EXPECT_LT(*full.memory, 12 * fullPage.size());
  }
}

// The program lays its memory out for the page it converts (the heap grown at once with the
// large-page hint, freed memory kept for the next buffers); what it writes must be what the
// library gives in a process of ordinary memory.
TEST_P(HugePagesTest, TheProgramWritesWhatTheLibraryGives) {
  const HugeCase& c = GetParam();
  const std::string key = c.cte ? "31140504192567000168570020000008771200877357"
                                : "35140312345678000195550010000045211102938471";
  const std::string page = c.page(kFullSize / 3);
  zemotest::ProgramFolder program;
  zemotest::WriteFile(program.Path() / "exehtms" / (key + ".htm"), page);
  const std::string console = program.Run({key});
  const std::filesystem::path output = program.Path() / "exexmls" / (key + ".xml");
  const std::string decoded = hugepages::DecodedAsByTheProgram(page);
  try {
    std::string xml = c.cte ? ZemoPagrelCTe::CTePageToXml(decoded) : ZemoPagrel::NFePageToXml(decoded);
    text1252::ToUtf8InPlace(xml);
    TStringList::NormalizeText(xml);
    ASSERT_TRUE(std::filesystem::exists(output)) << console;
    EXPECT_TRUE(zemotest::ReadFile(output) == xml) << "the program's document differs from the library's";
  } catch (const Exception& e) {
    EXPECT_NE(console.find("ERRO: " + text1252::ToUtf8(e.Message())), std::string::npos) << console;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, HugePagesTest, ::testing::ValuesIn(hugepages::Cases().begin(), hugepages::Cases().end()),
                         [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

}  // namespace
