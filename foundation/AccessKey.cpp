#include "foundation/AccessKey.h"

#include <random>
#include <utility>

#include "foundation/ConversaoUF.h"
#include "foundation/DocumentChecks.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace kivAuxiliar {

namespace {

// The two codes the national environment uses besides the states; both are shown as "DF".
constexpr int kSpecialUFCodes[] = {90, 91};
constexpr std::string_view kAbroad = "EX";

constexpr std::size_t kKeyBodyLength = 43;
constexpr std::size_t kKeyLength = 44;
constexpr std::string_view kCheckDigitWeights = "4329876543298765432987654329876543298765432";

int UFIndexOfCode(int code) {
  for (std::size_t i = 0; i < kivConversao::UFNumericCodes.size(); ++i)
    if (kivConversao::UFNumericCodes[i] == code) return static_cast<int>(i);
  return -1;
}

int UFIndexOfAbbreviation(std::string_view abbreviation) {
  for (std::size_t i = 0; i < kivConversao::UFAbbreviations.size(); ++i)
    if (kivConversao::UFAbbreviations[i] == abbreviation) return static_cast<int>(i);
  return -1;
}

int DigitOf(char c) {
  if (c < '0' || c > '9') rtl::RaiseInvalidInteger(std::string(1, c));
  return c - '0';
}

// The numeric code needs no reproducibility, only a spread of values, so one engine seeded once
// per process serves every key.
int DrawFromProcessEngine(int maximum) {
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> draw(1, maximum);
  return draw(engine);
}

NumericCodeSource& CurrentNumericCodeSource() {
  static NumericCodeSource source = DrawFromProcessEngine;
  return source;
}

int RandomNumericCode(int maximum) {
  int code = 0;
  do {
    code = CurrentNumericCodeSource()(maximum);
  } while (code < 1 || code > maximum);
  return code;
}

std::string CnpjPart(std::string_view cnpj) {
  return rtl::Copy(ZemoUtil::OnlyDigits(cnpj) + std::string(14, '0'), 1, 14);
}

// The issuer in a key: a CNPJ, or a person's CPF filled with zeros to the CNPJ's width. The
// national form puts the zeros in front; the key builders here put them behind, so a key built
// for a CPF issuer validates too.
// The modulo-11 digit of the first 43 characters, which are digits.
int CheckDigitOfBody(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 0; i < kKeyBodyLength; ++i) sum += (digits[i] - '0') * (kCheckDigitWeights[i] - '0');
  const int r = sum % 11;
  return r <= 1 ? 0 : 11 - r;
}

// Two digits as their number.
int TwoDigits(std::string_view digits) { return (digits[0] - '0') * 10 + (digits[1] - '0'); }

bool IsValidIssuerPart(std::string_view issuer) {
  if (ValidateCnpj(issuer)) return true;
  constexpr std::string_view kFill = "000";
  if (issuer.substr(0, 3) == kFill && ValidateCpf(issuer.substr(3))) return true;
  return issuer.substr(11) == kFill && ValidateCpf(issuer.substr(0, 11));
}

std::string YearMonth(TDateTime date) {
  const rtl::DateParts parts = rtl::DecodeDate(date);
  return ZemoUtil::IntToZeroPadded(parts.year % 100, 2) + ZemoUtil::IntToZeroPadded(parts.month, 2);
}

// Every key part is padded and cut to its width; a negative part would leave a minus sign in
// the key (or vanish into its last digits), so it makes the whole key invalid instead.
bool FinishKey(std::string& key, std::string_view prefix, const std::string& body) {
  key.clear();
  if (body.size() != kKeyBodyLength || !ZemoUtil::IsAllDigits(body)) return false;
  int digit = 0;
  if (!AccessKeyCheckDigit(digit, body)) return false;
  key = std::string(prefix) + body + rtl::IntToStr(digit);
  return true;
}

// The digits of the key between two 1-based positions; a key too short to hold them is a
// conversion failure, never a read beyond its end.
int KeyPart(std::string_view key, long long position, long long width) {
  const std::string part = rtl::Copy(ZemoUtil::OnlyDigits(key), position, width);
  if (part.size() != static_cast<std::size_t>(width)) rtl::RaiseInvalidInteger(part);
  return rtl::StrToInt(part);
}

// Each schema set dates its items (the document, its events and replies) with their own layout
// versions; a row covers a run of item numbers.
struct SchemaItems {
  kivConversao::TkivSchema schema;
  int firstItem;
  int lastItem;
  std::string_view version;
};

using enum kivConversao::TkivSchema;
constexpr SchemaItems kSchemaVersions[] = {
    {TsPL005c, 0, 1, "1.01"},     {TsPL005c, 3, 3, "1.01"},     {TsPL005c, 11, 11, "1.01"},
    {TsPL005c, 13, 13, "1.01"},   {TsPL005c, 35, 36, "1.01"},   {TsPL005c, 2, 2, "1.07"},
    {TsPL005c, 5, 7, "1.07"},     {TsPL005c, 10, 10, "1.07"},   {TsPL005c, 12, 12, "1.07"},
    {TsPL005c, 15, 16, "1.07"},   {TsPL005c, 18, 18, "1.07"},   {TsPL005c, 20, 20, "1.07"},
    {TsPL005c, 4, 4, "1.10"},     {TsPL005c, 8, 9, "1.10"},     {TsPL005c, 14, 14, "1.10"},
    {TsPL005c, 17, 17, "1.10"},   {TsPL005c, 19, 19, "1.10"},   {TsPL005c, 38, 38, "2.00"},
    {TsPL006, 2, 4, "2.00"},      {TsPL006, 6, 15, "2.00"},     {TsPL006, 17, 20, "2.00"},
    {TsPL006, 35, 36, "2.00"},    {TsPL006, 38, 38, "2.00"},    {TsPL006, 41, 41, "2.00"},
    {TsPL006, 43, 44, "2.00"},    {TsPL006, 5, 5, "2.01"},      {TsPL006, 16, 16, "2.01"},
    {TsPL_CTe_103, 21, 34, "1.03"}, {TsPL_CTe_103, 37, 37, "1.03"},
    {TsPL_CTe_104, 21, 34, "1.04"}, {TsPL_CTe_104, 37, 37, "1.04"},
};

}  // namespace

ScopedNumericCodeSource::ScopedNumericCodeSource(NumericCodeSource source)
    : previous_(std::move(CurrentNumericCodeSource())) {
  CurrentNumericCodeSource() = source ? std::move(source) : NumericCodeSource(DrawFromProcessEngine);
}

ScopedNumericCodeSource::~ScopedNumericCodeSource() { CurrentNumericCodeSource() = std::move(previous_); }

std::string UFCodeToAbbreviation(int code) {
  const int index = UFIndexOfCode(code);
  if (index >= 0) return std::string(kivConversao::UFAbbreviations[static_cast<std::size_t>(index)]);
  for (int special : kSpecialUFCodes)
    if (code == special) return "DF";
  return {};
}

int UFAbbreviationToCode(std::string_view abbreviation) {
  const int index = UFIndexOfAbbreviation(abbreviation);
  return index >= 0 ? kivConversao::UFNumericCodes[static_cast<std::size_t>(index)] : 0;
}

bool IsValidUFCode(int code) {
  if (UFIndexOfCode(code) >= 0) return true;
  for (int special : kSpecialUFCodes)
    if (code == special) return true;
  return false;
}

bool IsValidUFAbbreviation(std::string_view abbreviation) {
  return abbreviation == kAbroad || UFIndexOfAbbreviation(abbreviation) >= 0;
}

bool BuildNFeAccessKey(std::string& key, int cUF, int cNF, int model, int series, int number,
                       int emissionForm, TDateTime emissionDate, std::string_view cnpj) {
  key.clear();
  try {
    if (cNF == 0) cNF = RandomNumericCode(99999998);
    else if (cNF == -1) cNF = DeriveNumericCode(number);
    else if (cNF == -2) cNF = 0;
    if (cUF < 0 || cNF < 0 || model < 0 || series < 0 || number < 0 || emissionForm < 0) return false;
    using ZemoUtil::IntToZeroPadded;
    const std::string body = IntToZeroPadded(cUF, 2) + YearMonth(emissionDate) + CnpjPart(cnpj) +
                             IntToZeroPadded(model, 2) + IntToZeroPadded(series, 3) +
                             IntToZeroPadded(number, 9) + IntToZeroPadded(emissionForm, 1) +
                             IntToZeroPadded(cNF, 8);
    return FinishKey(key, "NFe", body);
  } catch (const Exception&) {
    key.clear();
    return false;
  }
}

bool BuildCTeAccessKey(std::string& key, int cUF, int cCT, int model, int series, int number,
                       TDateTime emissionDate, std::string_view cnpj) {
  key.clear();
  try {
    if (cCT == 0) cCT = RandomNumericCode(999999998);
    else if (cCT == -1) cCT = DeriveNumericCode(number);
    if (cUF < 0 || cCT < 0 || model < 0 || series < 0 || number < 0) return false;
    using ZemoUtil::IntToZeroPadded;
    const std::string body = IntToZeroPadded(cUF, 2) + YearMonth(emissionDate) + CnpjPart(cnpj) +
                             IntToZeroPadded(model, 2) + IntToZeroPadded(series, 3) +
                             IntToZeroPadded(number, 9) + IntToZeroPadded(cCT, 9);
    return FinishKey(key, "CTe", body);
  } catch (const Exception&) {
    key.clear();
    return false;
  }
}

bool AccessKeyCheckDigit(int& digit, std::string_view key) {
  digit = 0;
  std::string kept;
  std::string_view digits = key;
  if (!ZemoUtil::IsAllDigits(key)) digits = kept = ZemoUtil::OnlyDigits(key);
  if (digits.size() < kKeyBodyLength) return false;
  digit = CheckDigitOfBody(digits);
  return digits.size() == kKeyBodyLength;
}

int DeriveNumericCode(int number) {
  const std::string text = rtl::IntToStr(number);
  std::string s;
  for (int i = 0; i < 10; ++i) s += text;
  for (int round = 0; round < 9; ++round) {
    int sum = 0;
    for (std::size_t j = 0; j < 9; ++j) sum += DigitOf(s[j]) * static_cast<int>(j + 2);
    s = rtl::IntToStr(sum % 11) + s;
  }
  return rtl::StrToInt(s.substr(0, 8));
}

bool ValidateAccessKey(std::string_view key) {
  // Only the exact form is accepted: the digit tests below would otherwise skip separators and
  // ignore anything past the 44th digit.
  if (key.size() != 3 + kKeyLength) return false;
  const std::string_view prefix = key.substr(0, 3);
  if (prefix != "NFe" && prefix != "CTe") return false;
  return ValidateAccessKeyDigits(key.substr(3));
}

bool ValidateAccessKeyDigits(std::string_view digits) {
  // Keys are checked by the hundred thousand in a large document: the digits are read in place.
  if (digits.size() != kKeyLength || !ZemoUtil::IsAllDigits(digits)) return false;
  if (digits.back() - '0' != CheckDigitOfBody(digits)) return false;
  if (!IsValidUFCode(TwoDigits(digits))) return false;
  if (!ValidateYearMonth(digits.substr(2, 4))) return false;
  return IsValidIssuerPart(digits.substr(6, 14));
}

bool ValidateYearMonth(std::string_view yearMonth) {
  if (yearMonth.size() != 4 || !ZemoUtil::IsAllDigits(yearMonth)) return false;
  const int month = TwoDigits(yearMonth.substr(2, 2));
  return month >= 1 && month <= 12;
}

int NumericCodeFromKey(std::string_view key, double version) {
  return version >= 2.0 ? KeyPart(key, 36, 8) : KeyPart(key, 35, 9);
}

int CheckDigitFromKey(std::string_view key) {
  if (key.empty()) rtl::RaiseInvalidInteger("");
  return DigitOf(key.back());
}

std::string SchemaVersionFor(kivConversao::TkivSchema schema, int item) {
  for (const SchemaItems& row : kSchemaVersions)
    if (row.schema == schema && item >= row.firstItem && item <= row.lastItem) return std::string(row.version);
  return "0.00";
}

}  // namespace kivAuxiliar
