// Text and number primitives of the run-time layer, on Windows-1252 bytes and 1-based positions
// (position 0 means "not found"), independent of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// 1-based position of the first occurrence of `sub` in `s`, 0 when absent or `sub` is empty.
std::size_t Pos(std::string_view sub, std::string_view s);
// As Pos, searching from 1-based `offset` (values below 1 count as 1).
std::size_t PosEx(std::string_view sub, std::string_view s, std::size_t offset);
// Up to `count` characters from 1-based `index`; positions are clamped (index below 1 counts as
// 1, a cut beyond the end stops at the end, a negative count gives the empty text).
std::string Copy(std::string_view s, long long index, long long count);
// Strips characters up to and including the blank (controls and spaces) from the ends.
std::string Trim(std::string_view s);
// The part of `s` that Trim keeps, without copying it.
std::string_view TrimmedView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII case mapping.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Case mapping of Windows-1252 letters, accented ones included (é <-> É, ç <-> Ç).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
char AnsiUpperChar(char c);
// Case-insensitive comparison on Windows-1252 letters: <0, 0, >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Replaces the first (or every) occurrence of `from`, optionally ignoring case.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all = true, bool ignoreCase = false);
std::string StringOfChar(char c, long long count);

std::string IntToStr(long long value);
// Decimal integer text: optional leading blanks and sign, digits ("$"/"0x" hex accepted);
// raises EConvertError "'<s>' is not a valid integer value" otherwise or when out of range.
int StrToInt(std::string_view s);
std::int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int fallback);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, std::int64_t& value);

}  // namespace rtl
