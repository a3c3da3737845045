/*
 * Implements the run-time text and number helpers with 1-based positions, where 0 means not found:
 * Pos is PosEx searching from 1, and the Trim family shares one blank test. The Ansi case
 * functions map one byte to one byte through AnsiUpperChar and its private lower counterpart,
 * which AnsiCompareText and the case-blind StringReplace rely on. Every string-to-integer entry
 * goes through TryStrToInt64; StrToInt and StrToInt64 pass failures to RaiseInvalidInteger, while
 * StrToIntDef and the Try forms report them through their result.
 */
#include "foundation/Rtl.h"

#include <limits>

#include "foundation/Exceptions.h"

namespace rtl {

std::size_t Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }

std::size_t PosEx(std::string_view sub, std::string_view s, std::size_t offset) {
  if (sub.empty()) return 0;
  if (offset < 1) offset = 1;
  // An offset equal to the size still searches the last character; one past it gives 0, e.g.
  // PosEx("b", "ab", 3) is 0.
  if (offset > s.size()) return 0;
  const std::size_t found = s.find(sub, offset - 1);
  // Turns the 0-based find result into a 1-based position: "b" in "ab" is found at 1 and returned
  // as 2.
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string Copy(std::string_view s, long long index, long long count) {
  if (index < 1) index = 1;
  // By this point index is at least 1, so the unsigned cast is exact; a start past the end or a
  // non-positive count gives the empty text.
  if (count <= 0 || static_cast<unsigned long long>(index) > s.size()) return {};
  const std::size_t start = static_cast<std::size_t>(index - 1);
  const std::size_t available = s.size() - start;
  // Clamps the count to what remains, e.g. Copy("abcde", 4, 10): start 3, available 2, so "de".
  const std::size_t n = static_cast<unsigned long long>(count) < available ? static_cast<std::size_t>(count) : available;
  return std::string(s.substr(start, n));
}

namespace {
// Every byte up to and including space counts as blank, controls among them; the unsigned cast
// keeps bytes above 0x7F from counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

std::string_view TrimmedView(std::string_view s) {
  std::size_t from = 0;
  std::size_t to = s.size();
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

char AnsiUpperChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Lower-case accented letters in 0xE0 to 0xFE sit 32 above their capitals; 0xF7 is skipped, just
  // as the lower mapping skips 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  // These three pairs lie 16 apart, e.g. 0x9A maps to 0x8A.
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);  // š œ ž
  if (c == 0xFF) return static_cast<char>(0x9F);                              // ÿ
  return ch;
}

namespace {
char AnsiLowerChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
  if (c == 0x9F) return static_cast<char>(0xFF);
  return ch;
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiLowerChar(c);
  return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  // Compares upper-cased bytes as unsigned values, so accented letters order above ASCII ones.
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AnsiUpperChar(a[i]));
    const auto y = static_cast<unsigned char>(AnsiUpperChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                          bool ignoreCase) {
  if (from.empty()) return std::string(s);
  // The search runs on upper-cased copies, but text is appended from the original s, so unmatched
  // parts keep their case; this works because the case mapping keeps one byte per byte and so
  // keeps offsets aligned.
  const std::string haystack = ignoreCase ? AnsiUpperCase(s) : std::string(s);
  const std::string needle = ignoreCase ? AnsiUpperCase(from) : std::string(from);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = haystack.find(needle, start);
    if (found == std::string::npos) break;
    out.append(s.substr(start, found - start));
    out.append(to);
    // Resumes after the match, so inserted text is never scanned again: replacing "a" with "aa" in
    // "aa" gives "aaaa".
    start = found + from.size();
    if (!all) break;
  }
  out.append(s.substr(start));
  return out;
}

std::string StringOfChar(char c, long long count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

std::string IntToStr(long long value) { return std::to_string(value); }

bool TryStrToInt64(std::string_view s, std::int64_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" gives -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A text holding only a sign or a prefix, such as "-" or "0x", fails.
  if (i >= s.size()) return false;
  unsigned long long magnitude = 0;
  // A negative number may reach magnitude 2^63, so the minimum int64 parses.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) + 1
               : static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Tests for overflow before multiplying: magnitude*base+digit stays within limit exactly when
    // magnitude <= (limit-digit)/base.
    if (magnitude > (limit - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  // Negates in unsigned arithmetic, so a magnitude of 2^63 yields the int64 minimum.
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view s, int& value) {
  std::int64_t wide = 0;
  // Parses at 64 bits and then narrows, so "3000000000" parses but is rejected as out of int
  // range.
  if (!TryStrToInt64(s, wide) || wide < std::numeric_limits<int>::min() ||
      wide > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(wide);
  return true;
}

int StrToInt(std::string_view s) {
  int value = 0;
  if (!TryStrToInt(s, value)) RaiseInvalidInteger(s);
  return value;
}

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t value = 0;
  if (!TryStrToInt64(s, value)) RaiseInvalidInteger(s);
  return value;
}

int StrToIntDef(std::string_view s, int fallback) {
  int value = 0;
  // Never raises; any text that TryStrToInt rejects yields the fallback.
  return TryStrToInt(s, value) ? value : fallback;
}

}  // namespace rtl
