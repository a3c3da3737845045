#include "foundation/StateRegistration.h"

#include <array>
#include <limits>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace kivAuxiliar {

namespace {

// Every registration is checked as a 14-digit number, right-aligned with zeros in front, so one
// weight row per rule covers every state's length.
constexpr std::size_t kWidth = 14;
// Only the digits of the first characters count; anything longer is not a registration.
constexpr long long kSignificantPrefix = 30;

struct WeightRow {
  char name;
  std::array<int, kWidth> weights;
};

constexpr std::array<WeightRow, 16> kWeightRows = {{
    {'A', {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'B', {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 0, 0}},
    {'C', {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 0, 2}},
    {'D', {0, 0, 0, 0, 0, 0, 0, 0, 6, 5, 4, 3, 2, 0}},
    {'E', {0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
    {'G', {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'H', {8, 7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2, 0}},
    {'I', {7, 6, 5, 4, 3, 2, 7, 6, 5, 4, 3, 2, 0, 0}},
    {'J', {0, 1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2, 0, 0}},
    {'K', {0, 3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'L', {0, 0, 1, 3, 4, 5, 6, 7, 8, 10, 0, 0, 0, 0}},
    {'M', {0, 0, 3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'N', {0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'O', {0, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 0, 0}},
    {'P', {0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
    {'Q', {0, 0, 0, 0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0}},
}};

// How the weighted sum S becomes the check value (m the modulus, X the rule's replacement).
enum class Method {
  Complement,          // m - (S mod m)
  Remainder,           // S mod m
  TimesTen,            // (10 S) mod m
  ComplementPlusX,     // m - ((S + 4 X + 5) mod m)
  ComplementDigitSum,  // m - (S' mod m), S' with every product above 9 reduced by 9
};

struct CheckDigit {
  char row;  // 0: the rule has no such check digit
  Method method;
  int modulus;
  std::size_t position;  // 1-based in the 14-digit form
};

// The digits a significant digit may be; empty means any.
constexpr std::string_view kAny = "";
constexpr std::string_view kSetA = "0123458";
constexpr std::string_view kSetB = "679";

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct Rule {
  std::string_view state;
  std::size_t digits;
  std::string_view first;
  CheckDigit check1;
  std::string_view second;
  CheckDigit check2;
  int x;
  // Only AP picks its rule by the registration's numeric value.
  double minValue = -kNoLimit;
  double maxValue = kNoLimit;
  // SP's rural producers write "P" before a registration with one check digit in the ninth place
  // (its last three digits are no check digit); only that form may pass with one digit checked.
  bool producerOnly = false;
};

constexpr CheckDigit kNone{0, Method::Complement, 0, 0};

// Tried in this order; the first rule of the state that passes makes the registration valid.
constexpr std::array<Rule, 36> kRules = {{
    {"AC", 9, "0", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"AC", 13, "0", {'B', Method::Complement, 11, 13}, "1", {'A', Method::Complement, 11, 14}, 0},
    {"AL", 9, "2", {'A', Method::TimesTen, 11, 14}, kAny, kNone, 0},
    {"AP", 9, "0", {'A', Method::ComplementPlusX, 11, 14}, kAny, kNone, 0, -kNoLimit, 30170009},
    {"AP", 9, "0", {'A', Method::ComplementPlusX, 11, 14}, kAny, kNone, 1, 30170010, 30190229},
    {"AP", 9, "0", {'A', Method::Complement, 11, 14}, kAny, kNone, 0, 30190230, kNoLimit},
    {"AM", 9, "0", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"BA", 8, kSetA, {'B', Method::Complement, 10, 14}, kAny, {'C', Method::Complement, 10, 13}, 0},
    {"BA", 8, kSetB, {'B', Method::Complement, 11, 14}, kAny, {'C', Method::Complement, 11, 13}, 0},
    {"CE", 9, "0", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"DF", 13, "0", {'B', Method::Complement, 11, 13}, "7", {'A', Method::Complement, 11, 14}, 0},
    {"ES", 9, "0", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"GO", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 1},
    {"GO", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"MA", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"MT", 11, kAny, {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"MS", 9, "2", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"MG", 13, kAny, {'J', Method::ComplementDigitSum, 10, 13}, kAny, {'K', Method::Complement, 11, 14}, 0},
    {"PA", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"PB", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"PR", 10, kAny, {'I', Method::Complement, 11, 13}, kAny, {'H', Method::Complement, 11, 14}, 0},
    {"PE", 14, "1", {'G', Method::Complement, 11, 14}, kAny, kNone, 1},
    {"PI", 9, "1", {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"RJ", 8, kAny, {'H', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"RN", 9, "2", {'A', Method::TimesTen, 11, 14}, kAny, kNone, 0},
    {"RS", 10, kAny, {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"RO", 9, kAny, {'D', Method::Complement, 11, 14}, kAny, kNone, 1},
    {"RO", 14, kAny, {'A', Method::Complement, 11, 14}, kAny, kNone, 1},
    {"RR", 9, "2", {'E', Method::Remainder, 9, 14}, kAny, kNone, 0},
    {"SC", 9, kAny, {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"SP", 12, kAny, {'L', Method::Remainder, 11, 11}, kAny, {'M', Method::Remainder, 11, 14}, 0},
    {"SP", 12, kAny, {'L', Method::Remainder, 11, 11}, kAny, kNone, 0, -kNoLimit, kNoLimit, true},
    {"SE", 9, kAny, {'A', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"TO", 9, kAny, {'N', Method::Complement, 11, 14}, kAny, kNone, 0},
    {"PE", 9, kAny, {'O', Method::Complement, 11, 13}, kAny, {'P', Method::Complement, 11, 14}, 0},
    {"RN", 10, "2", {'Q', Method::TimesTen, 11, 14}, kAny, kNone, 0},
}};

constexpr const WeightRow& WeightRowNamed(char name) {
  for (const WeightRow& row : kWeightRows)
    if (row.name == name) return row;
  return kWeightRows[0];
}

// Every row a rule names must exist, or the lookup above would silently use row A.
constexpr bool AllRowsKnown() {
  for (const Rule& rule : kRules)
    for (const CheckDigit* check : {&rule.check1, &rule.check2})
      if (check->row != 0 && WeightRowNamed(check->row).name != check->row) return false;
  return true;
}
static_assert(AllRowsKnown(), "a rule names a weight row that is not in the table");

int CheckValue(const CheckDigit& check, int x, const std::string& number) {
  const WeightRow& row = WeightRowNamed(check.row);
  int sum = 0;
  int reducedSum = 0;
  for (std::size_t i = 0; i < kWidth; ++i) {
    const int product = (number[i] - '0') * row.weights[i];
    sum += product;
    reducedSum += product > 9 ? product - 9 : product;
  }
  const int m = check.modulus;
  int r = 0;
  switch (check.method) {
    case Method::Complement: r = m - sum % m; break;
    case Method::Remainder: r = sum % m; break;
    case Method::TimesTen: r = (10 * sum) % m; break;
    case Method::ComplementPlusX: r = m - (sum + 4 * x + 5) % m; break;
    case Method::ComplementDigitSum: r = m - reducedSum % m; break;
  }
  if (r == 10) return 0;
  if (r == 11) return x;
  return r;
}

bool Meets(std::string_view requirement, char digit) {
  return requirement.empty() || requirement.find(digit) != std::string_view::npos;
}

bool RulePasses(const Rule& rule, const std::string& digits, bool skipDigitRequirements) {
  if (digits.size() > rule.digits) return false;
  const std::string significant = std::string(rule.digits - digits.size(), '0') + digits;
  const std::string number = std::string(kWidth - rule.digits, '0') + significant;
  const CheckDigit* checks[] = {&rule.check1, &rule.check2};
  const std::string_view requirements[] = {rule.first, rule.second};
  for (std::size_t k = 0; k < 2; ++k) {
    const CheckDigit& check = *checks[k];
    if (check.row == 0) break;
    if (!skipDigitRequirements && !Meets(requirements[k], significant[k])) return false;
    if (number[check.position - 1] - '0' != CheckValue(check, rule.x, number)) return false;
  }
  return true;
}

// AP chooses its rule by the registration's value, so the registration must read as a number
// as a whole; separators make that a conversion failure, as the run-time reader would.
double PlainNumber(const std::string& text) {
  if (!ZemoUtil::IsAllDigits(text)) rtl::RaiseInvalidFloat(text);
  double value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool ValidateStateRegistration(std::string_view ie, std::string_view state, bool skipDigitRequirements) {
  const std::string text = rtl::Trim(rtl::AnsiUpperCase(ie));
  if (text == "ISENTO" || text == "EM ANDAMENTO") return true;
  if (state == "EX" && (text.empty() || text == "00000000000000")) return true;
  if (text.empty()) return false;
  const double value = state == "AP" ? PlainNumber(text) : 0;
  const std::string digits = ZemoUtil::OnlyDigits(rtl::Copy(text, 1, kSignificantPrefix));
  // A text without digits, or with zeros only, names no registration: padded with zeros it
  // would pass every rule whose check value of zero is 0.
  if (digits.find_first_not_of('0') == std::string::npos) return false;
  const bool producer = text.front() == 'P';
  for (const Rule& rule : kRules) {
    if (rule.state != state || value < rule.minValue || value > rule.maxValue) continue;
    if (rule.producerOnly && !producer) continue;
    if (RulePasses(rule, digits, skipDigitRequirements)) return true;
  }
  return false;
}

}  // namespace kivAuxiliar
