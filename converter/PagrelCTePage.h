// Reduction of a saved CT-e consultation page to labelled values, and the operations that read
// values, lists, numbers and dates out of the reduced text. All text is Windows-1252; every
// search is case-sensitive and positions count from 1.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Currency.h"
#include "foundation/DateTime.h"
#include "foundation/StringList.h"

namespace ZemoPagrelCTe {

using TStringArray = std::vector<std::string>;

// The page as "<SECTION>" ... "</SECTION>" per header div, holding "<Label>raw cell</Label>" per
// data cell that has a column label; always ends with the last section's closing marker.
std::string ReducePage(std::string_view page);
// The same, counting into `work` the bytes the reduction reads and writes (also when it refuses
// the page), so that its cost can be checked without a clock.
std::string ReducePage(std::string_view page, std::size_t& work);
// Accents folded, then only the ASCII letters and digits kept, case unchanged.
std::string NormalizeLabel(std::string_view text);
// The 47 accented letters of the accent table replaced by their plain letters.
std::string RemoveAccentsForLabel(std::string_view text);

// The value of the first "<tag>" ... "</tag>" in the text; empty when absent.
std::string TagValue(std::string_view tag, std::string_view text);
// The (untrimmed) value of the first tag, in list order, whose value is not blank; else empty.
std::string FirstTagValue(std::initializer_list<std::string_view> tags, std::string_view text);
// Every value of "<tag>" ... "</tag>" in the text, in order.
TStringArray AllTagValues(std::string_view tag, std::string_view text);
// Appends the text between each opening marker and the next closing marker (empty when none
// follows): one entry per opening marker.
void CollectTagValues(std::string_view text, std::string_view opening, std::string_view closing,
                      TStringList& list);
// The text after the first opening marker at or after `start` up to the next closing marker;
// empty when either is missing.
std::string TextBetween(std::string_view text, std::string_view opening, std::string_view closing,
                        std::size_t start);
// The text after the first occurrence of the marker; the whole text when it is absent.
std::string TextAfter(std::string_view text, std::string_view marker);
// The trimmed text before the first "-"; with no "-": empty with the flag, else the text as is.
std::string PartBeforeDash(std::string_view text, bool emptyWhenNoDash);
// The trimmed text after the first "-"; with no "-": empty with the flag, else the text as is.
std::string PartAfterDash(std::string_view text, bool emptyWhenNoDash);

// The characters of the text that occur in `set`, in order.
std::string KeepChars(std::string_view text, std::string_view set);
// The digits of the text.
std::string PageDigits(std::string_view text);
// The digits and dashes of the text as an integer; 0 when there are none; raises EConvertError
// "'<kept>' is not a valid integer value" when they do not form one.
std::int32_t ParseInteger(std::string_view text);
// The digits and commas of the text as an exact decimal with "," as separator ("R$ 1.234,56" ->
// 1234.56), rounded to four places with ties to even; 0 when empty, not a number or beyond
// the Currency range.
Currency ParseDecimal(std::string_view text);
// The digits, "/", ":" and blanks of the text read as "dd/mm/yyyy" optionally followed by
// "hh:nn:ss"; 0 (the zero date) when blank or unreadable.
TDateTime ParseDateTime(std::string_view text);

}  // namespace ZemoPagrelCTe
