/*
 * Reads and writes Currency's count of ten-thousandths. TryParse builds the magnitude digit by
 * digit in 128 bits and rounds at the fifth decimal. ToString, Rounded and the product scale the
 * raw value down by half-away-from-zero division. ToShortString relies on DecimalPlaces, so its
 * call to ToString never rounds.
 */
#include "foundation/Currency.h"

#include <cmath>
#include <limits>

#include "foundation/Exceptions.h"

namespace {

// The quotient is truncated toward zero, then moved one step away from zero when the remainder is
// at least half the divisor, which must be positive: -12345/100 gives -123 (remainder -45), while
// -12350/100 gives -124.
std::int64_t DivRoundHalfAway(std::int64_t value, std::int64_t divisor) {
  const std::int64_t q = value / divisor;
  const std::int64_t r = value % divisor;
  if (2 * (r < 0 ? -r : r) >= divisor) return value < 0 ? q - 1 : q + 1;
  return q;
}

}  // namespace

Currency Currency::FromDouble(double value) {
  return FromRaw(static_cast<std::int64_t>(std::llround(value * kScale)));
}

std::optional<Currency> Currency::TryParse(std::string_view text, char sep, Rounding rounding) {
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned __int128 whole = 0;
  std::size_t digits = 0;
  while (i < n && isDigit(text[i])) {
    whole = whole * 10 + static_cast<unsigned>(text[i++] - '0');
    // Checked after each digit, so the accumulator stays bounded and whole * kScale below fits in
    // 128 bits.
    if (whole > kMax) return std::nullopt;
    ++digits;
  }
  std::int64_t fraction = 0;  // the first four decimals
  int places = 0;
  int fifth = -1;             // the fifth decimal decides the rounding...
  bool restNonZero = false;   // ...and, for ties to even, whether it is a tie at all
  if (i < n && text[i] == sep) {
    ++i;
    for (; i < n && isDigit(text[i]); ++i, ++digits) {
      const int digit = text[i] - '0';
      if (places < 4) {
        fraction = fraction * 10 + digit;
        ++places;
      } else if (fifth < 0) {
        fifth = digit;
      } else if (digit != 0) {
        restNonZero = true;
      }
    }
  }
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Digits counts both sides of the separator, so "-" or "." alone fails while ".5" reads as 0.5.
  if (i != n || digits == 0) return std::nullopt;
  for (int p = places; p < 4; ++p) fraction *= 10;
  unsigned __int128 raw = whole * kScale + static_cast<unsigned>(fraction);
  // On the magnitude, so that either rule is symmetric around zero.
  const bool up = rounding == Rounding::HalfAwayFromZero
                      ? fifth >= 5
                      : fifth > 5 || (fifth == 5 && (restNonZero || raw % 2 == 1));
  // Under HalfEven, a fifth decimal of 5 followed only by zeros is a tie settled by the parity of
  // the raw value: "0.00125" stays 12 and "0.00135" becomes 14, while HalfAwayFromZero gives 13
  // and 14.
  if (up) ++raw;
  if (raw > kMax) return std::nullopt;
  const auto value = static_cast<std::int64_t>(raw);
  return FromRaw(negative ? -value : value);
}

Currency Currency::Parse(std::string_view text, char sep) {
  if (auto value = TryParse(text, sep)) return *value;
  rtl::RaiseInvalidFloat(text);
}

std::string Currency::ToString(int decimals) const {
  if (decimals < 0) decimals = 0;
  std::int64_t scaled = raw_;
  int kept = decimals < 4 ? decimals : 4;
  std::int64_t divisor = 1;
  for (int k = kept; k < 4; ++k) divisor *= 10;
  // Rounds away the stored places that are not wanted: raw 123456 with two decimals divides by 100
  // to 1235, written "12.35"; with six decimals the divisor is 1 and two zeros are appended.
  scaled = DivRoundHalfAway(scaled, divisor);
  std::int64_t unit = 1;
  for (int k = 0; k < kept; ++k) unit *= 10;
  const bool negative = scaled < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / static_cast<unsigned long long>(unit));
  if (decimals > 0) {
    std::string frac = std::to_string(magnitude % static_cast<unsigned long long>(unit));
    // Restores the leading zeros that to_string drops: 0.05 at two places yields "5", padded to
    // "05".
    if (kept > 0) frac.insert(0, static_cast<std::size_t>(kept) - frac.size(), '0');
    else frac.clear();
    frac.append(static_cast<std::size_t>(decimals - kept), '0');
    out += '.';
    out += frac;
  }
  return out;
}

std::string Currency::ToShortString() const {
  std::string s = ToString(DecimalPlaces());
  return s;
}

int Currency::DecimalPlaces() const {
  std::int64_t frac = raw_ % kScale;
  if (frac == 0) return 0;
  int places = 4;
  while (frac % 10 == 0) {
    frac /= 10;
    --places;
  }
  return places;
}

Currency Currency::Rounded(int decimals) const {
  if (decimals >= 4) return *this;
  std::int64_t divisor = 1;
  for (int k = decimals < 0 ? 0 : decimals; k < 4; ++k) divisor *= 10;
  return FromRaw(DivRoundHalfAway(raw_, divisor) * divisor);
}

Currency operator*(Currency a, Currency b) {
  // Each raw carries a scale of 10^4, so the product carries 10^8 and is divided by kScale once:
  // 1.5 * 2.0001 is 300015000, giving 30001 remainder 5000 and so 3.0002.
  const __int128 product = static_cast<__int128>(a.Raw()) * b.Raw();
  const __int128 q = product / Currency::kScale;
  const __int128 r = product % Currency::kScale;
  __int128 result = q;
  if (2 * (r < 0 ? -r : r) >= Currency::kScale) result += product < 0 ? -1 : 1;
  return Currency::FromRaw(static_cast<std::int64_t>(result));
}
