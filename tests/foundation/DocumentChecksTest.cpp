#include "foundation/DocumentChecks.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Exceptions.h"

using namespace kivAuxiliar;

namespace {

struct TextCheckRow {
  const char* text;
  bool valid;
};

TEST(DocumentChecksTest, Cnpj) {
  const TextCheckRow rows[] = {
      {"", false},
      {"1122233300018", false},    // 13 digits
      {"112223330001810", false},  // 15 digits
      {"11222333000181", true},
      {"11222333000182", false},  // second check digit off by one
      {"11222333000191", false},  // first check digit off by one
      {"33000167000101", true},
      {"60701190000104", true},
      {"00000000000191", true},
      {"00000000000000", true},  // remainder 0 gives check digits 0
  };
  for (const TextCheckRow& row : rows) EXPECT_EQ(ValidateCnpj(row.text), row.valid) << row.text;
}

TEST(DocumentChecksTest, Cpf) {
  const TextCheckRow rows[] = {
      {"", false},
      {"1114447773", false},    // 10 digits
      {"111444777350", false},  // 12 digits
      {"11144477735", true},
      {"11144477736", false},
      {"11144477725", false},
      {"52998224725", true},
      {"12345678909", true},
      {"00000000000", true},  // a repeated digit is not rejected
  };
  for (const TextCheckRow& row : rows) EXPECT_EQ(ValidateCpf(row.text), row.valid) << row.text;
}

// A CNPJ or CPF of the right length holding anything but digits is a conversion failure, not a
// plain "invalid": callers reduce to digits first, so a non-digit here is a programming error.
TEST(DocumentChecksTest, NonDigitOfRightLengthRaisesConversionError) {
  const char* cnpjs[] = {"11.222.333/000", "1122233300018X", "112223330001 1", "112223330001+1"};
  for (const char* text : cnpjs) EXPECT_THROW(ValidateCnpj(text), EConvertError) << text;
  const char* cpfs[] = {"111.444.777", "1114447773X", "111444777 5", "111444777+5"};
  for (const char* text : cpfs) EXPECT_THROW(ValidateCpf(text), EConvertError) << text;
  try {
    ValidateCnpj("1122233300018X");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'8X' is not a valid integer value");
  }
}

TEST(DocumentChecksTest, MunicipalityCode) {
  const struct {
    int code;
    bool valid;
  } rows[] = {
      {9999999, true},   // abroad
      {3550308, true},   // Sao Paulo
      {3550309, false},  // wrong check digit
      {3304557, true},   // Rio de Janeiro
      {5300108, true},   // Brasilia
      {4106902, true},   // Curitiba
      {2201919, true},   // exception list, exact entry
      {2201910, false},  // exception prefix, not listed
      {5203962, true},   // last exception entry
      {350000, false},   // six characters
      {3500001, false},  // municipality part is zeros
      {1012345, false},  // 10 is no state
      {9012342, false},  // special code 90 is a valid state code but the check digit fails
      {0, false},
      {-3550308, false},
      {-355030, false},  // seven characters with a sign: no state, no error
  };
  for (const auto& row : rows) EXPECT_EQ(ValidateMunicipalityCode(row.code), row.valid) << row.code;
}

TEST(DocumentChecksTest, CountryCode) {
  const struct {
    int code;
    int expected;
  } rows[] = {
      {1058, 1},    // Brazil
      {132, 1},     // compared as 0132
      {6653, 1},    // last entry
      {1504, 1},    // listed although its check digit does not fit
      {27, 0},      // 0027: weighted sum 4, check digit 11 - 4 = 7
      {19, 0},      // 0019: remainder 2, check digit 9
      {0, 0},       // remainder 0 and fourth digit 0
      {28, -1},     // 0028: check digit should be 7
      {9999, -1},
      {11058, -1},  // outside 0..9999: not Brazil by its last four digits
      {10000, -1},
      {-1058, -1},
      {-1, -1},
  };
  for (const auto& row : rows) EXPECT_EQ(ValidateCountryCode(row.code), row.expected) << row.code;
}

TEST(DocumentChecksTest, ServiceListAndReferencedModel) {
  const struct {
    int item;
    bool listed;
  } items[] = {{101, true},   {108, true},  {109, false}, {714, false}, {715, false},
               {716, true},   {1707, false}, {1724, true}, {4001, true}, {4002, false},
               {0, false},    {-101, false}, {10, false}};
  for (const auto& row : items) EXPECT_EQ(IsServiceListItem(row.item), row.listed) << row.item;
  EXPECT_TRUE(IsReferencedNFModel(1));
  EXPECT_FALSE(IsReferencedNFModel(2));
  EXPECT_FALSE(IsReferencedNFModel(0));
}

TEST(DocumentChecksTest, SuframaCode) {
  const TextCheckRow rows[] = {
      {"100000002", true},   // weighted sum 9, check digit 2
      {"100000003", false},
      {"200000004", true},   // sum 18, 11 - 7
      {"210000007", true},   // sum 26, 11 - 4
      {"210000008", false},
      {"100000010", true},   // sum 11: remainder 0 gives 0
      {"100000100", true},   // sum 12: remainder 1 gives 0
      {"100000101", false},
      {"1000000029", true},  // characters after the ninth are not looked at
      {"10000000", false},   // eight digits
      {"", false},
  };
  for (const TextCheckRow& row : rows) EXPECT_EQ(ValidateSuframaCode(row.text), row.valid) << row.text;
  // Separators are not skipped: a non-digit among the first nine characters is a conversion
  // failure once the text holds nine digits.
  EXPECT_THROW(ValidateSuframaCode("10.0000002"), EConvertError);
  EXPECT_THROW(ValidateSuframaCode("10000000-2"), EConvertError);
  EXPECT_FALSE(ValidateSuframaCode("10.000.00"));  // fewer than nine digits: no conversion
}

}  // namespace
