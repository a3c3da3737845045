/*
 * Tests the access-key helpers: the state-code tables, the NF-e and CT-e key builders, the check
 * digit, whole-key and year-month validation, reading parts out of a key, deriving a numeric code
 * from a document number and picking a schema version. The builders write into an out string and
 * return a bool. Each failing build must leave that string empty, even when it held something
 * before. A scripted numeric-code source, installed through ScopedNumericCodeSource, replaces the
 * random draw so the maximum requested and the redraw rules can be checked every run.
 */
#include "foundation/AccessKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ConversaoUF.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"

using namespace kivAuxiliar;
using namespace kivConversao;

namespace {

// 90 and 91 both map back to DF, while 99, 0, 10 and negative codes have no abbreviation.
TEST(AccessKeyTest, StateCodesBothWays) {
  const struct {
    int code;
    const char* abbreviation;
    bool valid;
  } byCode[] = {
      {35, "SP", true}, {12, "AC", true}, {17, "TO", true}, {53, "DF", true}, {90, "DF", true},
      {91, "DF", true}, {99, "", false},  {0, "", false},   {10, "", false},  {-35, "", false},
  };
  for (const auto& row : byCode) {
    EXPECT_EQ(UFCodeToAbbreviation(row.code), row.abbreviation) << row.code;
    EXPECT_EQ(IsValidUFCode(row.code), row.valid) << row.code;
  }
  // "EX" counts as valid yet reads as code 0, the same result an unknown abbreviation gets, so
  // only the validity check tells them apart. Matching is exact: lower case, a trailing blank or
  // one letter fails.
  const struct {
    const char* abbreviation;
    int code;
    bool valid;
  } byAbbreviation[] = {
      {"SP", 35, true}, {"RS", 43, true}, {"EX", 0, true},  {"sp", 0, false}, {"XX", 0, false},
      {"", 0, false},   {"SP ", 0, false}, {"S", 0, false},
  };
  for (const auto& row : byAbbreviation) {
    EXPECT_EQ(UFAbbreviationToCode(row.abbreviation), row.code) << row.abbreviation;
    EXPECT_EQ(IsValidUFAbbreviation(row.abbreviation), row.valid) << row.abbreviation;
  }
  // UFAbbreviations and UFNumericCodes are parallel tables. Both lookups must agree with every
  // pair in them.
  for (std::size_t i = 0; i < UFAbbreviations.size(); ++i) {
    EXPECT_EQ(UFCodeToAbbreviation(UFNumericCodes[i]), UFAbbreviations[i]);
    EXPECT_EQ(UFAbbreviationToCode(UFAbbreviations[i]), UFNumericCodes[i]);
  }
}

struct KeyRow {
  const char* name;
  bool nfe;
  int cUF, code, model, series, number, emissionForm;
  int year, month;
  const char* cnpj;
  // An empty expected value also means the key must end up empty, not keep its earlier value.
  const char* expected;  // empty: the builder must fail
};

TEST(AccessKeyTest, BuildKeys) {
  // The key reads: state 2, year-month 4, issuer 14, model 2, series 3, number 9, then for NF-e
  // the emission form 1 and code 8, or for CT-e a 9-digit code, and a check digit. In the overlong
  // row, code 123456789 becomes 23456789, series 1234 becomes 234, number 1234567890 becomes
  // 234567890 and emission form 11 becomes 1. A CPF "111.444.777-35" fills the issuer as
  // 11144477735000.
  const KeyRow rows[] = {
      {"CT-e, March 2014", false, 35, 12345678, 57, 1, 123, 0, 2014, 3, "11222333000181",
       "CTe35140311222333000181570010000001230123456789"},
      {"NF-e with separators in the CNPJ", true, 35, 12345678, 55, 1, 123, 1, 2014, 3,
       "11.222.333/0001-81", "NFe35140311222333000181550010000001231123456780"},
      {"NF-e code -2 is eight zeros", true, 35, -2, 55, 1, 123, 1, 2014, 3, "11222333000181",
       "NFe35140311222333000181550010000001231000000001"},
      {"NF-e code -1 is derived from the number", true, 35, -1, 55, 1, 123, 1, 2014, 3,
       "11222333000181", "NFe35140311222333000181550010000001231818376105"},
      {"CT-e code -1 is derived from the number", false, 35, -1, 57, 1, 123, 0, 2014, 3,
       "11222333000181", "CTe35140311222333000181570010000001230818376104"},
      {"CPF issuer gets three zeros", true, 43, 87654321, 55, 999, 123456789, 9, 2023, 12,
       "111.444.777-35", "NFe43231211144477735000559991234567899876543214"},
      {"overlong parts keep their last digits", true, 35, 123456789, 55, 1234, 1234567890, 11,
       2014, 3, "11222333000181", "NFe35140311222333000181552342345678901234567899"},
      {"remainder 0 gives check digit 0", true, 35, -2, 55, 1, 4, 1, 2014, 3, "11222333000181",
       "NFe35140311222333000181550010000000041000000000"},
      {"remainder 1 gives check digit 0", true, 35, -2, 55, 1, 8, 1, 2014, 3, "11222333000181",
       "NFe35140311222333000181550010000000081000000000"},
      {"NF-e negative code", true, 35, -3, 55, 1, 123, 1, 2014, 3, "11222333000181", ""},
      {"CT-e has no code -2", false, 35, -2, 57, 1, 123, 0, 2014, 3, "11222333000181", ""},
      {"negative series", true, 35, 1, 55, -1, 123, 1, 2014, 3, "11222333000181", ""},
      {"negative number", false, 35, 1, 57, 1, -123, 0, 2014, 3, "11222333000181", ""},
      {"negative long number", true, 35, 1, 55, 1, -1234567890, 1, 2014, 3, "11222333000181", ""},
      {"negative number to derive from", true, 35, -1, 55, 1, -5, 1, 2014, 3, "11222333000181", ""},
      {"negative state", true, -35, 1, 55, 1, 123, 1, 2014, 3, "11222333000181", ""},
      {"negative model", false, 35, 1, -57, 1, 123, 0, 2014, 3, "11222333000181", ""},
      {"negative emission form", true, 35, 1, 55, 1, 123, -1, 2014, 3, "11222333000181", ""},
  };
  for (const KeyRow& row : rows) {
    // Preset so the failing rows prove the builder clears the out key.
    std::string key = "stale";
    // Day 15 is arbitrary. Only the year and month enter the key, as 1403 for March 2014.
    const TDateTime date = rtl::EncodeDate(row.year, row.month, 15);
    const bool built =
        row.nfe ? BuildNFeAccessKey(key, row.cUF, row.code, row.model, row.series, row.number,
                                    row.emissionForm, date, row.cnpj)
                : BuildCTeAccessKey(key, row.cUF, row.code, row.model, row.series, row.number, date,
                                    row.cnpj);
    const std::string expected = row.expected;
    EXPECT_EQ(built, !expected.empty()) << row.name;
    EXPECT_EQ(key, expected) << row.name;
  }
}

// The random code comes from a fixed source here, so what the builders do with each draw is
// checked every run: the range they ask for, draws outside it repeated, the code's width.
TEST(AccessKeyTest, RandomCodeIsDrawnInItsRange) {
  const TDateTime date = rtl::EncodeDate(2014, 3, 15);
  std::vector<int> draws;
  std::vector<int> maxima;
  // Records each maximum requested and returns the next scripted draw. Every row must supply
  // enough draws, because front() on an empty vector is undefined.
  ScopedNumericCodeSource source([&](int maximum) {
    maxima.push_back(maximum);
    const int draw = draws.front();
    draws.erase(draws.begin());
    return draw;
  });
  const struct {
    const char* name;
    bool nfe;
    std::vector<int> draws;
    std::string key;
  } rows[] = {
      {"NF-e, largest code", true, {99999998}, "NFe35140311222333000181550010000001231999999983"},
      {"NF-e, zero drawn again", true, {0, 1}, "NFe35140311222333000181550010000001231000000010"},
      {"NF-e, out of range drawn again", true, {-7, 99999999, 42}, "NFe35140311222333000181550010000001231000000427"},
      {"CT-e, largest code", false, {999999998}, "CTe35140311222333000181570010000001239999999986"},
      {"CT-e, zero drawn again", false, {0, 0, 5}, "CTe35140311222333000181570010000001230000000051"},
  };
  for (const auto& row : rows) {
    draws = row.draws;
    maxima.clear();
    std::string key;
    // Code 0 makes the builder draw from the source.
    const bool built = row.nfe ? BuildNFeAccessKey(key, 35, 0, 55, 1, 123, 1, date, "11222333000181")
                               : BuildCTeAccessKey(key, 35, 0, 57, 1, 123, date, "11222333000181");
    EXPECT_TRUE(built) << row.name;
    EXPECT_EQ(key, row.key) << row.name;
    EXPECT_TRUE(ValidateAccessKey(key)) << row.name;
    // Every scripted draw was consumed, so exactly the listed draws were requested: 0 and anything
    // outside 1 to the maximum cause a redraw.
    EXPECT_TRUE(draws.empty()) << row.name;
    // NF-e asks for at most 99999998 (8 digits) and CT-e for at most 999999998 (9 digits), with
    // the same maximum on every redraw.
    EXPECT_EQ(maxima, std::vector<int>(row.draws.size(), row.nfe ? 99999998 : 999999998)) << row.name;
  }
}

TEST(AccessKeyTest, CheckDigit) {
  const struct {
    const char* text;
    bool exact;
    int digit;
  } rows[] = {
      {"3514031122233300018157001000000123012345678", true, 9},
      {"5206043300991100250655012000000780026730161", true, 5},  // the layout manual's example
      {"3514031122233300018155001000000004100000000", true, 0},  // remainder 0
      {"3514031122233300018155001000000008100000000", true, 0},  // remainder 1
      {"35.1403.11222333000181-57-001-000000123-012345678", true, 9},
      {"35140311222333000181570010000001230123456789", false, 9},  // 44 digits: first 43 count
      {"351403112223330001815700100000012301234567", false, 0},    // 42 digits
      {"", false, 0},
  };
  // The bool is true only for exactly 43 digits once separators are skipped. With 44 digits the
  // first 43 still give a digit. Shorter or empty text yields 0.
  for (const auto& row : rows) {
    int digit = -1;
    EXPECT_EQ(AccessKeyCheckDigit(digit, row.text), row.exact) << row.text;
    EXPECT_EQ(digit, row.digit) << row.text;
  }
}

// The prefix must be exactly "NFe" or "CTe". The month must be 01 to 12 and the state code known,
// 91 included. The issuer must be a valid CNPJ, or a valid CPF padded with three zeros on either
// side. Length and characters are exact.
TEST(AccessKeyTest, ValidateKey) {
  const struct {
    const char* key;
    bool valid;
  } rows[] = {
      {"NFe35140311222333000181550010000001231123456780", true},
      {"CTe35140311222333000181570010000001230123456789", true},
      {"NFe52060433009911002506550120000007800267301615", true},
      {"NFe91140311222333000181550010000001231123456789", true},   // special state code
      {"nfe35140311222333000181550010000001231123456780", false},  // lower-case prefix
      {"CTE35140311222333000181570010000001230123456789", false},
      {"MDF35140311222333000181550010000001231123456780", false},
      {"NFe35140311222333000181550010000001231123456781", false},  // wrong check digit
      {"NFe35141311222333000181550010000001231123456782", false},  // month 13
      {"NFe35140011222333000181550010000001231123456789", false},  // month 00
      {"NFe00140311222333000181550010000001231123456784", false},  // state 00
      {"NFe35140311222333000182550010000001231123456781", false},  // issuer CNPJ invalid
      // Issued for a person: a valid CPF filled with zeros where the CNPJ stands.
      {"NFe43231211144477735000559991234567899876543214", true},   // zeros behind (as built here)
      {"NFe31140500012345678909559200000000171103847567", true},   // zeros in front (national form)
      {"CTe31140512345678909000559200000000171103847562", true},
      {"NFe31140500012345678908559200000000171103847565", false},  // CPF check digit wrong
      {"NFe31140500112345678909559200000000171103847563", false},  // neither CNPJ nor padded CPF
      {"NFe3514031122233300018155001000000123112345678", false},   // 43 digits
      {"NFe351403112223330001815500100000012311234567800", false},  // 45 digits
      {"NFe35140311222333000181550010000001231123456780 ", false},  // trailing blank
      {"NFe 35140311222333000181550010000001231123456780", false},
      {"NFe3514.0311222333000181550010000001231123456780", false},
      {"NFe3514031122233300018155001000000123112345678X", false},
      {"NFe", false},
      {"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ValidateAccessKey(row.key), row.valid) << row.key;
    // The digits alone follow the same rule once the prefix is right.
    const std::string_view key = row.key;
    // After the prefix is checked, the 44 digits alone must give the same verdict.
    if (key.starts_with("NFe") || key.starts_with("CTe")) {
      EXPECT_EQ(ValidateAccessKeyDigits(key.substr(3)), row.valid) << row.key;
    }
  }
}

TEST(AccessKeyTest, ValidateYearMonth) {
  const struct {
    const char* text;
    bool valid;
  } rows[] = {{"1403", true},  {"9912", true},  {"0001", true}, {"1413", false},
              {"1400", false}, {"140", false},  {"14031", false}, {"14a3", false},
              {"14 3", false}, {"-103", false}, {"", false}};
  // Exactly four digits are required. Any year passes, 00 included, but the month must be 01 to
  // 12.
  for (const auto& row : rows) EXPECT_EQ(ValidateYearMonth(row.text), row.valid) << row.text;
}

TEST(AccessKeyTest, KeyParts) {
  const std::string key = "NFe52060433009911002506550120000007800267301615";
  // Both versions give 26730161 here because the ninth digit read under 1.10 is a leading 0.
  EXPECT_EQ(NumericCodeFromKey(key, 1.10), 26730161);  // nine digits at 35-43
  EXPECT_EQ(NumericCodeFromKey(key, 2.0), 26730161);   // eight digits at 36-43
  EXPECT_EQ(NumericCodeFromKey("NFe35140311222333000181550010000001231123456780", 3.10), 12345678);
  EXPECT_EQ(NumericCodeFromKey("CTe35140311222333000181570010000001230123456789", 1.04), 12345678);
  // A 43-digit text without prefix or check digit still yields the same eight-digit code.
  EXPECT_EQ(NumericCodeFromKey("3514031122233300018155001000000123187654321", 2.0), 87654321);
  EXPECT_EQ(CheckDigitFromKey(key), 5);
  EXPECT_EQ(CheckDigitFromKey("NFe35140311222333000181550010000001231000000001"), 1);

  // A key too short to hold its code, or no key at all, is a conversion failure rather than a
  // read beyond the end of the text.
  const char* shortKeys[] = {"", "NFe", "NFe351403112223330001815500100000012311234567"};
  for (const char* text : shortKeys) {
    EXPECT_THROW(NumericCodeFromKey(text, 2.0), EConvertError) << text;
    EXPECT_THROW(NumericCodeFromKey(text, 1.0), EConvertError) << text;
  }
  EXPECT_THROW(CheckDigitFromKey(""), EConvertError);
  EXPECT_THROW(CheckDigitFromKey("NFe3514031122233300018155001000000123112345678X"), EConvertError);
  try {
    CheckDigitFromKey("");
    FAIL();
  } catch (const EConvertError& e) {
    // The message shows that an empty piece of text reached the integer conversion.
    EXPECT_EQ(e.Message(), "'' is not a valid integer value");
  }
}

TEST(AccessKeyTest, DeriveNumericCode) {
  const struct {
    int number;
    int code;
  } rows[] = {{0, 0}, {1, 17204277}, {5, 21450648}, {123, 81837610}, {999999999, 10622481}};
  // The derivation is a fixed function of the number, so a given number always yields the same
  // code. 123 gives the 81837610 seen in the derived keys above.
  for (const auto& row : rows) EXPECT_EQ(DeriveNumericCode(row.number), row.code) << row.number;
}

TEST(AccessKeyTest, SchemaVersionFor) {
  const struct {
    TkivSchema schema;
    int item;
    const char* version;
  } rows[] = {
      {TsPL006, 8, "2.00"},       {TsPL005c, 8, "1.10"},      {TsPL_MDFe_100, 8, "0.00"},
      {TsPL_MDFe_100, 0, "0.00"}, {TsPL_MDFe_100, 44, "0.00"}, {TsPL005c, 0, "1.01"},
      {TsPL005c, 1, "1.01"},      {TsPL005c, 36, "1.01"},     {TsPL005c, 2, "1.07"},
      {TsPL005c, 7, "1.07"},      {TsPL005c, 20, "1.07"},     {TsPL005c, 4, "1.10"},
      {TsPL005c, 19, "1.10"},     {TsPL005c, 38, "2.00"},     {TsPL005c, 21, "0.00"},
      {TsPL005c, 37, "0.00"},     {TsPL006, 2, "2.00"},       {TsPL006, 5, "2.01"},
      {TsPL006, 16, "2.01"},      {TsPL006, 44, "2.00"},      {TsPL006, 0, "0.00"},
      {TsPL006, 1, "0.00"},       {TsPL006, 42, "0.00"},      {TsPL006, 37, "0.00"},
      {TsPL_CTe_103, 21, "1.03"}, {TsPL_CTe_103, 34, "1.03"}, {TsPL_CTe_103, 37, "1.03"},
      {TsPL_CTe_103, 8, "0.00"},  {TsPL_CTe_104, 21, "1.04"}, {TsPL_CTe_104, 37, "1.04"},
      {TsPL_CTe_104, 35, "0.00"}, {TsPL006, -1, "0.00"},      {TsPL006, 45, "0.00"},
  };
  // Items outside the schema's table, including -1 and 45, yield "0.00".
  for (const auto& row : rows)
    EXPECT_EQ(SchemaVersionFor(row.schema, row.item), row.version) << row.schema << " item " << row.item;
}

}  // namespace
