#include "foundation/StateRegistration.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Exceptions.h"

using kivAuxiliar::ValidateStateRegistration;

namespace {

struct IeRow {
  const char* state;
  const char* ie;
  bool valid;
};

// One valid registration per state format (published sample numbers where there are some,
// others derived by the state's own rule) and the same number with a wrong check digit. The
// writers always skip the digit requirements, so these rows do too.
TEST(StateRegistrationTest, RegistrationsPerState) {
  const IeRow rows[] = {
      {"AC", "0100482300112", true},
      {"AC", "0100482300113", false},  // second check digit
      {"AC", "0100482300122", false},  // first check digit
      {"AC", "010048235", true},       // older nine-digit form
      {"AC", "010048236", false},
      {"AL", "240000048", true},
      {"AL", "240000049", false},
      {"AP", "030123459", true},
      {"AP", "030123450", false},
      {"AP", "030000020", true},  // up to 030170009: remainder leaving 11 gives 0
      {"AP", "030000021", false},
      {"AP", "030170071", true},  // 030170010 to 030190229: 11 gives 1
      {"AP", "030170070", false},
      {"AP", "030190231", true},  // from 030190230 on
      {"AP", "030190232", false},
      {"AM", "999999990", true},
      {"AM", "999999991", false},
      {"BA", "12345663", true},  // modulus 10
      {"BA", "12345664", false},
      {"BA", "12345673", false},
      {"BA", "61234557", true},  // modulus 11
      {"BA", "61234558", false},
      {"CE", "060000015", true},
      {"CE", "060000016", false},
      {"DF", "0730000100109", true},
      {"DF", "0730000100100", false},
      {"DF", "0730000100119", false},
      {"ES", "999999990", true},
      {"ES", "999999991", false},
      {"GO", "109876547", true},
      {"GO", "109876548", false},
      {"GO", "100000010", true},  // remainder 0: 0 ...
      {"GO", "100000011", true},  // ... or 1
      {"GO", "100000070", true},  // remainder 1: only 0
      {"GO", "100000071", false},
      {"MA", "120000385", true},
      {"MA", "120000386", false},
      {"MT", "00130000019", true},
      {"MT", "00130000010", false},
      {"MS", "283456787", true},
      {"MS", "283456788", false},
      {"MG", "0623079040081", true},
      {"MG", "0623079040082", false},
      {"MG", "0623079040091", false},
      {"PA", "159999995", true},
      {"PA", "159999996", false},
      {"PB", "161376894", true},
      {"PB", "161376895", false},
      {"PR", "1234567850", true},
      {"PR", "1234567851", false},
      {"PR", "1234567860", false},
      {"PE", "032141840", true},
      {"PE", "032141841", false},
      {"PE", "032141850", false},
      {"PE", "18100100000049", true},  // older fourteen-digit form
      {"PE", "18100100000040", false},
      {"PI", "012345679", true},
      {"PI", "012345670", false},
      {"RJ", "99999993", true},
      {"RJ", "99999994", false},
      {"RN", "200400401", true},
      {"RN", "200400402", false},
      {"RN", "2000400400", true},
      {"RN", "2000400401", false},
      {"RS", "2243658792", true},
      {"RS", "2243658793", false},
      {"RO", "101625213", true},
      {"RO", "101625214", false},
      {"RO", "00000000625213", true},
      {"RO", "00000000625214", false},
      {"RR", "240066281", true},
      {"RR", "240066282", false},
      {"SC", "251040852", true},
      {"SC", "251040853", false},
      {"SP", "110042490114", true},
      {"SP", "110042491114", false},  // first check digit
      {"SP", "110042490124", false},  // second check digit
      {"SP", "110042490115", false},
      // Rural producers: "P" and one check digit, the ninth (the last three digits are none).
      {"SP", "P-01100424.3/002", true},
      {"SP", "p011004243002", true},
      {"SP", "P-01100424.3/009", true},
      {"SP", "P-01100424.4/002", false},
      {"SP", "011004243002", false},
      {"SE", "271234563", true},
      {"SE", "271234564", false},
      {"TO", "290122783", true},
      {"TO", "290122784", false},
  };
  for (const IeRow& row : rows)
    EXPECT_EQ(ValidateStateRegistration(row.ie, row.state, true), row.valid) << row.state << " " << row.ie;
}

TEST(StateRegistrationTest, PunctuationIsIgnoredOutsideAP) {
  const IeRow rows[] = {
      {"AC", "01.004.823/001-12", true}, {"AL", "24.000.004-8", true},
      {"BA", "123456-63", true},         {"DF", "07.300001.001-09", true},
      {"MG", "062.307.904/0081", true},  {"PR", "123.45678-50", true},
      {"PE", "18.1.001.0000004-9", true}, {"RJ", "99.999.99-3", true},
      {"RS", "224/3658792", true},       {"SP", "110.042.490.114", true},
      {"SP", "110.042.491.114", false},  {"RR", "24006628-2", false},
  };
  for (const IeRow& row : rows)
    EXPECT_EQ(ValidateStateRegistration(row.ie, row.state, true), row.valid) << row.state << " " << row.ie;
}

TEST(StateRegistrationTest, SpecialTextsAndLengths) {
  const IeRow rows[] = {
      {"SP", "ISENTO", true},
      {"SP", " isento ", true},
      {"AP", "Isento", true},
      {"XX", "\tISENTO\r\n", true},
      {"", "EM ANDAMENTO", true},
      {"RJ", "em andamento", true},
      {"EX", "", true},
      {"EX", "   ", true},
      {"EX", "00000000000000", true},
      {"EX", "0", false},
      {"EX", "123", false},
      {"SP", "", false},
      {"SP", "  ", false},
      {"AP", "", false},
      // No digits, or zeros only, name no registration whatever each rule would compute.
      {"SP", "ABC", false},           {"RJ", "N/A", false},      {"MG", "SEM IE", false},
      {"BA", "0", false},             {"PR", "ABC", false},      {"SP", "N/A", false},
      {"RJ", "SEM IE", false},        {"MG", "0", false},        {"BA", "ABC", false},
      {"PR", "0", false},             {"SP", "000.000.000.000", false},
      {"RJ", "00000000", false},      {"AP", "000000000", false}, {"SC", "-", false},
      {"SP", "P", false},
      {"SP", "123450780", true},   // nine digits padded to SP's twelve
      {"SP", "123451780", false},
      {"BA", "123456637", false},  // more digits than either BA rule
      {"sp", "110042490114", false},
      {" SP", "110042490114", false},
      {"XX", "110042490114", false},
      // Only the first thirty characters are looked at: the trailing 5 is not a thirteenth digit.
      {"SP", "110.042.490.114               5", true},
      {"SP", "110.042.490.114              5", false},
  };
  for (const IeRow& row : rows)
    EXPECT_EQ(ValidateStateRegistration(row.ie, row.state, true), row.valid)
        << "[" << row.state << "] [" << row.ie << "]";
}

// AP picks its rule by the registration's value, which a punctuated text does not have.
TEST(StateRegistrationTest, APNeedsAPlainNumber) {
  const char* texts[] = {"03.012.345-9", "030123459X", "03012345 9", "-030123459"};
  for (const char* text : texts) EXPECT_THROW(ValidateStateRegistration(text, "AP", true), EConvertError) << text;
  try {
    ValidateStateRegistration(" 03.012.345-9 ", "AP", true);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'03.012.345-9' is not a valid floating point value");
  }
  // The same text elsewhere is reduced to its digits.
  EXPECT_TRUE(ValidateStateRegistration("03.012.345-9", "SE", true) ==
              ValidateStateRegistration("030123459", "SE", true));
}

TEST(StateRegistrationTest, DigitRequirements) {
  const struct {
    const char* state;
    const char* ie;
    bool skipping;
    bool checking;
  } rows[] = {
      {"AL", "240000048", true, true},
      {"AL", "140000046", true, false},       // must begin with 2
      {"BA", "12345663", true, true},         // 1: modulus 10
      {"BA", "61234557", true, true},         // 6: modulus 11
      {"BA", "61234518", true, false},        // 6 with modulus-10 digits
      {"BA", "12345610", true, false},        // 1 with modulus-11 digits
      {"DF", "0730000100109", true, true},
      {"DF", "0630000100129", true, false},   // second digit must be 7
      {"AC", "0100482300112", true, true},
      {"AC", "0200482300194", true, false},   // second digit must be 1
      {"MS", "283456787", true, true},
      {"MS", "383456789", true, false},
      {"SP", "110042490114", true, true},     // no requirement
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ValidateStateRegistration(row.ie, row.state, true), row.skipping) << row.state << " " << row.ie;
    EXPECT_EQ(ValidateStateRegistration(row.ie, row.state, false), row.checking) << row.state << " " << row.ie;
  }
}

}  // namespace
