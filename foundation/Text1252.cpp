#include "foundation/Text1252.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace text1252 {
namespace {

// 0x80-0x9F is the only range where Windows-1252 differs from Latin-1; the five holes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct NearChar {
  char32_t codePoint;
  unsigned char byte;
};

// A few letters with a plain near form in the code page; anything else becomes '?'.
constexpr NearChar kNear[] = {
    {0x0100, 'A'}, {0x0101, 'a'}, {0x0102, 'A'}, {0x0103, 'a'}, {0x0104, 'A'}, {0x0105, 'a'},
    {0x0106, 'C'}, {0x0107, 'c'}, {0x010C, 'C'}, {0x010D, 'c'}, {0x0112, 'E'}, {0x0113, 'e'},
    {0x0118, 'E'}, {0x0119, 'e'}, {0x011A, 'E'}, {0x011B, 'e'}, {0x012A, 'I'}, {0x012B, 'i'},
    {0x0141, 'L'}, {0x0142, 'l'}, {0x0143, 'N'}, {0x0144, 'n'}, {0x0147, 'N'}, {0x0148, 'n'},
    {0x014C, 'O'}, {0x014D, 'o'}, {0x0158, 'R'}, {0x0159, 'r'}, {0x015A, 'S'}, {0x015B, 's'},
    {0x0164, 'T'}, {0x0165, 't'}, {0x016A, 'U'}, {0x016B, 'u'}, {0x016E, 'U'}, {0x016F, 'u'},
    {0x0179, 'Z'}, {0x017A, 'z'}, {0x017B, 'Z'}, {0x017C, 'z'}, {0x00A0, 0xA0},
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The number of bytes below 0x80 at the start of the text, eight at a time where it can.
std::size_t AsciiRun(const char* text, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < size && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

unsigned char FromUnicode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  for (const NearChar& n : kNear) {
    if (n.codePoint == cp) return n.byte;
  }
  return '?';
}

std::string ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + cp1252.size() / 8);
  for (std::size_t i = 0; i < cp1252.size();) {
    const std::size_t run = AsciiRun(cp1252.data() + i, cp1252.size() - i);
    out.append(cp1252.data() + i, run);
    i += run;
    if (i < cp1252.size()) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(cp1252[i++])));
  }
  return out;
}

void ToUtf8InPlace(std::string& text) {
  // Each byte from 0x80 on takes two or three bytes in UTF-8.
  const std::size_t n = text.size();
  std::size_t grow = 0;
  for (std::size_t i = AsciiRun(text.data(), n); i < n; ++i) {
    const char32_t cp = ToUnicode(static_cast<unsigned char>(text[i]));
    grow += cp < 0x80 ? 0 : cp < 0x800 ? 1 : 2;
  }
  if (grow == 0) return;
  // Filled from the back, so that no byte is overwritten before it is read.
  text.resize(n + grow);
  char* const p = text.data();
  std::size_t w = n + grow;
  for (std::size_t r = n; r > 0 && w > r;) {
    const char32_t cp = ToUnicode(static_cast<unsigned char>(p[--r]));
    if (cp < 0x80) {
      p[--w] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      p[--w] = static_cast<char>(0x80 | (cp & 0x3F));
      p[--w] = static_cast<char>(0xC0 | (cp >> 6));
    } else {
      p[--w] = static_cast<char>(0x80 | (cp & 0x3F));
      p[--w] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      p[--w] = static_cast<char>(0xE0 | (cp >> 12));
    }
  }
}

std::optional<std::string> FromUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    if (in.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if (!IsContinuation(c)) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out += static_cast<char>(FromUnicode(cp));
    i += extra + 1;
  }
  return out;
}

std::optional<std::string> FromUtf8Lax(std::string_view in) {
  std::string out(in);
  if (!FromUtf8LaxInPlace(out)) return std::nullopt;
  return out;
}

bool FromUtf8LaxInPlace(std::string& text, std::size_t from) {
  // Every character read takes at least one byte and writes one, so the writing position never
  // passes the reading one and the text is decoded in its own buffer.
  char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t w = 0;
  std::size_t i = std::min(from, n);
  while (i < n) {
    // Pages are mostly ASCII: runs of it are moved whole.
    const std::size_t run = AsciiRun(p + i, n - i);
    if (run > 0) {
      if (w != i) std::memmove(p + w, p + i, run);
      w += run;
      i += run;
      continue;
    }
    const auto b = static_cast<unsigned char>(p[i]);
    // Lead bytes are read by their 0x20 and 0x10 bits only; a stray continuation byte used as a
    // lead is tolerated as saved pages have always been read that way.
    int extra = (b & 0x20) ? 2 : 1;
    char32_t cp = (b & 0x20) ? (b & 0x0F) : (b & 0x1F);
    if ((b & 0xF0) == 0xF0) extra = 3, cp = b & 0x07;
    if (n - i <= static_cast<std::size_t>(extra)) {
      text.clear();
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(p[i + k]);
      if (!IsContinuation(c)) {
        text.clear();
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (extra < 3) cp &= 0xFFFF;
    p[w++] = static_cast<char>(FromUnicode(cp));
    i += extra + 1;
  }
  text.resize(w);
  return true;
}

}  // namespace text1252
