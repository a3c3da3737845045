// TFieldValue: the value handed to the generator for one field — empty, text, integer,
// floating-point, Currency or date-time. Amounts keep their exact decimal value, and a date-time
// stays distinct from a plain double so that it reads back as a date.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"

namespace kivGerador {

// A value that cannot become the type a field kind needs:
// "Could not convert variant of type (<from>) into type (<to>)".
class EVariantTypeCastError : public EConvertError { using EConvertError::EConvertError; };

class TFieldValue {
 public:
  enum class Type { Empty, Text, Integer, Float, Money, DateTime };

  // Built out of line: a document writer passes values at a thousand call sites, and each
  // inline text copy there would make the writer's code several times larger.
  TFieldValue();
  TFieldValue(const char* text);         // NOLINT
  TFieldValue(std::string text);         // NOLINT
  TFieldValue(std::string_view text);    // NOLINT
  TFieldValue(std::int64_t value);       // NOLINT
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char> && !std::same_as<I, std::int64_t>)
  TFieldValue(I value) : TFieldValue(static_cast<std::int64_t>(value)) {}  // NOLINT
  TFieldValue(double value);             // NOLINT
  TFieldValue(Currency value);           // NOLINT
  TFieldValue(bool) = delete;
  ~TFieldValue();
  TFieldValue(const TFieldValue&);
  TFieldValue(TFieldValue&&) noexcept;
  TFieldValue& operator=(const TFieldValue&);
  TFieldValue& operator=(TFieldValue&&) noexcept;
  // A date-time (TDateTime is a double, so this one is named).
  static TFieldValue FromDateTime(TDateTime value);

  Type GetType() const { return type_; }
  // The value's own text: integers in decimal, doubles with up to 15 significant digits,
  // amounts in their shortest exact form, all with "." as separator; date-times as
  // dd/mm/yyyy hh:nn:ss (date only at midnight, time only on the zero date); empty gives "".
  std::string ToText() const;
  // The text of a text value, without a copy; empty for the other types.
  const std::string& Text() const { return text_; }
  // As a 32-bit integer (fractions rounded half away from zero); text must be a decimal integer.
  int ToInteger() const;
  // As a date-time (a double counts as one); text raises EVariantTypeCastError.
  TDateTime ToDateTime() const;

  // Decimal forms, on the exact decimal value (a double is taken at 15 significant digits, so
  // 1234567.89 and 0.1 + 0.2 read as the decimals they stand for). Text must be a "."-separated
  // number. Exactly `places` decimals, rounded half away from zero, no negative zero.
  std::string ToDecimalText(int places) const;
  // True when the value rounded to ten places has a non-zero digit after the first `places`.
  bool HasDecimalsBeyond(int places) const;
  bool IsZero() const;
  // True when the value has no fractional part.
  bool IsWhole() const;
  // The integer part's text (any size); meaningful when IsWhole.
  std::string ToWholeText() const;

 private:
  struct Decimal;
  Decimal ToDecimal() const;
  [[noreturn]] void RaiseCast(std::string_view target) const;

  Type type_ = Type::Empty;
  std::string text_;
  std::int64_t integer_ = 0;
  double real_ = 0;
  Currency money_;
};

}  // namespace kivGerador
