// State codes and abbreviations, access keys of NF-e and CT-e (building, check digit,
// validation, parts). Nothing here raises an error of its own; the two key-part readers raise
// the run-time integer-conversion error (EConvertError) when the part is missing or not digits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/Conversao.h"
#include "foundation/DateTime.h"

namespace kivAuxiliar {

// The abbreviation of one of the 27 state codes; "DF" for the special codes 90 and 91; else "".
std::string UFCodeToAbbreviation(int code);
// The code of one of the 27 abbreviations (case-sensitive); 0 for "EX" and anything else.
int UFAbbreviationToCode(std::string_view abbreviation);
// True for the 27 state codes, 90 and 91.
bool IsValidUFCode(int code);
// True for the 27 abbreviations and "EX" (case-sensitive).
bool IsValidUFAbbreviation(std::string_view abbreviation);

// The source of the random numeric codes: a number from 1 to `maximum` (a draw outside that
// range is drawn again). By default a generator seeded once per process; tests install a fixed
// source for the life of a ScopedNumericCodeSource, which restores the previous one afterwards.
using NumericCodeSource = std::function<int(int maximum)>;
class ScopedNumericCodeSource {
 public:
  explicit ScopedNumericCodeSource(NumericCodeSource source);
  ~ScopedNumericCodeSource();
  ScopedNumericCodeSource(const ScopedNumericCodeSource&) = delete;
  ScopedNumericCodeSource& operator=(const ScopedNumericCodeSource&) = delete;

 private:
  NumericCodeSource previous_;
};

// "NFe" + the 44-digit key with the emission form and the 8-digit numeric code cNF (0 draws a
// random code, -1 derives it from the number, -2 means code 0). False and an empty key when the
// key body would not be 43 digits (a negative part other than those codes).
bool BuildNFeAccessKey(std::string& key, int cUF, int cNF, int model, int series, int number,
                       int emissionForm, TDateTime emissionDate, std::string_view cnpj);
// "CTe" + the 44-digit key with the 9-digit numeric code cCT (0 random, -1 derived); false and
// an empty key when the key body would not be 43 digits.
bool BuildCTeAccessKey(std::string& key, int cUF, int cCT, int model, int series, int number,
                       TDateTime emissionDate, std::string_view cnpj);
// The modulo-11 check digit of the first 43 digits of the text; true only when the text holds
// exactly 43 digits (with fewer, the digit is 0).
bool AccessKeyCheckDigit(int& digit, std::string_view key);
// The numeric code (at most 8 digits) derived from a document number.
int DeriveNumericCode(int number);
// True for "NFe" or "CTe" + exactly 44 digits with a matching check digit, a valid state code,
// a valid year and month and a valid issuer: a CNPJ, or a CPF filled with "000" in front (the
// national form) or behind (the form the builders above give a CPF).
bool ValidateAccessKey(std::string_view key);
// The same rule for the 44 digits alone, without the prefix.
bool ValidateAccessKeyDigits(std::string_view digits);
// True for four digits YYMM with the month 01 to 12.
bool ValidateYearMonth(std::string_view yearMonth);
// The numeric code inside the key's digits: positions 36-43 from version 2.0 on, else 35-43.
int NumericCodeFromKey(std::string_view key, double version);
// The key's last character as an integer.
int CheckDigitFromKey(std::string_view key);
// The layout version of an item (0-44) of a schema set; "0.00" for a pair the set lacks.
std::string SchemaVersionFor(kivConversao::TkivSchema schema, int item);

}  // namespace kivAuxiliar
