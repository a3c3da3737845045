// Windows-1252 text: the library keeps every text as single-byte Windows-1252 in a
// std::string; UTF-8 appears only at the edges (pages read, console written).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text1252 {

// The Unicode code point of one Windows-1252 byte (the five unassigned bytes map to themselves).
char32_t ToUnicode(unsigned char byte);
// The Windows-1252 byte of a code point; '?' or a near character when the code page lacks it.
unsigned char FromUnicode(char32_t codePoint);

// Windows-1252 text as UTF-8 (for the console and other UTF-8 consumers).
std::string ToUtf8(std::string_view cp1252);
// ToUtf8 made in the text's own buffer (a large document is not held twice).
void ToUtf8InPlace(std::string& text);
// Strict UTF-8 decoding into Windows-1252: nullopt when the text is not well-formed UTF-8
// (bad continuation, truncated sequence, overlong form, surrogate, value above U+10FFFF).
std::optional<std::string> FromUtf8(std::string_view utf8);
// Lax decoding of saved pages: two- and three-byte forms are taken as they come (overlong forms
// and surrogates are not rejected, the value is kept to 16 bits), a four-byte form is one
// character beyond U+FFFF; nullopt only when a sequence is broken or cut off.
std::optional<std::string> FromUtf8Lax(std::string_view utf8);
// FromUtf8Lax of the text from byte `from` on, made in the text's own buffer (the result is
// never longer); false, with the text emptied, where FromUtf8Lax gives nullopt.
bool FromUtf8LaxInPlace(std::string& text, std::size_t from = 0);

}  // namespace text1252
