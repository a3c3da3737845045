/*
 * Tests the text helpers and numeric validators of DFeUtil. Emptiness counts whitespace and
 * control characters as blank. The search helpers return 1-based positions, with 0 meaning not
 * found. Modulo11 derives a check digit from weights that cycle between a first and a last value.
 * The foreign-trade validators compare the number's year digits with the current year, so a
 * fixture pins the clock and a separate test moves it to show the accepted window shifting.
 */
#include "foundation/DFeUtil.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"

namespace {

// Pairs a text with its expected result, for both the emptiness rows and the validator rows.
struct TextRow {
  const char* text;
  bool expected;
};

// The year windows of the foreign-trade numbers follow the clock; every number test runs on
// 1 June 2014, so the years 13, 14 and 15 are accepted.
class DFeUtilNumbersTest : public ::testing::Test {
 protected:
  // The scoped clock replaces the current time for the fixture's lifetime, so every TEST_F sees
  // the same year whenever it runs.
  rtl::ScopedClock clock_{[] { return rtl::EncodeDate(2014, 6, 1) + rtl::EncodeTime(10, 0, 0, 0); }};
};

TEST(DFeUtilTest, Emptiness) {
  // Characters below the space count as blanks, so a text made only of control characters is
  // empty. "0" is not empty.
  const TextRow rows[] = {{"", true}, {"  \r\n\t ", true}, {"\x01\x1f", true}, {" a ", false}, {"0", false}};
  for (const TextRow& row : rows) {
    EXPECT_EQ(DFeUtil::IsEmpty(row.text), row.expected) << row.text;
    EXPECT_EQ(DFeUtil::IsNotEmpty(row.text), !row.expected) << row.text;
  }
  // Every character that is not a digit is dropped, and the digits keep their order.
  EXPECT_EQ(DFeUtil::OnlyDigits("12.345-6/a"), "123456");
}

TEST(DFeUtilTest, Searches) {
  const struct {
    const char* sub;
    const char* text;
    long long start;
    std::size_t expected;
  } from[] = {
      {"a", "banana", 3, 4},  {"a", "banana", 7, 0},  {"a", "banana", 1, 2},
      {"a", "banana", 0, 2},  {"a", "banana", -5, 2}, {"a", "banana", 6, 6},
      {"na", "banana", 5, 5}, {"na", "banana", 6, 0}, {"", "banana", 1, 0},
      {"", "banana", 3, 0},   {"banana", "ban", 2, 0}, {"x", "banana", 2, 0},
  };
  // Positions are 1-based over "banana" (a at 2, 4 and 6). Searching from 3 finds 4, and a start
  // past the end (7) gives 0. A start of 0 or below behaves like 1, and the empty needle never
  // matches.
  for (const auto& row : from)
    EXPECT_EQ(DFeUtil::PosFrom(row.sub, row.text, row.start), row.expected)
        << row.sub << " in " << row.text << " from " << row.start;
  const struct {
    const char* sub;
    const char* text;
    std::size_t expected;
  } last[] = {{"an", "banana", 4}, {"a", "banana", 6}, {"b", "banana", 1},
              {"x", "banana", 0},  {"", "banana", 0},  {"aa", "aaa", 2}};
  // Gives the 1-based start of the last occurrence, and occurrences may overlap: "aa" in "aaa"
  // gives 2, not 1.
  for (const auto& row : last) EXPECT_EQ(DFeUtil::LastPos(row.sub, row.text), row.expected) << row.sub;
}

TEST(DFeUtilTest, VariantChoiceAndPaths) {
  // The first value is returned when the condition is true and the second otherwise, for integers,
  // doubles, C strings and std::string alike.
  EXPECT_EQ(DFeUtil::VariantIfThen(true, 1, 2), 1);
  EXPECT_EQ(DFeUtil::VariantIfThen(false, 1.5, 2.5), 2.5);
  EXPECT_EQ(DFeUtil::VariantIfThen(true, "https://a/x", "https://b"), "https://a/x");
  EXPECT_EQ(DFeUtil::VariantIfThen(false, "ab", "cd"), "cd");
  EXPECT_EQ(DFeUtil::VariantIfThen(false, std::string("p"), std::string("q")), "q");
  DFeUtil::PrepareDecimalComma();
  // The application path is expected to equal rtl::ApplicationFolder and to end with a '/'
  // separator, so callers can append a file name directly.
  const std::string path = DFeUtil::ApplicationPath();
  EXPECT_EQ(path, rtl::ApplicationFolder());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
}

TEST(DFeUtilTest, Modulo11) {
  const struct {
    const char* digits;
    int first, last;
    const char* expected;
  } rows[] = {
      {"0", 2, 9, "0"},           // sum 0: complement 11
      {"5", 2, 9, "0"},           // sum 10: complement 1
      {"1", 2, 9, "9"},           // sum 2
      {"1111111111", 2, 9, "6"},  // weights 2..9 then 2, 3 from the right: sum 49
      {"2140000001", 2, 9, "9"},
      {"", 2, 9, "0"},
      {"123456789012345678", 1, 18, "3"},
      {"1234567890123456783", 1, 19, "7"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(DFeUtil::Modulo11(row.digits, row.first, row.last), row.expected) << row.digits;
  // A non-digit raises EConvertError instead of being skipped or treated as zero.
  EXPECT_THROW(DFeUtil::Modulo11("12a4", 2, 9), EConvertError);
}

// The rows accept 11 or 12 digits once separators are removed, a first digit of 2 or 4, and year
// digits at positions 2-3 within one year of the clock's. The last digit must also be a correct
// check digit.
TEST_F(DFeUtilNumbersTest, ImportDeclaration) {
  const TextRow rows[] = {
      {"21400000019", true},
      {"214123456780", true},   // twelve digits
      {"41312345670", true},    // year 13, first digit 4
      {"21511111110", true},    // year 15
      {"21/4000000-1.9", true}, // separators are dropped
      {"21612345672", false},   // two years ahead
      {"21212345675", false},   // two years back
      {"21400000018", false},   // wrong check digit
      {"11400000012", false},   // first digit 1
      {"31400000019", false},
      {"2140000001", false},    // ten digits
      {"2140000000190", false}, // thirteen digits
      {"", false},
  };
  for (const TextRow& row : rows)
    EXPECT_EQ(DFeUtil::ValidateImportDeclarationNumber(row.text), row.expected) << row.text;
}

// The number has twelve digits once separators are removed. Digits 2-3 hold the year, which must
// be within one year of the clock's, and the last three digits hold a sequence that must not be
// 000.
TEST_F(DFeUtilNumbersTest, ExportRegistration) {
  const TextRow rows[] = {
      {"214123456001", true},   // year at digits 2-3, sequence at 10-12
      {"215123456999", true},   {"2/14/123456-001", true},
      {"214123456000", false},  // sequence 000
      {"216123456001", false},  {"212123456001", false},
      {"21412345601", false},   {"2141234560011", false}, {"", false},
  };
  for (const TextRow& row : rows)
    EXPECT_EQ(DFeUtil::ValidateExportRegistrationNumber(row.text), row.expected) << row.text;
}

// Nine digits are accepted, or eleven, of which only the last nine are checked. The first two of
// those nine hold the year, and the last one is a check digit.
TEST_F(DFeUtilNumbersTest, Drawback) {
  const TextRow rows[] = {
      {"141234563", true},    {"20141234563", true},  // eleven digits: the last nine count
      {"150000014", true},    {"139999990", true},
      {"161234569", false},   {"121234568", false},   {"141234564", false},
      {"1412345", false},     {"1412345630", false},  // ten digits
      {"", false},
  };
  for (const TextRow& row : rows) EXPECT_EQ(DFeUtil::ValidateDrawbackNumber(row.text), row.expected) << row.text;
}

// The number must be exactly twenty digits, and both trailing check digits must be correct.
// ValidateNve accepts any text, including the empty one.
TEST_F(DFeUtilNumbersTest, RecopiAndNve) {
  const TextRow rows[] = {
      {"20140000000000000183", true},   {"12345678901234567837", true},
      {"12345678901234567838", false},  // second check digit
      {"12345678901234567847", false},  // first check digit
      {"1234567890123456783", false},   // nineteen digits
      {"123456789012345678370", false}, // twenty-one digits
      {"", false},
  };
  for (const TextRow& row : rows) EXPECT_EQ(DFeUtil::ValidateRecopiNumber(row.text), row.expected) << row.text;
  EXPECT_TRUE(DFeUtil::ValidateNve(""));
  EXPECT_TRUE(DFeUtil::ValidateNve("anything"));
}

// The same numbers move out of their window when the clock does.
TEST(DFeUtilTest, YearWindowFollowsTheClock) {
  // On 31 December 2016 the accepted years become 15 to 17, so numbers carrying year 14 now fail
  // and numbers carrying 15 pass.
  rtl::ScopedClock clock([] { return rtl::EncodeDate(2016, 12, 31); });
  EXPECT_TRUE(DFeUtil::ValidateImportDeclarationNumber("21511111110"));
  EXPECT_FALSE(DFeUtil::ValidateImportDeclarationNumber("21400000019"));
  EXPECT_FALSE(DFeUtil::ValidateExportRegistrationNumber("214123456001"));
  EXPECT_TRUE(DFeUtil::ValidateExportRegistrationNumber("215123456999"));
  EXPECT_TRUE(DFeUtil::ValidateDrawbackNumber("150000014"));
  EXPECT_FALSE(DFeUtil::ValidateDrawbackNumber("141234563"));
}

}  // namespace
