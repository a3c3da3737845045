// Currency: an amount as a signed 64-bit count of ten-thousandths. Every amount, rate and
// quantity of the documents goes through it so that decimal values stay exact.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units (so that `Currency c = 5;` means 5.0000).
  constexpr Currency(int units) : raw_(static_cast<std::int64_t>(units) * kScale) {}  // NOLINT
  static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
  static constexpr Currency FromUnits(std::int64_t units) { return FromRaw(units * kScale); }
  // Nearest Currency to a double (half away from zero); for values that arrive as doubles.
  static Currency FromDouble(double value);
  // How decimals beyond the fourth are rounded when text is read.
  enum class Rounding { HalfAwayFromZero, HalfEven };
  // Exact decimal text: optional blanks, sign, digits, optional separator and decimals;
  // decimals beyond the fourth are rounded as chosen. nullopt when malformed or out of range.
  static std::optional<Currency> TryParse(std::string_view text, char decimalSeparator = '.',
                                          Rounding rounding = Rounding::HalfAwayFromZero);
  // As TryParse; raises EConvertError "'<text>' is not a valid floating point value".
  static Currency Parse(std::string_view text, char decimalSeparator = '.');

  constexpr std::int64_t Raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }
  // Whole units, truncated toward zero.
  constexpr std::int64_t Trunc() const { return raw_ / kScale; }
  // Fixed-point text with exactly `decimals` places (0 to 10) and "." as separator, rounded
  // half away from zero when fewer than four places are asked.
  std::string ToString(int decimals) const;
  // Shortest text: no trailing zeros, no separator for whole values ("12.5", "3").
  std::string ToShortString() const;
  // Number of decimal places the value needs (0 to 4).
  int DecimalPlaces() const;
  // Value rounded half away from zero to `decimals` places (0 to 4).
  Currency Rounded(int decimals) const;

  constexpr bool IsZero() const { return raw_ == 0; }
  constexpr auto operator<=>(const Currency&) const = default;
  constexpr Currency operator-() const { return FromRaw(-raw_); }
  constexpr Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
  constexpr Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
  friend constexpr Currency operator*(Currency a, std::int64_t n) { return FromRaw(a.raw_ * n); }
  // Product rounded half away from zero to four places.
  friend Currency operator*(Currency a, Currency b);

 private:
  std::int64_t raw_ = 0;
};
