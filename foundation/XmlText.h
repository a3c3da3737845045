// Text that may stand in an XML element and back, the date-time form of the layouts and the
// UTC offset of a state at a given moment (namespace kivAuxiliar).
#pragma once

#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace kivAuxiliar {

// Element text: accents folded and other bytes outside 32..126 blanked (`foldAccents`), control
// characters blanked in any case, the five XML specials escaped, runs of blanks collapsed
// (`collapseSpaces`), then trimmed.
std::string PrepareXmlText(bool collapseSpaces, std::string_view text, bool foldAccents);
// True when PrepareXmlText with the same options would give the text back unchanged.
bool IsXmlReady(bool collapseSpaces, std::string_view text, bool foldAccents);
// The five escapes and a blank for each control character XML cannot hold, nothing else
// changed: for values placed into XML text without the generator (protocol blocks, attributes).
std::string EscapeXmlText(std::string_view text);
// The five named references and "&#x..;" hexadecimal references decoded in one pass; trimmed.
// A hexadecimal reference is one code point whatever its count of digits; one that Windows-1252
// lacks (or no character at all) gives its near character or '?'. A reference without a number
// (no digits, or one that is not hexadecimal) stays as written. Never raises.
std::string DecodeXmlEntities(std::string_view text);
// Hexadecimal text as a 32-bit integer; raises EConvertError "'<text>' is not a valid integer value".
int HexToInt(std::string_view hex);
// One byte per pair of hex digits (a single last digit counts as a pair); a bad pair raises as HexToInt.
// (Not the decoding of references: those are code points.)
std::string HexPairsToText(std::string_view hex);
// YYYY-MM-DDTHH:MM:SS, no fraction and no offset.
std::string FormatXmlDateTime(TDateTime value);
// "-04:00", "-03:00" or "-02:00" for the state at that moment; "90", "91" and "" count as DF;
// the empty text for an unknown abbreviation.
std::string UTCOffsetForUF(std::string_view uf, TDateTime value);
// True when the state kept daylight saving and the moment falls in one of the published seasons
// (2008-2009 to 2018-2019), from its start day at 00:00 to the first instant of its end day.
bool IsDaylightSavingTime(std::string_view uf, TDateTime value);
// The published start of the season beginning that year; for a year without one, the third
// Sunday of October.
TDateTime DaylightSavingStart(int year);
// Third Sunday of the month.
TDateTime ThirdSunday(int year, int month);
// The published end of the season ending that year; for a year without one, the third Sunday
// of February, a week later when that Sunday is the Sunday of Carnival.
TDateTime DaylightSavingEnd(int year);
// Carnival Tuesday: Easter Sunday minus 47 days.
TDateTime CarnivalDate(int year);
// Easter Sunday by Gauss's rule for 1900..2099.
TDateTime EasterDate(int year);

}  // namespace kivAuxiliar
