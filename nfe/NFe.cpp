/*
 * Formats doubles through a digit mask with a dot as the decimal separator, and holds a few
 * members of the NF-e types: the version text, the fuel description and the default addresses.
 * FormatFloatDot splits the mask into a prefix, a digit body and a suffix, and reads digit counts
 * from the body. It gets 15 significant decimal digits of the value from ToDecimalDigits and
 * rounds them as text, so no binary arithmetic happens after that step. A value the mask cannot
 * hold goes to GeneralForm.
 */
#include "nfe/NFe.h"

#include <array>
#include <charconv>
#include <cmath>

#include "foundation/Rtl.h"

namespace kivNFe {

namespace {

// Digits of a finite value as 15 significant decimal digits and the position of the decimal
// point: value = 0.digits x 10^pointPos. Fifteen digits is all a double carries reliably, so
// 2.675 (binary 2.67499999...) rounds as the 2.675 that was written.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int pointPos = 0;
};

// Scientific form with precision 14 is one digit plus 14 decimals, so 0.05 gives
// "5.00000000000000e-02": digits "500000000000000", exponent -2, pointPos -1. If to_chars fails,
// the text is empty, leaving no digits and pointPos 1.
DecimalDigits ToDecimalDigits(double value) {
  DecimalDigits result;
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::scientific, 14);
  std::string_view text(buffer.data(), ec == std::errc() ? end - buffer.data() : 0);
  if (!text.empty() && text.front() == '-') {
    result.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits += c;
  }
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view exp = text.substr(e + 1);
    // from_chars does not accept a leading '+', so it is removed here; a '-' exponent parses as it
    // stands.
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  }
  // d.ddd x 10^e equals 0.dddd x 10^(e+1), hence the +1.
  result.pointPos = exponent + 1;
  return result;
}

// Shortest general form, for what a digit mask can't hold (huge values, NaN, infinities).
std::string GeneralForm(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::general, 15);
  // For example, 1e20 gives "1e+20"; a failed conversion gives the empty text.
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == '.' || c == ','; }

}  // namespace

std::string FormatFloatDot(std::string_view mask, double value) {
  // Only the first ';' section counts, so a separate negative or zero section is never used.
  mask = mask.substr(0, mask.find(';'));
  const std::size_t first = mask.find_first_of("0#");
  // A mask without '0' or '#', a non-finite value, or a magnitude of 1e18 or more skips the mask
  // entirely.
  if (first == std::string_view::npos || !std::isfinite(value) || std::fabs(value) >= 1e18) {
    return GeneralForm(value);
  }
  std::size_t begin = 0;
  while (begin < mask.size() && !IsPlaceholder(mask[begin])) ++begin;
  std::size_t stop = mask.size();
  while (stop > begin && !IsPlaceholder(mask[stop - 1])) --stop;
  const std::string_view prefix = mask.substr(0, begin);
  const std::string_view suffix = mask.substr(stop);
  const std::string_view body = mask.substr(begin, stop - begin);

  const std::size_t dot = body.find('.');
  const std::string_view intMask = body.substr(0, dot);
  const std::string_view decMask =
      dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
  int minIntDigits = 0;
  bool grouping = false;
  for (char c : intMask) {
    if (c == '0') ++minIntDigits;
    // Any comma in the integer part turns on grouping by threes, wherever the comma stands.
    if (c == ',') grouping = true;
  }
  int maxDecimals = 0;
  int minDecimals = 0;
  for (char c : decMask) {
    if (c == '0' || c == '#') ++maxDecimals;
    // minDecimals ends at the last '0': "0.0#0#" gives 4 decimals at most and 3 at least.
    if (c == '0') minDecimals = maxDecimals;
  }

  DecimalDigits d = ToDecimalDigits(value);
  // Round half away from zero at the last decimal the mask shows.
  const int keep = d.pointPos + maxDecimals;
  // The first significant digit lies past the rounding digit, so the value rounds to zero: 0.0005
  // with "0.00" has pointPos -3 and keep -1. At keep 0, 0.005 still rounds up to a new leading
  // '1', giving 0.01.
  if (keep < 0) {
    d.digits.clear();
  } else if (keep < static_cast<int>(d.digits.size())) {
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      // The carry runs through nines: 9.995 with "0.00" gives "999", then "000", then a leading
      // '1' with pointPos 2, which prints as 10.00.
      while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
        d.digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.pointPos;
      }
    }
  }
  // Positions outside the digits read as '0'. These supply the zeros before a small value's digits
  // and after the 15th digit of a large one.
  auto digitAt = [&d](int position) {  // position 0 is the first digit after the point shift
    return position >= 0 && position < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<std::size_t>(position)]
               : '0';
  };

  std::string integer;
  for (int i = 0; i < d.pointPos; ++i) integer += digitAt(i);
  const std::size_t nonZero = integer.find_first_not_of('0');
  // A zero integer part becomes empty, so "#.00" formats 0.5 as ".50"; only the '0's of the mask
  // restore digits.
  integer = nonZero == std::string::npos ? std::string() : integer.substr(nonZero);
  if (static_cast<int>(integer.size()) < minIntDigits) {
    integer.insert(0, static_cast<std::size_t>(minIntDigits) - integer.size(), '0');
  }
  if (grouping) {
    // Commas are placed from the right: "1234567" becomes "1,234,567".
    for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) {
      integer.insert(static_cast<std::size_t>(i), 1, ',');
    }
  }
  std::string decimals;
  for (int i = 0; i < maxDecimals; ++i) decimals += digitAt(d.pointPos + i);
  // Optional '#' decimals drop their trailing zeros: "0.##" formats 2.5 as "2.5" and 2 as "2".
  while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == '0') {
    decimals.pop_back();
  }

  // A value that rounds to nothing shows no sign.
  const bool anyDigit = (integer + decimals).find_first_not_of("0,") != std::string::npos;
  std::string result(prefix);
  // So -0.001 with "0.00" prints "0.00", not "-0.00".
  if (d.negative && anyDigit) result += '-';
  result += integer;
  // The dot appears only when some decimal is left, so "0.##" formats 3 as "3".
  if (!decimals.empty()) result += '.' + decimals;
  result += suffix;
  return result;
}

double TInfNFe::Versao() const {
  // NaN fails the comparison too, so an undefined version reads as 2.00 like 0 does.
  return versao_ > 0 ? versao_ : 2.00;
}

std::string TInfNFe::VersaoStr() const {
  // 2 gives versao="2.00" and 3.1 gives versao="3.10"; the mask always keeps two decimals.
  const std::string text = versao_ > 0 ? FormatFloatDot("#0.00", versao_) : "2.00";
  return "versao=\"" + text + "\"";
}

// tpComb is parsed as an integer, so "5" and "05" both give "05 - GAS METANO". Text that is not
// numeric, or a number outside 1..18, is returned as written.
std::string TveicProd::CombDescricao() const {
  static constexpr std::array<std::string_view, 18> kDescriptions = {
      "01 - ALCOOL",
      "02 - GASOLINA",
      "03 - DIESEL",
      "04 - GASOGENIO",
      "05 - GAS METANO",
      "06 - ELETRICO/FONTE INTERNA",
      "07 - ELETRICO/FONTE EXTERNA",
      "08 - GASOL/GAS NATURAL COMBUSTIVEL",
      "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
      "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
      "11 - VIDE/CAMPO/OBSERVACAO",
      "12 - ALCOOL/GAS NATURAL VEICULAR",
      "13 - GASOLINA/GAS NATURAL VEICULAR",
      "14 - DIESEL/GAS NATURAL VEICULAR",
      "15 - GAS NATURAL VEICULAR",
      "16 - ALCOOL/GASOLINA",
      "17 - GASOLINA/ALCOOL/GAS NATURAL",
      "18 - GASOLINA/ELETRICO",
  };
  const int code = rtl::StrToIntDef(tpComb, 0);
  if (code >= 1 && code <= static_cast<int>(kDescriptions.size())) {
    return std::string(kDescriptions[static_cast<std::size_t>(code - 1)]);
  }
  return tpComb;
}

TNFe::TNFe() {
  // The page reader only overwrites what the page shows; an address it leaves alone must still
  // read as a Brazilian one.
  Emit.EnderEmit.xPais = "BRASIL";
  Emit.EnderEmit.cPais = 1058;
  Emit.EnderEmit.nro = "SEM NUMERO";
  Dest.EnderDest.xPais = "BRASIL";
  Dest.EnderDest.cPais = 1058;
  Dest.EnderDest.nro = "SEM NUMERO";
}

}  // namespace kivNFe
