// Class-only helpers shared by the document writers, the CT-e component and its services:
// emptiness tests, searches, a variant choice, the program's folder, a general modulo-11 check
// digit and the checks of the foreign-trade numbers NF-e items carry.
#pragma once

#include <string>
#include <string_view>

namespace ZemoDFeUtil {

class DFeUtil {
 public:
  DFeUtil() = delete;

  // True when the text without leading and trailing blanks and control characters is empty.
  static bool IsEmpty(std::string_view text);
  static bool IsNotEmpty(std::string_view text);
  // The characters 0 to 9 of the text, in order.
  static std::string OnlyDigits(std::string_view text);
  // 1-based position of `sub` at or after `start` (below 1 counts as 1), 0 when absent or empty.
  static std::size_t PosFrom(std::string_view sub, std::string_view text, long long start);
  // 1-based position of the last occurrence of `sub`, 0 when absent or empty.
  static std::size_t LastPos(std::string_view sub, std::string_view text);
  // A copy of the chosen value.
  template <class T>
  static T VariantIfThen(bool condition, const T& ifTrue, const T& ifFalse) {
    return condition ? ifTrue : ifFalse;
  }
  // The chosen text (for texts of different types or lengths, such as two literals).
  static std::string VariantIfThen(bool condition, std::string_view ifTrue, std::string_view ifFalse);
  // Kept for callers that prepare number formatting; numbers never depend on the locale here.
  static void PrepareDecimalComma();
  // The folder of the running program, ending in "/".
  static std::string ApplicationPath();
  // Modulo-11 check digit of the digits, weighted from the last digit up from `firstWeight`,
  // wrapping to 2 after `lastWeight`; "0" when the complement is 1, 10 or 11. A non-digit raises
  // the run-time integer-conversion error (EConvertError).
  static std::string Modulo11(std::string_view digits, int firstWeight, int lastWeight);
  // Import declaration (DI): 11 or 12 digits, first 2 or 4, year within one of the current
  // year's, last digit its modulo-11 check digit.
  static bool ValidateImportDeclarationNumber(std::string_view number);
  // Export registration (RE): 12 digits, year within one of the current year's, last three
  // digits from 001 to 999.
  static bool ValidateExportRegistrationNumber(std::string_view number);
  // Drawback act: 9 digits (of 11, the last 9), year within one of the current year's, last
  // digit its modulo-11 check digit.
  static bool ValidateDrawbackNumber(std::string_view number);
  // RECOPI: 20 digits whose last two are modulo-11 check digits.
  static bool ValidateRecopiNumber(std::string_view number);
  // The NVE code has no check: always true.
  static bool ValidateNve(std::string_view nve);
};

}  // namespace ZemoDFeUtil

using ZemoDFeUtil::DFeUtil;
