/*
 * String helpers for text held as single-byte Windows-1252. They filter and test digits, pad
 * numbers with zeros, cut substrings, strip tags, decode hex, fold accents, pull elements out of
 * XML and convert entities. Each function works on its own input and keeps no shared state.
 * Trimming, upper-casing and number formatting come from rtl, and the optional UTF-8 step of
 * ConvertXmlEntities uses text1252::FromUtf8.
 */
#include "foundation/Util.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "foundation/Rtl.h"
#include "foundation/Text1252.h"

namespace ZemoUtil {

std::string OnlyDigits(std::string_view text) {
  // Keys and numbers are mostly digits already; they are copied whole.
  if (IsAllDigits(text)) return std::string(text);
  // The buffer is sized to the input and filled from the front, then cut to the count kept;
  // "12-34" writes four digits and is resized to "1234".
  std::string out(text.size(), '\0');
  std::size_t n = 0;
  for (const char c : text)
    if (c >= '0' && c <= '9') out[n++] = c;
  out.resize(n);
  return out;
}

std::string KeepOnlyDigits(std::string_view text) { return OnlyDigits(text); }

std::string KeepOnlyLettersAndDigits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (IsAsciiLetterOrDigit(c)) out += c;
  return out;
}

bool IsAllDigits(std::string_view text) {
  // Eight at a time: every byte's high half must be 3, and adding 6 must keep it 3 (no carry
  // crosses into the next byte once every high half is 3).
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  constexpr std::uint64_t kThrees = 0x3030303030303030u;
  constexpr std::uint64_t kSixes = 0x0606060606060606u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    // For '9' (0x39) the high half is 3, and 0x39 + 6 = 0x3F still has high half 3. For ':' (0x3A)
    // the sum is 0x40, whose high half is 4, so the text is rejected.
    if ((word & kHigh) != kThrees || ((word + kSixes) & kHigh) != kThrees) return false;
  }
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // An empty text passes, since neither loop runs.
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

std::string IntToZeroPadded(std::int64_t value, int width) {
  if (width <= 0) return {};
  // The number is padded and then the last `width` characters are kept, so a longer value loses
  // its leading digits: 12345 at width 3 gives "345".
  const std::string padded = std::string(static_cast<std::size_t>(width), '0') + rtl::IntToStr(value);
  return padded.substr(padded.size() - static_cast<std::size_t>(width));
}

std::string ZeroFillLeft(std::string_view text, int width) { return PadLeftTo(rtl::Trim(text), width, '0'); }

std::string PadLeftTo(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  // A text longer than `width` keeps its first characters, the opposite end from IntToZeroPadded:
  // "12345" at width 3 gives "123".
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), fill) + std::string(text);
}

std::string Int64ToZeroFilled(std::int64_t value, int width) { return ZeroFillLeft(rtl::IntToStr(value), width); }

std::string SubstringBetween(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t s = text.find(start);
  // An empty `start` or `end`, or either one not found, gives an empty string. `end` is searched
  // only after `start`, so "a[b]c" with "[" and "]" gives "b".
  if (start.empty() || s == std::string_view::npos) return {};
  const std::size_t from = s + start.size();
  const std::size_t e = end.empty() ? std::string_view::npos : text.find(end, from);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(from, e - from));
}

std::string AdjustAddressNumber(bool adjust, std::string_view text) {
  std::string t = rtl::Trim(text);
  if (adjust && !t.empty() && IsAllDigits(t)) {
    // Only all-digit numbers of one or two digits are padded to three, as "7" to "007" and "42" to
    // "042". Anything else comes back trimmed but unchanged.
    if (t.size() == 1) return "00" + t;
    if (t.size() == 2) return "0" + t;
  }
  return t;
}

std::string RemoveString(std::string_view sub, std::string_view text) {
  return rtl::StringReplace(text, sub, "", true, false);
}

std::string StripMarkupTags(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const std::size_t close = text.find('>', open);
    // Everything after a '<' that has no closing '>' is dropped, so "a<b" gives "a".
    if (close == std::string_view::npos) break;  // an unclosed tag ends the scan
    i = close + 1;
  }
  return out;
}

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string HexTextToBinary(std::string_view text) {
  const std::string t = rtl::Trim(text);
  std::string out;
  // Pairs are read from the trimmed text, and an odd last character is ignored. A pair with a
  // non-hex character becomes a space, so "41zz4" gives "A ".
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) {
    const int hi = HexValue(t[i]);
    const int lo = HexValue(t[i + 1]);
    out += hi < 0 || lo < 0 ? ' ' : static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// The ranges are Windows-1252 bytes of accented Latin letters. Any byte outside them is returned
// as it came.
char BaseLetterOf(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 192 && c <= 196) return 'A';
  if (c == 199) return 'C';
  if (c >= 200 && c <= 203) return 'E';
  if (c >= 204 && c <= 207) return 'I';
  if (c == 209) return 'N';
  if (c >= 210 && c <= 214) return 'O';
  if (c >= 217 && c <= 220) return 'U';
  if (c >= 224 && c <= 228) return 'a';
  if (c == 231) return 'c';
  if (c >= 232 && c <= 235) return 'e';
  if (c >= 236 && c <= 239) return 'i';
  if (c == 241) return 'n';
  if (c >= 242 && c <= 246) return 'o';
  if (c >= 249 && c <= 252) return 'u';
  return ch;
}

std::string ReplaceAccentedChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(BaseLetterOf(ch));
    // Only backspace, LF, CR and printable ASCII are kept. A tab, or a high byte with no base
    // letter, becomes a space.
    const bool keep = c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126);
    out += keep ? static_cast<char>(c) : ' ';
  }
  return out;
}

std::string FromAnsiText(std::string_view text) { return std::string(text); }
std::string ToAnsiText(std::string_view text) { return std::string(text); }

std::string WithTrailingPathDelimiter(std::string_view path) {
  std::string p = rtl::Trim(path);
  // Only '/' counts as a delimiter, and an empty path stays empty.
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string ExtractElement(std::string_view xml, std::string_view tag, bool withTags) {
  const std::string upper = rtl::UpperCase(xml);
  const std::string t = rtl::UpperCase(tag);
  // Positions are found in the upper-cased copies but cut from `xml`, so the match ignores case
  // while the result keeps the original case.
  if (withTags) {
    auto cut = [&](std::size_t from, const std::string& close) {
      const std::size_t end = upper.find(close, from);
      if (end == std::string::npos) return std::string();
      return std::string(xml.substr(from, end + close.size() - from));
    };
    // The first "<TAG" is used, and it also matches a longer name that starts with TAG. The "NS2:"
    // form is tried only when there is no plain one, and its cut starts at the '<' before the
    // prefix.
    const std::size_t plain = upper.find("<" + t);
    if (plain != std::string::npos) return cut(plain, "</" + t + ">");
    const std::size_t prefixed = upper.find("NS2:" + t);
    if (prefixed != std::string::npos) {
      const std::size_t lt = upper.rfind('<', prefixed);
      if (lt != std::string::npos) return cut(lt, "</NS2:" + t + ">");
    }
    return {};
  }
  // This returns nullopt only when "/name" appears nowhere, which is the only case where the
  // caller moves on to the "NS2:" form. The content runs from the first '>' after "<name" to the
  // last '<' before the close: in "<a>x</a>", gt is 2 and lt is 4, which gives "x".
  auto content = [&](const std::string& name) -> std::optional<std::string> {
    const std::size_t close = upper.find("/" + name);
    if (close == std::string::npos) return std::nullopt;
    const std::size_t open = upper.find("<" + name);
    if (open == std::string::npos) return std::string();
    const std::size_t gt = upper.find('>', open);
    if (gt == std::string::npos) return std::string();
    const std::size_t lt = upper.rfind('<', close);
    if (lt == std::string::npos || lt < gt + 1) return std::string();
    return std::string(xml.substr(gt + 1, lt - gt - 1));
  };
  if (auto c = content(t)) return *c;
  if (auto c = content("NS2:" + t)) return *c;
  return {};
}

namespace {

struct Reference {
  std::string_view text;
  char character;
};

// The characters are the Windows-1252 bytes of the named accented letters.
constexpr Reference kReferences[] = {
    {"&amp;", '&'},      {"&lt;", '<'},       {"&gt;", '>'},       {"&quot;", '"'},
    {"&#39;", '\''},     {"&apos;", '\''},    {"&aacute;", '\xE1'}, {"&Aacute;", '\xC1'},
    {"&acirc;", '\xE2'}, {"&Acirc;", '\xC2'}, {"&atilde;", '\xE3'}, {"&Atilde;", '\xC3'},
    {"&agrave;", '\xE0'}, {"&Agrave;", '\xC0'}, {"&eacute;", '\xE9'}, {"&Eacute;", '\xC9'},
    {"&ecirc;", '\xEA'}, {"&Ecirc;", '\xCA'}, {"&iacute;", '\xED'}, {"&Iacute;", '\xCD'},
    {"&oacute;", '\xF3'}, {"&Oacute;", '\xD3'}, {"&otilde;", '\xF5'}, {"&Otilde;", '\xD5'},
    {"&ocirc;", '\xF4'}, {"&Ocirc;", '\xD4'}, {"&uacute;", '\xFA'}, {"&Uacute;", '\xDA'},
    {"&uuml;", '\xFC'},  {"&Uuml;", '\xDC'},  {"&ccedil;", '\xE7'}, {"&Ccedil;", '\xC7'},
};

}  // namespace

std::string ConvertXmlEntities(std::string_view text, bool decode, bool utf8) {
  std::string out;
  out.reserve(text.size());
  if (decode) {
    std::size_t i = 0;
    while (i < text.size()) {
      bool replaced = false;
      if (text[i] == '&') {
        // At an '&' each reference is tried in table order. An unknown one is copied a byte at a
        // time, and output is not scanned again, so "&amp;lt;" gives "&lt;".
        for (const Reference& r : kReferences) {
          if (text.substr(i, r.text.size()) == r.text) {
            out += r.character;
            i += r.text.size();
            replaced = true;
            break;
          }
        }
      }
      if (!replaced) out += text[i++];
    }
  } else {
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
      }
    }
  }
  if (!utf8) return out;
  // With `utf8` set, the result is then read as strict UTF-8 into Windows-1252, and malformed
  // input turns the whole result into an empty string.
  return text1252::FromUtf8(out).value_or(std::string());
}

}  // namespace ZemoUtil
