/*
 * Converts between TDateTime and calendar parts by way of a day count since 1970. DaysFromCivil
 * and CivilFromDays map dates to and from that count, and kEpochOffset shifts it to the TDateTime
 * origin. Split rounds a value once into whole days and milliseconds, so every decoder sees the
 * same parts. Now reads a replaceable clock that ScopedClock swaps in and out. The parser and
 * formatter use fixed separators rather than the locale.
 */
#include "foundation/DateTime.h"

#include <chrono>
#include <array>
#include <cmath>
#include <ctime>

#include "foundation/Exceptions.h"

namespace rtl {
namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 0001-01-01 (day 1) to the given date, proleptic Gregorian.
long long DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so the leap day falls at the end of a year; each 400-year era
  // holds 146097 days. For 1970-01-01: y is 1969, era 4, yoe 369, doy 306, doe 135080, and 584388
  // + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 lies 25569 days before 1970-01-01, so this is -25569, and TryEncodeDate turns
// 1970-01-01 into 25569.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);  // TDateTime 0 in days since 1970

// Splits into whole days and milliseconds of the day; negative values keep the time as the
// absolute fraction, as TDateTime has always done (-1.25 is 1899-12-29 06:00).
void Split(TDateTime value, long long& days, long long& ms) {
  // Beyond year 9999 (or NaN) there is no date to decode; such values read as the zero date
  // rather than overflow the integer conversions below.
  if (!(std::fabs(value) < 2958466.0)) value = 0;
  double whole = std::trunc(value);
  // Milliseconds are rounded, not truncated. When that reaches a full day, the day moves one step
  // away from zero, so 1.9999999999 splits into day 2 and 0 ms.
  long long total = std::llround(std::fabs(value - whole) * kMsPerDay);
  days = static_cast<long long>(whole);
  if (total >= 86400000) {
    total -= 86400000;
    days += value < 0 ? -1 : 1;
  }
  ms = total;
}

ClockFunction& CurrentClock() {
  // Empty until a ScopedClock installs a clock; while it is empty, Now falls back to the system
  // clock.
  static ClockFunction clock;
  return clock;
}

TDateTime SystemNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  TDateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // A leap second reported as 60 is held at 59 because EncodeTime rejects 60; the milliseconds
  // come from the same reading as the seconds.
  return date + EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                           static_cast<int>(ms));
}

void AppendNumber(std::string& out, long long value, int width) {
  std::string digits = std::to_string(value);
  // Only pads, never truncates: 7 at width 2 becomes "07", and 123 at width 1 stays "123".
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

constexpr std::size_t npos = std::string_view::npos;

bool IsAllDigits(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A non-negative number of one or two digits.
bool ReadSmall(std::string_view s, int& value) {
  // Rejects signs, blanks and a third digit.
  if (s.empty() || s.size() > 2 || !IsAllDigits(s)) return false;
  value = 0;
  for (const char c : s) value = value * 10 + (c - '0');
  return true;
}

// Splits at every separator; false unless there are `minParts` to `maxParts` parts.
bool SplitParts(std::string_view s, char separator, std::size_t minParts, std::size_t maxParts,
                std::array<std::string_view, 3>& parts, std::size_t& count) {
  count = 0;
  std::size_t start = 0;
  for (;;) {
    // Fails as soon as one more part would start, so "1/2/3/4" with at most three parts is
    // refused; empty parts are kept and then rejected by ReadSmall.
    if (count == maxParts) return false;
    const std::size_t at = s.find(separator, start);
    parts[count++] = s.substr(start, at == npos ? npos : at - start);
    if (at == npos) break;
    start = at + 1;
  }
  return count >= minParts;
}

}  // namespace

bool TryParseDateTimeDMY(std::string_view text, TDateTime& value) {
  const std::size_t blank = text.find(' ');
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  // Without a blank, substr keeps the whole text, which then reads as a date alone at midnight.
  if (!SplitParts(text.substr(0, blank), '/', 3, 3, parts, count)) return false;
  int day = 0, month = 0;
  if (!ReadSmall(parts[0], day) || !ReadSmall(parts[1], month)) return false;
  if (parts[2].size() != 4 || !IsAllDigits(parts[2])) return false;
  const int year = (parts[2][0] - '0') * 1000 + (parts[2][1] - '0') * 100 + (parts[2][2] - '0') * 10 +
                   (parts[2][3] - '0');
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) return false;

  int hour = 0, minute = 0, second = 0;
  if (blank != npos) {
    // The portal writes " às " between date and time; once that is replaced by a blank, two
    // blanks stand there.
    std::string_view timePart = text.substr(blank);
    while (!timePart.empty() && timePart.front() == ' ') timePart.remove_prefix(1);
    // The parts array is reused here because the date parts have already been read; trailing
    // blanks after the time stay in the last part and make ReadSmall fail.
    if (!SplitParts(timePart, ':', 2, 3, parts, count)) return false;
    if (!ReadSmall(parts[0], hour) || !ReadSmall(parts[1], minute)) return false;
    if (count == 3 && !ReadSmall(parts[2], second)) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
  }
  value = date + EncodeTime(hour, minute, second, 0);
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    throw EConvertError("Invalid argument to time encode");
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  CivilFromDays(days + kEpochOffset, date.year, date.month, date.day);
  time.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  time.second = static_cast<int>(ms % 60);
  ms /= 60;
  time.minute = static_cast<int>(ms % 60);
  time.hour = static_cast<int>(ms / 60);
}

DateParts DecodeDate(TDateTime value) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(value, d, t);
  return d;
}

TimeParts DecodeTime(TDateTime value) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(value, d, t);
  return t;
}

int DayOfWeek(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  // 1899-12-30 was a Saturday (7).
  long long dow = (days + 6) % 7;
  // Day 0 is a Saturday: (0 + 6) % 7 = 6 gives 7, and day -1 gives 6, Friday. The remainder of a
  // negative sum is negative, hence the correction.
  if (dow < 0) dow += 7;
  return static_cast<int>(dow) + 1;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }
// For negative values the time is the absolute fraction, matching Split.
TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime Now() {
  const ClockFunction& clock = CurrentClock();
  return clock ? clock() : SystemNow();
}

TDateTime Today() { return std::trunc(Now()); }

ScopedClock::ScopedClock(ClockFunction clock) : previous_(std::move(CurrentClock())) {
  // The previous clock is moved out before the new one is installed, and the destructor moves it
  // back, so nested ScopedClocks restore in reverse order of creation.
  CurrentClock() = std::move(clock);
}

ScopedClock::~ScopedClock() { CurrentClock() = std::move(previous_); }

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(value, d, t);
  std::string out;
  bool afterHour = false;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    // An unterminated quote copies the rest of the pattern.
    if (c == '"' || c == '\'') {
      const std::size_t end = pattern.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    std::size_t n = 0;
    switch (lower) {
      case 'y':
        n = run('y');
        // "y" or "yy" writes the year modulo 100 in two digits; three or more letters write all
        // four.
        if (n <= 2) AppendNumber(out, d.year % 100, 2);
        else AppendNumber(out, d.year, 4);
        break;
      case 'm':
        n = run('m');
        // An m token after an h token means minutes. Other characters such as ":" leave the flag
        // set, and only an m or n token clears it, so "hh:mm" writes minutes.
        if (afterHour) AppendNumber(out, t.minute, n >= 2 ? 2 : 1);
        else AppendNumber(out, d.month, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 'd':
        n = run('d');
        AppendNumber(out, d.day, n >= 2 ? 2 : 1);
        break;
      case 'h':
        n = run('h');
        AppendNumber(out, t.hour, n >= 2 ? 2 : 1);
        afterHour = true;
        break;
      case 'n':
        n = run('n');
        AppendNumber(out, t.minute, n >= 2 ? 2 : 1);
        afterHour = false;
        break;
      case 's':
        n = run('s');
        AppendNumber(out, t.second, n >= 2 ? 2 : 1);
        break;
      case 'z':
        n = run('z');
        // One or two z letters write the milliseconds unpadded; three or more pad them to three
        // digits.
        AppendNumber(out, t.millisecond, n >= 3 ? 3 : 1);
        break;
      default:
        out += c;
        // Any other character, including "/" and ":", is copied one at a time.
        n = 1;
        break;
    }
    i += n;
  }
  return out;
}

}  // namespace rtl
