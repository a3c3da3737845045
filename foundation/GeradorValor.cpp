/*
 * Converts a field value of any of its kinds (empty, text, integer, double, Currency, date-time)
 * into text, a 32-bit integer, a date-time or decimal forms. Every decimal query goes through
 * ToDecimal, which turns the stored value into the digit-string Decimal; Rounded then rounds those
 * digits, and ToDecimalText, HasDecimalsBeyond, IsZero, IsWhole and ToWholeText read the result. A
 * double is first written with 15 significant digits in scientific form and rebuilt by
 * FromScientific; text is parsed by hand with "." as separator and an optional exponent. A
 * conversion that cannot be made throws EVariantTypeCastError through RaiseCast, naming the source
 * type.
 */
#include "foundation/GeradorValor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/Rtl.h"

namespace kivGerador {

// A decimal number of any length as digit texts, so that rounding and the decimal-places check
// see the value's decimal digits and never a binary approximation of them.
struct TFieldValue::Decimal {
  // The sign is kept apart from the digits, so rounding works on magnitudes; Normalise and Rounded
  // clear it for zero.
  bool negative = false;
  std::string whole = "0";  // no leading zeros
  std::string fraction;     // no trailing zeros

  // Leading zeros of the whole part and trailing zeros of the fraction go: whole "007" and
  // fraction "500" become "7" and "5"; all zeros become "0" and "".
  void Normalise() {
    const std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    const std::size_t last = fraction.find_last_not_of('0');
    fraction = last == std::string::npos ? "" : fraction.substr(0, last + 1);
    if (whole == "0" && fraction.empty()) negative = false;
  }

  bool IsZero() const { return whole == "0" && fraction.empty(); }

  // Rounded half away from zero to `places` decimals; the fraction then holds exactly `places`
  // digits.
  Decimal Rounded(int places) const {
    // Negative places count as zero places.
    const auto p = static_cast<std::size_t>(places < 0 ? 0 : places);
    Decimal r = *this;
    // Only the first dropped digit decides, and since the sign is separate this rounds half away
    // from zero: 2.125 and -2.125 at two places give 2.13 and -2.13.
    const bool up = fraction.size() > p && fraction[p] >= '5';
    r.fraction = fraction.substr(0, std::min(p, fraction.size()));
    r.fraction.append(p - r.fraction.size(), '0');
    if (up) {
      // The carry runs through the whole and fraction digits joined: 9.995 at two places gives
      // "999", every 9 turns to 0, a leading 1 is inserted, and the split yields whole "10",
      // fraction "00".
      std::string digits = r.whole + r.fraction;
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) digits.insert(0, "1");
      else ++digits[i - 1];
      r.whole = digits.substr(0, digits.size() - p);
      r.fraction = digits.substr(digits.size() - p);
    }
    if (r.whole.empty()) r.whole = "0";
    // A value that rounds to zero loses its sign: -0.004 at two places reads 0.00, not -0.00.
    if (r.whole.find_first_not_of('0') == std::string::npos &&
        r.fraction.find_first_not_of('0') == std::string::npos)
      r.negative = false;
    return r;
  }

  // Digits with an exponent: value = 0.<digits> x 10^(exponent + 1) with digits[0] the first
  // significant one, i.e. d.ddd x 10^exponent.
  static Decimal FromScientific(bool negative, std::string digits, int exponent) {
    Decimal d;
    d.negative = negative;
    // The first exponent + 1 digits form the whole part, padded with zeros: digits "12" with
    // exponent 3 give 1200.
    if (exponent >= 0) {
      const auto wholeCount = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() < wholeCount) digits.append(wholeCount - digits.size(), '0');
      d.whole = digits.substr(0, wholeCount);
      d.fraction = digits.substr(wholeCount);
    } else {
      d.whole = "0";
      // A negative exponent puts -exponent - 1 zeros before the digits: digits "5" with exponent
      // -3 give 0.005.
      d.fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    d.Normalise();
    return d;
  }
};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Type names as they appear in the cast error messages.
const char* TypeName(TFieldValue::Type type) {
  switch (type) {
    case TFieldValue::Type::Empty: return "Empty";
    case TFieldValue::Type::Text: return "String";
    case TFieldValue::Type::Integer: return "Int64";
    case TFieldValue::Type::Float: return "Double";
    case TFieldValue::Type::Money: return "Currency";
    case TFieldValue::Type::DateTime: return "Date";
  }
  return "Unknown";
}

// The range of dates from 0001-01-01 to 9999-12-31 23:59:59.999.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

}  // namespace

TFieldValue TFieldValue::FromDateTime(TDateTime value) {
  TFieldValue v;
  v.type_ = Type::DateTime;
  v.real_ = value;
  return v;
}

void TFieldValue::RaiseCast(std::string_view target) const {
  throw EVariantTypeCastError("Could not convert variant of type (" + std::string(TypeName(type_)) +
                              ") into type (" + std::string(target) + ")");
}

TFieldValue::Decimal TFieldValue::ToDecimal() const {
  Decimal d;
  switch (type_) {
    case Type::Empty:
      return d;
    case Type::Integer: {
      d.negative = integer_ < 0;
      // Negating in unsigned arithmetic keeps the most negative int64 valid: 0 - 2^63 as unsigned
      // is 2^63.
      const unsigned long long magnitude =
          d.negative ? 0ULL - static_cast<unsigned long long>(integer_) : static_cast<unsigned long long>(integer_);
      d.whole = std::to_string(magnitude);
      return d;
    }
    case Type::Money: {
      const std::int64_t raw = money_.Raw();
      d.negative = raw < 0;
      const unsigned long long magnitude =
          d.negative ? 0ULL - static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw);
      const auto scale = static_cast<unsigned long long>(Currency::kScale);
      d.whole = std::to_string(magnitude / scale);
      std::string fraction = std::to_string(magnitude % scale);
      // The remainder is padded to four digits before the trailing zeros go: raw 12345 gives
      // 1.2345, raw 5 gives 0.0005.
      d.fraction = std::string(4 - fraction.size(), '0') + fraction;
      d.Normalise();
      return d;
    }
    case Type::Float:
    case Type::DateTime: {
      // NaN and infinities have no decimal digits and raise here.
      if (!std::isfinite(real_)) RaiseCast("Currency");
      // Fifteen significant digits: every decimal of up to 15 digits survives the trip through
      // a double, and the binary noise of a computed value stays beyond them.
      char buffer[64];
      // Precision 14 in scientific form means 15 significant digits: 0.1 + 0.2 is written
      // 3.00000000000000e-01, which normalises to 0.3.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, real_, std::chars_format::scientific, 14);
      const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
      const bool negative = text.front() == '-';
      const std::size_t e = text.find('e');
      std::string digits;
      // Keeps only the digits of the mantissa, dropping its sign and point.
      for (char c : text.substr(0, e))
        if (IsDigit(c)) digits += c;
      int exponent = 0;
      std::string_view exp = text.substr(e + 1);
      if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
      // The '+' is removed first because from_chars does not accept it.
      std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
      return Decimal::FromScientific(negative, digits, exponent);
    }
    case Type::Text: {
      const std::string t = rtl::Trim(text_);
      std::size_t i = 0;
      bool negative = false;
      if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
      std::string whole, fraction;
      while (i < t.size() && IsDigit(t[i])) whole += t[i++];
      if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) fraction += t[i++];
      }
      // At least one digit is needed before or after the point, so ".", "-" and "e5" raise.
      if (whole.empty() && fraction.empty()) RaiseCast("Double");
      int exponent = 0;
      if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativeExponent = t[i++] == '-';
        if (i == t.size()) RaiseCast("Double");
        while (i < t.size() && IsDigit(t[i])) {
          exponent = exponent * 10 + (t[i++] - '0');
          // Capping the exponent at 400 keeps the int from overflowing on a long run of exponent
          // digits.
          if (exponent > 400) RaiseCast("Double");
        }
        if (negativeExponent) exponent = -exponent;
      }
      // Any character left over, such as a comma or a second point, makes the whole text invalid.
      if (i != t.size()) RaiseCast("Double");
      // Shift the point by the exponent through the scientific form.
      std::string digits = whole + fraction;
      const std::size_t first = digits.find_first_not_of('0');
      // An all-zero number returns the default zero, so "-0.0" carries no sign.
      if (first == std::string::npos) return d;
      // Position of the first significant digit as a power of ten: "012.5e1" gives digits "0125",
      // first 1, and 3 - 1 - 1 + 1 = 2, so "125" with exponent 2 reads 125.
      const int pointExponent = static_cast<int>(whole.size()) - 1 - static_cast<int>(first) + exponent;
      return Decimal::FromScientific(negative, digits.substr(first), pointExponent);
    }
  }
  return d;
}

TFieldValue::TFieldValue() = default;
// A null pointer gives the empty text.
TFieldValue::TFieldValue(const char* text) : type_(Type::Text), text_(text ? text : "") {}
TFieldValue::TFieldValue(std::string text) : type_(Type::Text), text_(std::move(text)) {}
TFieldValue::TFieldValue(std::string_view text) : type_(Type::Text), text_(text) {}
TFieldValue::TFieldValue(std::int64_t value) : type_(Type::Integer), integer_(value) {}
TFieldValue::TFieldValue(double value) : type_(Type::Float), real_(value) {}
TFieldValue::TFieldValue(Currency value) : type_(Type::Money), money_(value) {}
TFieldValue::~TFieldValue() = default;
TFieldValue::TFieldValue(const TFieldValue&) = default;
TFieldValue::TFieldValue(TFieldValue&&) noexcept = default;
TFieldValue& TFieldValue::operator=(const TFieldValue&) = default;
TFieldValue& TFieldValue::operator=(TFieldValue&&) noexcept = default;

std::string TFieldValue::ToText() const {
  switch (type_) {
    case Type::Empty: return {};
    case Type::Text: return text_;
    case Type::Integer: return std::to_string(integer_);
    case Type::Money: return money_.ToShortString();
    case Type::Float: {
      if (std::isnan(real_)) return "NAN";
      if (std::isinf(real_)) return real_ < 0 ? "-INF" : "INF";
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, real_, std::chars_format::general, 15);
      std::string text(buffer, result.ptr);
      // Exponent written as E, a minus only when negative, no leading zeros: 1E20, 1E-5.
      const std::size_t e = text.find('e');
      if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exp = text.substr(e + 1);
        const bool negative = !exp.empty() && exp.front() == '-';
        if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.erase(0, 1);
        // Leading zeros of the exponent go but its last digit stays: 1e-05 reads 1E-5, and an
        // exponent of "00" keeps "0".
        exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
        text = mantissa + "E" + (negative ? "-" : "") + exp;
      }
      return text;
    }
    case Type::DateTime: {
      // Goes through ToDateTime, so a value out of the date range raises before decoding.
      const TDateTime value = ToDateTime();
      rtl::DateParts date;
      rtl::TimeParts time;
      rtl::DecodeDateTime(value, date, time);
      // The zero date shows only the time; otherwise midnight shows only the date.
      const bool zeroDate = date.year == 1899 && date.month == 12 && date.day == 30;
      const bool midnight = time.hour == 0 && time.minute == 0 && time.second == 0 && time.millisecond == 0;
      if (zeroDate) return rtl::FormatDateTime("hh:nn:ss", value);
      if (midnight) return rtl::FormatDateTime("dd/mm/yyyy", value);
      return rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
    }
  }
  return {};
}

int TFieldValue::ToInteger() const {
  if (type_ == Type::Empty) return 0;
  if (type_ == Type::Text) {
    int value = 0;
    // Text TryStrToInt rejects is not yet an error: it falls through to the decimal parse, so
    // "2.5" rounds to 3 and "-2.5" to -3.
    if (rtl::TryStrToInt(text_, value)) return value;
  }
  if (type_ == Type::Integer) {
    // Int64 values are range-checked directly rather than through the decimal path.
    if (integer_ < std::numeric_limits<int>::min() || integer_ > std::numeric_limits<int>::max())
      throw EVariantTypeCastError("Overflow while converting variant of type (Int64) into type (Integer)");
    return static_cast<int>(integer_);
  }
  Decimal exact;
  try {
    exact = ToDecimal();
  } catch (const EVariantTypeCastError&) {
    // Any cast error from ToDecimal is raised again naming Integer as the target.
    RaiseCast("Integer");
  }
  const Decimal rounded = exact.Rounded(0);
  std::int64_t magnitude = 0;
  const auto result = std::from_chars(rounded.whole.data(), rounded.whole.data() + rounded.whole.size(), magnitude);
  const std::int64_t value = rounded.negative ? -magnitude : magnitude;
  // More than nineteen digits make from_chars fail, and that reports as the same overflow as an
  // out-of-range result.
  if (result.ec != std::errc() || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw EVariantTypeCastError("Overflow while converting variant of type (" + std::string(TypeName(type_)) +
                                ") into type (Integer)");
  return static_cast<int>(value);
}

TDateTime TFieldValue::ToDateTime() const {
  double value = 0;
  switch (type_) {
    case Type::Empty: return 0;
    // RaiseCast never returns, so this case does not fall into the next.
    case Type::Text: RaiseCast("Date");
    case Type::Integer: value = static_cast<double>(integer_); break;
    case Type::Money: value = money_.ToDouble(); break;
    case Type::Float:
    case Type::DateTime: value = real_; break;
  }
  // Written as a negated test so that NaN fails it too; the upper bound is excluded.
  if (!(value >= kMinDateTime && value < kMaxDateTime)) RaiseCast("Date");
  return value;
}

std::string TFieldValue::ToDecimalText(int places) const {
  // A text that is not a number raises here; with places 0 or less no point is written, so 2.5
  // gives "3".
  const Decimal r = ToDecimal().Rounded(places);
  std::string out = r.negative ? "-" : "";
  out += r.whole;
  if (places > 0) {
    out += '.';
    out += r.fraction;
  }
  return out;
}

bool TFieldValue::HasDecimalsBeyond(int places) const {
  constexpr int kChecked = 10;
  // Only ten places are checked, so anything from ten places on has nothing beyond it.
  if (places >= kChecked) return false;
  // Rounding to ten places first keeps digits beyond them from counting: 1.005 with places 2 gives
  // fraction "0050000000", and a non-zero digit from index 2 on returns true.
  const Decimal r = ToDecimal().Rounded(kChecked);
  return r.fraction.find_first_not_of('0', static_cast<std::size_t>(places < 0 ? 0 : places)) != std::string::npos;
}

// Text that is not a number raises rather than counting as zero.
bool TFieldValue::IsZero() const { return ToDecimal().IsZero(); }

bool TFieldValue::IsWhole() const { return ToDecimal().fraction.empty(); }

std::string TFieldValue::ToWholeText() const {
  const Decimal d = ToDecimal();
  // The fraction is dropped, not rounded, and a whole part of "0" gets no sign: -0.5 gives "0",
  // -12.7 gives "-12".
  return (d.negative && d.whole != "0" ? "-" : "") + d.whole;
}

}  // namespace kivGerador
