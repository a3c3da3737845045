// General text and path helpers shared by every subsystem. Positions are 1-based and character
// classes are ASCII; all functions are pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ZemoUtil {

// The characters 0 to 9 of the text, in order.
std::string OnlyDigits(std::string_view text);
// Same as OnlyDigits (kept under both names, as callers use both).
std::string KeepOnlyDigits(std::string_view text);
// The ASCII letters and digits of the text.
std::string KeepOnlyLettersAndDigits(std::string_view text);
// True when every character is a digit (true for the empty text).
bool IsAllDigits(std::string_view text);
bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);
bool IsAsciiLetterOrDigit(char c);
// The last `width` characters of `width` zeros followed by the number (7, 3 -> "007"; 1234, 3 -> "234").
std::string IntToZeroPadded(std::int64_t value, int width);
// The text trimmed, then padded in front with "0" to `width` (a longer text keeps its first `width`).
std::string ZeroFillLeft(std::string_view text, int width);
// `fill` in front up to `width`; a longer text is cut to its first `width` characters.
std::string PadLeftTo(std::string_view text, int width, char fill);
// ZeroFillLeft of the number's decimal text.
std::string Int64ToZeroFilled(std::int64_t value, int width);
// A copy of the chosen value.
template <class T>
T VariantIfThen(bool condition, const T& ifTrue, const T& ifFalse) {
  return condition ? ifTrue : ifFalse;
}
// The text after the first `start` up to the next `end`; empty when either is missing.
std::string SubstringBetween(std::string_view text, std::string_view start, std::string_view end);
// The text trimmed; with `adjust`, an all-digit text of 1 digit gets "00" in front, of 2 digits "0".
std::string AdjustAddressNumber(bool adjust, std::string_view text);
// The text with every occurrence of `sub` removed.
std::string RemoveString(std::string_view sub, std::string_view text);
// The text with every part from a "<" to the next ">" removed (an unclosed "<" drops the rest).
std::string StripMarkupTags(std::string_view text);
// One character per pair of hex digits of the trimmed text; a bad pair gives a blank, a last
// single digit is ignored.
std::string HexTextToBinary(std::string_view text);
// Accent-folded text for messages: each character to its base letter, anything outside
// 8, 10, 13 and 32..126 to a blank.
std::string ReplaceAccentedChars(std::string_view text);
// The base letter of a Windows-1252 accented letter; other characters unchanged.
char BaseLetterOf(char c);
// Conversion points of the single-byte build: the text unchanged.
std::string FromAnsiText(std::string_view text);
std::string ToAnsiText(std::string_view text);
// The trimmed path ending in "/" (the empty text stays empty).
std::string WithTrailingPathDelimiter(std::string_view path);
// One element of an XML reply by tag (case-insensitive, with the "NS2:" prefixed form as a
// fallback): the whole element with `withTags`, else its content; empty when absent.
std::string ExtractElement(std::string_view xml, std::string_view tag, bool withTags);
// Decodes (`decode`) or encodes character references; then, with `utf8`, decodes the text from
// UTF-8 into Windows-1252 (a text that is not well-formed UTF-8 gives the empty text).
std::string ConvertXmlEntities(std::string_view text, bool decode, bool utf8);

}  // namespace ZemoUtil
