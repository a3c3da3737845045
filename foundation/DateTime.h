// TDateTime: days since 1899-12-30 as a double, the time of day as the fraction. Decoding
// rounds to the millisecond so that a time encoded as 08:05:09 never reads back as 08:05:08.
#pragma once

#include <functional>
#include <string>
#include <string_view>

using TDateTime = double;

namespace rtl {

struct DateParts {
  int year = 1899, month = 12, day = 30;
};
struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False when the date does not exist (month 13, 30 February, year outside 1..9999).
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// As TryEncodeDate; raises EConvertError on a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
// Fraction of a day; raises EConvertError outside 0:00:00.000 - 23:59:59.999.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// Both halves decoded from one rounding, so 23:59:59.9996 rolls over to the next day.
void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// Whole days (the date part) and the time part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// The local clock; tests replace it with a fixed or stepping source.
TDateTime Now();
TDateTime Today();
using ClockFunction = std::function<TDateTime()>;
// Installs a clock for the life of the object, restoring the previous one afterwards.
class ScopedClock {
 public:
  explicit ScopedClock(ClockFunction clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  ClockFunction previous_;
};

// A date "dd/mm/yyyy" (day and month of one or two digits), optionally followed by blanks and
// a time "hh:nn" or "hh:nn:ss", as the consultation pages show them; false when it is not one.
bool TryParseDateTimeDMY(std::string_view text, TDateTime& value);

// Formats with the tokens yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss, z, zzz ("mm" after an
// hour token is minutes); "/" and ":" are written as themselves (the Brazilian separators);
// text in double or single quotes is literal; every other character is copied. Independent of
// the process locale.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

}  // namespace rtl
