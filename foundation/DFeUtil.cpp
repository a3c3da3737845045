/*
 * Supplies DFeUtil's static helpers: substring searches built on rtl::Pos, a weighted modulo-11
 * digit, and the foreign-trade number checks. Each check strips the number to digits, tests its
 * length and a two-digit year against the replaceable clock, then compares a written check digit
 * with Modulo11.
 */
#include "foundation/DFeUtil.h"

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace ZemoDFeUtil {

namespace {

// The last two digits of the current year; read from the replaceable clock so that the year
// windows of the foreign-trade numbers can be tested on a fixed date.
int CurrentShortYear() { return rtl::DecodeDate(rtl::Now()).year % 100; }

int NumberAt(const std::string& digits, long long position, long long count) {
  return rtl::StrToInt(rtl::Copy(digits, position, count));
}

// The documents are accepted for a year on either side of the current one.
bool YearNearNow(const std::string& digits, long long position) {
  const int year = NumberAt(digits, position, 2);
  const int now = CurrentShortYear();
  // With a current short year of 5, only 04 to 06 pass; the comparison is on plain two-digit
  // numbers.
  return year >= now - 1 && year <= now + 1;
}

}  // namespace

bool DFeUtil::IsEmpty(std::string_view text) { return rtl::Trim(text).empty(); }

bool DFeUtil::IsNotEmpty(std::string_view text) { return !IsEmpty(text); }

std::string DFeUtil::OnlyDigits(std::string_view text) { return ZemoUtil::OnlyDigits(text); }

std::size_t DFeUtil::PosFrom(std::string_view sub, std::string_view text, long long start) {
  if (sub.empty()) return 0;
  // A start at or before the first character needs only a plain search; later starts scan each
  // position up to the last one where sub still fits.
  if (start <= 1) return rtl::Pos(sub, text);
  if (sub.size() > text.size()) return 0;
  const std::size_t last = text.size() - sub.size() + 1;
  for (std::size_t p = static_cast<std::size_t>(start); p <= last; ++p)
    if (text.compare(p - 1, sub.size(), sub) == 0) return p;
  return 0;
}

std::size_t DFeUtil::LastPos(std::string_view sub, std::string_view text) {
  std::size_t found = 0;
  // Each search restarts one past the previous hit, so overlapping matches count: "aa" in "aaa"
  // yields 2.
  for (std::size_t p = rtl::Pos(sub, text); p != 0; p = PosFrom(sub, text, static_cast<long long>(p) + 1))
    found = p;
  return found;
}

std::string DFeUtil::VariantIfThen(bool condition, std::string_view ifTrue, std::string_view ifFalse) {
  return std::string(condition ? ifTrue : ifFalse);
}

void DFeUtil::PrepareDecimalComma() {}

std::string DFeUtil::ApplicationPath() { return rtl::ApplicationFolder(); }

std::string DFeUtil::Modulo11(std::string_view digits, int firstWeight, int lastWeight) {
  int sum = 0;
  int weight = firstWeight;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') rtl::RaiseInvalidInteger(std::string(1, *it));
    sum += (*it - '0') * weight;
    // After lastWeight the weight wraps to 2, not to firstWeight. For "123" with weights 2 to 9
    // the sum is 3*2 + 2*3 + 1*4 = 16, and 16 % 11 = 5, so the digit is "6".
    weight = weight < lastWeight ? weight + 1 : 2;
  }
  const int r = 11 - sum % 11;
  // The complement runs from 1 to 11; 1, 10 and 11 give "0".
  return rtl::IntToStr(r >= 2 && r <= 9 ? r : 0);
}

bool DFeUtil::ValidateImportDeclarationNumber(std::string_view number) {
  const std::string d = OnlyDigits(number);
  if (d.size() != 11 && d.size() != 12) return false;
  if (d[0] != '2' && d[0] != '4') return false;
  // The year is taken from the second and third digits.
  if (!YearNearNow(d, 2)) return false;
  return d.substr(d.size() - 1) == Modulo11(std::string_view(d).substr(0, d.size() - 1), 2, 9);
}

bool DFeUtil::ValidateExportRegistrationNumber(std::string_view number) {
  const std::string d = OnlyDigits(number);
  if (d.size() != 12 || !YearNearNow(d, 2)) return false;
  const int sequence = NumberAt(d, 10, 3);
  return sequence >= 1 && sequence <= 999;
}

bool DFeUtil::ValidateDrawbackNumber(std::string_view number) {
  std::string d = OnlyDigits(number);
  // An 11-digit form keeps only its last nine digits, whose first two are the year.
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9 || !YearNearNow(d, 1)) return false;
  return d.substr(8, 1) == Modulo11(std::string_view(d).substr(0, 8), 2, 9);
}

bool DFeUtil::ValidateRecopiNumber(std::string_view number) {
  const std::string d = OnlyDigits(number);
  if (d.size() != 20) return false;
  const std::string_view v = d;
  // The second check digit also covers the first, with weights 1 to 19 that never wrap.
  return v.substr(18, 1) == Modulo11(v.substr(0, 18), 1, 18) &&
         v.substr(19, 1) == Modulo11(v.substr(0, 19), 1, 19);
}

bool DFeUtil::ValidateNve(std::string_view) { return true; }

}  // namespace ZemoDFeUtil
