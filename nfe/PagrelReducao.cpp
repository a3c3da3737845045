// Reduction of a saved NF-e consultation page to the separated page text, and the text
// operations the section and item readers find their values with.
//
// Every operation here is one forward pass (or a fixed number of them) over its input, so a
// huge or broken page costs time in proportion to its size and can never make a reader loop.
#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "foundation/Exceptions.h"
#include "foundation/HtmlText.h"
#include "foundation/LargeBuffer.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "nfe/Pagrel.h"

namespace ZemoPagrel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// What a page shows as a blank: a blank, a tab, a line break or a no-break space. A table: the
// reduction asks it of nearly every byte of the page.
constexpr std::array<bool, 256> kPageBlanks = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) table[c] = true;
  table[0xA0] = true;
  return table;
}();
constexpr bool IsPageBlank(char c) { return kPageBlanks[static_cast<unsigned char>(c)]; }

// Appends the entry with every run of page blanks made one blank, trimmed: a value reads the
// same however the page indents it or spaces its words.
void AppendNormalizedEntry(std::string& out, std::string_view entry) {
  // Most entries are words apart by single blanks already, and are appended as they stand.
  bool plain = entry.empty() || (entry.front() != ' ' && entry.back() != ' ');
  for (std::size_t i = 0; plain && i < entry.size(); ++i) {
    const char c = entry[i];
    if (c == ' ') plain = entry[i - 1] != ' ';
    else plain = static_cast<unsigned char>(c) > ' ' && !IsPageBlank(c);
  }
  if (plain) {
    out.append(entry);
    return;
  }
  bool wrote = false;
  bool pendingBlank = false;
  for (const char c : entry) {
    if (IsPageBlank(c) || IsBlankOrControl(c)) {
      pendingBlank = wrote;
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
    wrote = true;
  }
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// True when `name` (already upper case) stands at `at` ignoring ASCII case.
bool UpperAt(std::string_view text, std::size_t at, std::string_view name) {
  if (at > text.size() || name.size() > text.size() - at) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (AsciiUpper(text[at + k]) != name[k]) return false;
  return true;
}

// True when `name` (already upper case) stands at `at` ignoring ASCII case and is followed by a
// character that ends a tag name.
bool TagNameAt(std::string_view text, std::size_t at, std::string_view name) {
  if (!UpperAt(text, at, name)) return false;
  if (at + name.size() == text.size()) return true;
  const char next = text[at + name.size()];
  return next == '>' || next == '/' || IsBlankOrControl(next);
}

// Index after the element that opens at `open` ("<" + name): past the ">" of its closing tag,
// or the end of the text when it is never closed.
std::size_t EndOfElement(std::string_view text, std::size_t open, std::string_view closingUpper) {
  const std::size_t closing = FindIgnoringAsciiCase(text, closingUpper, open + 1);
  if (closing == npos) return text.size();
  const std::size_t gt = text.find('>', closing);
  return gt == npos ? text.size() : gt + 1;
}

// ---- Number and date reading -------------------------------------------------------------------

// Sign, whole digits and decimal digits of a number text with `separator` as decimal mark,
// blanks allowed around it; false when it is not a number.
struct NumberParts {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

bool SplitNumber(std::string_view text, char separator, NumberParts& parts) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsBlankOrControl(text[i])) ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) parts.negative = text[i++] == '-';
  const std::size_t wholeStart = i;
  while (i < n && ZemoUtil::IsAsciiDigit(text[i])) ++i;
  parts.whole = text.substr(wholeStart, i - wholeStart);
  if (i < n && text[i] == separator) {
    const std::size_t fractionStart = ++i;
    while (i < n && ZemoUtil::IsAsciiDigit(text[i])) ++i;
    parts.fraction = text.substr(fractionStart, i - fractionStart);
  }
  while (i < n && IsBlankOrControl(text[i])) ++i;
  return i == n && !(parts.whole.empty() && parts.fraction.empty());
}

double DoubleOf(const NumberParts& parts) {
  std::string plain(parts.whole.empty() ? "0" : parts.whole);
  if (!parts.fraction.empty()) {
    plain += '.';
    plain += parts.fraction;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size()) return 0;
  return parts.negative ? -value : value;
}

std::string WithoutDots(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '.') out += c;
  return out;
}

// A sink of the reduction's stages: characters appended to a text.
struct AppendTo {
  std::string& out;
  void operator()(char c) const { out += c; }
  void operator()(std::string_view text) const { out.append(text); }
};

// CR LF before every opening tag whose name is in the list, fed one character at a time: the
// name of a tag is collected up to the blank or ">" that ends it and written back whole. What
// it writes goes to the sink as it comes; a tag still open at the end is dropped.
template <class Sink>
class TagBreaker {
 public:
  TagBreaker(std::span<const std::string_view> names, Sink& sink) : names_(names), sink_(sink) {}

  void Feed(char c) {
    if (!inTag_) {
      if (c == '<') inTag_ = true;
      else sink_(c);
      return;
    }
    if (c == ' ' || c == '>') {
      inTag_ = false;
      for (const std::string_view candidate : names_) {
        // The first letters tell nearly every name apart before a whole comparison.
        if (candidate.size() == name_.size() && (name_.empty() || candidate[0] == name_[0]) && name_ == candidate) {
          sink_(std::string_view("\r\n"));
          break;
        }
      }
      sink_('<');
      sink_(std::string_view(name_));
      name_.clear();
      sink_(c);  // the character that ended the name, written as text
      return;
    }
    name_ += c;
  }

  // Feeds a run of characters all at once. Outside a tag's name they go to the sink as they are
  // (the run holds no "<"); inside one they extend the name (the run holds no "<", ">" or blank).
  void FeedRun(std::string_view run) {
    if (inTag_) name_.append(run);
    else sink_(run);
  }
  bool InTagName() const { return inTag_; }

 private:
  std::span<const std::string_view> names_;
  Sink& sink_;
  std::string name_;
  bool inTag_ = false;
};

// Calls `part` with the pieces of the text outside its script and style elements, in order (an
// unclosed one runs to the end).
template <class Part>
void ForEachPartOutsideScriptAndStyle(std::string_view text, Part part) {
  std::size_t copied = 0;
  std::size_t at = text.find('<');
  while (at != npos) {
    std::size_t skipTo = npos;
    if (TagNameAt(text, at + 1, "SCRIPT")) skipTo = EndOfElement(text, at, "</SCRIPT");
    else if (TagNameAt(text, at + 1, "STYLE")) skipTo = EndOfElement(text, at, "</STYLE");
    if (skipTo == npos) {
      at = text.find('<', at + 1);
      continue;
    }
    part(text.substr(copied, at - copied));
    copied = skipTo;
    at = skipTo < text.size() ? text.find('<', skipTo) : npos;
  }
  part(text.substr(copied < text.size() ? copied : text.size()));
}

struct AsciiFold {
  char operator()(char c) const { return AsciiUpper(c); }
  // Bytes outside ASCII are no letters to this mapping: it leaves them alone.
  static bool Invariant(char c) { return !ZemoUtil::IsAsciiLetter(c); }
};

struct AnsiFold {
  char operator()(char c) const { return rtl::AnsiUpperChar(c); }
  static bool Invariant(char c) { return static_cast<unsigned char>(c) < 0x80 && !ZemoUtil::IsAsciiLetter(c); }
};

// How often a character that no case mapping changes stands in page text, roughly: the scan
// anchors on the rarest one of the needle.
int Commonness(char c) {
  if (c == ' ' || c == '|' || c == '&') return 2;
  return static_cast<unsigned char>(c) < 0x80 ? 1 : 0;
}

// First index at or after `from` where `needle` stands with both sides mapped through `fold`
// (a case mapping). The readers search every label in whole sections, so the scan jumps with
// memchr to a character of the needle that the mapping leaves alone (an accented letter, a
// digit, a blank) and compares around it; a needle of letters only is scanned for its first
// letter in both cases.
template <class Fold>
std::size_t FindFolded(std::string_view text, std::string_view needle, std::size_t from, Fold fold) {
  if (needle.empty() || needle.size() > text.size() || from > text.size() - needle.size()) return npos;
  const auto matchesAt = [&](std::size_t at) {
    for (std::size_t k = 0; k < needle.size(); ++k)
      if (fold(text[at + k]) != fold(needle[k])) return false;
    return true;
  };
  std::size_t anchor = npos;
  for (std::size_t k = 0; k < needle.size(); ++k)
    if (Fold::Invariant(needle[k]) && (anchor == npos || Commonness(needle[k]) < Commonness(needle[anchor]))) anchor = k;
  const std::size_t last = text.size() - needle.size();
  // A blank stands every few characters; an ASCII first letter, looked for in both cases, is
  // rarer.
  const char first = needle[0];
  if ((anchor == npos || Commonness(needle[anchor]) > 1) && ZemoUtil::IsAsciiLetter(first)) {
    const char lower = static_cast<char>(first | 0x20);
    const char upper = static_cast<char>(first & ~0x20);
    std::size_t nextLower = text.find(lower, from);
    std::size_t nextUpper = text.find(upper, from);
    for (;;) {
      const std::size_t at = std::min(nextLower, nextUpper);
      if (at == npos || at > last) return npos;
      if (matchesAt(at)) return at;
      if (at == nextLower) nextLower = text.find(lower, at + 1);
      else nextUpper = text.find(upper, at + 1);
    }
  }
  if (anchor != npos) {
    for (std::size_t at = text.find(needle[anchor], from + anchor); at != npos && at - anchor <= last;
         at = text.find(needle[anchor], at + 1)) {
      if (matchesAt(at - anchor)) return at - anchor;
    }
    return npos;
  }
  const char folded = fold(first);
  for (std::size_t at = from; at <= last; ++at)
    if (fold(text[at]) == folded && matchesAt(at)) return at;
  return npos;
}

constexpr std::array<std::string_view, 10> kBlockTags = {"td", "tr", "li", "h1", "ul", "div", "p", "table",
                                                       "tbody", "fieldset"};

std::string BreakBefore(std::string_view text, std::span<const std::string_view> names) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendTo sink{out};
  TagBreaker<AppendTo> breaker(names, sink);
  for (const char c : text) breaker.Feed(c);
  return out;
}

// The page's body: from after the first ">" at or after the end of "<BODY " (position 6
// without one) to the last "</BODY" after that, as 1-based positions count it.
std::string_view BodyOf(std::string_view page) {
  const std::size_t bodyTag = FindIgnoringAsciiCase(page, "<BODY ");
  std::size_t start = bodyTag == npos ? 6 : bodyTag + 1 + 6;
  const std::size_t gt = start - 1 < page.size() ? page.find('>', start - 1) : npos;
  start = gt == npos ? 1 : gt + 2;
  std::size_t end = start;
  for (std::size_t i = page.size() >= 6 ? page.size() - 6 : 0; page.size() >= 6 && i >= start; --i) {
    if (UpperAt(page, i, "</BODY")) {
      end = i + 1;
      break;
    }
  }
  return end > start ? page.substr(start - 1, end - start) : std::string_view();
}

// Characters that no stage of the reduction treats apart: not a tag's "<" or ">", not a blank.
constexpr std::array<bool, 256> kPlainRunChar = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    table[static_cast<std::size_t>(b)] = c != '<' && c != '>' && !IsPageBlank(c);
  }
  return table;
}();

// Where a run of text outside a tag's name may have to stop: a tag, or a blank.
constexpr std::array<bool, 256> kStopsPlainText = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = b == '<' || IsPageBlank(static_cast<char>(b));
  return table;
}();

// The body's text as ExtractBodyText makes it, fed to the breaker one character at a time:
// script and style elements left out, page blanks made blanks and runs of them one blank. A line
// break reads as a blank, as the page shows it: a value split over lines ("3550308", "-", "São
// Paulo") keeps its words apart, and a tag's name ends at a line break as at a blank.
template <class Sink>
void FeedBodyText(std::string_view body, TagBreaker<Sink>& breaker) {
  char previous = 0;
  ForEachPartOutsideScriptAndStyle(body, [&](std::string_view part) {
    for (std::size_t i = 0; i < part.size();) {
      // Most of a page is runs of characters that pass every stage unchanged: outside a tag's
      // name anything but "<" and a blank that is not a single " "; inside one anything but
      // "<", ">" and blanks.
      std::size_t end = i;
      if (IsPageBlank(part[i])) {
        // A run of blanks reads as one blank, or as none after a blank.
        while (end < part.size() && IsPageBlank(part[end])) ++end;
        if (previous != ' ') {
          breaker.Feed(' ');
          previous = ' ';
        }
        i = end;
        continue;
      }
      if (!breaker.InTagName()) {
        for (; end < part.size(); ++end) {
          const char c = part[end];
          if (!kStopsPlainText[static_cast<unsigned char>(c)]) continue;
          if (c == ' ' && part[end - 1] != ' ') continue;  // a single blank between words
          break;
        }
      } else {
        while (end < part.size() && kPlainRunChar[static_cast<unsigned char>(part[end])]) ++end;
      }
      if (end > i) {
        breaker.FeedRun(part.substr(i, end - i));
        previous = part[end - 1];
        i = end;
        continue;
      }
      char c = part[i++];
      if (IsPageBlank(c)) c = ' ';
      if (c == ' ' && previous == ' ') continue;
      breaker.Feed(c);
      previous = c;
    }
  });
}

// The separated page text made from the body text as it comes: markup removed as
// StripMarkupTags removes it (from a "<" to the next ">", an unclosed one to the end), the
// rest cut into lines at CR and LF, and each kept line appended as an entry.
class EntryCollector {
 public:
  explicit EntryCollector(std::string& out) : out_(out) {}

  void operator()(char c) {
    if (inTag_) {
      inTag_ = c != '>';
      return;
    }
    if (c == '<') inTag_ = true;
    else if (c == '\r' || c == '\n') EndLine();
    else line_ += c;
  }
  void operator()(std::string_view text) {
    // As character by character, a piece at a time: markup skipped to its ">", line text
    // appended up to the next "<" or line break.
    std::size_t i = 0;
    while (i < text.size()) {
      if (inTag_) {
        const std::size_t gt = text.find('>', i);
        if (gt == npos) return;
        inTag_ = false;
        i = gt + 1;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && text[end] != '<' && text[end] != '\r' && text[end] != '\n') ++end;
      line_.append(text.substr(i, end - i));
      if (end == text.size()) return;
      (*this)(text[end]);
      i = end + 1;
    }
  }
  // Ends the last line.
  void Finish() { EndLine(); }

 private:
  void EndLine() {
    std::string_view line = line_;
    while (!line.empty() && IsBlankOrControl(line.front())) line.remove_prefix(1);
    std::string_view trimmed = line;
    while (!trimmed.empty() && IsBlankOrControl(trimmed.back())) trimmed.remove_suffix(1);
    if (!trimmed.empty() && trimmed != "&nbsp;") {
      // Script and style elements are gone already, so every remaining line is page text and is
      // kept even when it holds braces or words such as "documento". A no-break space, written
      // or as a reference, is a blank like any other.
      if (trimmed.find('&') == npos) AppendNormalizedEntry(out_, trimmed);
      else AppendNormalizedEntry(out_, htmltext::DecodeReferences(trimmed));
      out_ += kEntrySeparator;
    }
    line_.clear();
  }

  std::string& out_;
  std::string line_;
  bool inTag_ = false;
};

}  // namespace

// ---- Reduction ---------------------------------------------------------------------------------

std::string ReduceNFePage(std::string_view page) {
  std::size_t work = 0;
  return ReduceNFePage(page, work);
}

std::string ReduceNFePage(std::string_view page, std::size_t& work) {
  // The stages (body text, markup removal, lines, entries) run in one pass over the body, each
  // handing its characters to the next, so that no stage holds a whole copy of the page.
  const std::string_view body = BodyOf(page);
  std::string reduced;
  EntryCollector entries(reduced);
  TagBreaker<EntryCollector> breaker(kBlockTags, entries);
  FeedBodyText(body, breaker);
  entries.Finish();
  // The result is a string list's text: ended by CR LF. The entries hold no line break nor NUL
  // (blanks and control characters became single blanks), so that is all the list would do.
  if (!reduced.empty()) reduced += "\r\n";
  // The search for the body reads the page; the one pass reads the body and writes the result.
  work = page.size() + body.size() + reduced.size();
  return reduced;
}

std::string ExtractBodyText(std::string_view page) {
  const std::string_view body = BodyOf(page);
  std::string out;
  rtl::ReserveLarge(out, body.size() + body.size() / 8);
  AppendTo sink{out};
  TagBreaker<AppendTo> breaker(kBlockTags, sink);
  FeedBodyText(body, breaker);
  return out;
}

std::string RemoveScriptAndStyle(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachPartOutsideScriptAndStyle(text, [&](std::string_view part) { out.append(part); });
  return out;
}

std::string RemoveLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string CollapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string BreakBeforeTags(std::string_view text, std::initializer_list<std::string_view> names) {
  return BreakBefore(text, std::span<const std::string_view>(names.begin(), names.size()));
}

std::string BreakBeforeBlockTags(std::string_view text) { return BreakBefore(text, kBlockTags); }

std::string MultiReplace(std::string_view text, const std::vector<std::string>& searches,
                         const std::vector<std::string>& replacements) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (std::size_t k = 0; k < searches.size(); ++k) {
      const std::string& search = searches[k];
      if (search.empty() || search[0] != text[i] || text.compare(i, search.size(), search) != 0) continue;
      if (k < replacements.size()) out += replacements[k];
      i += search.size();
      replaced = true;
      break;
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// ---- Searches ----------------------------------------------------------------------------------

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from) {
  return FindFolded(text, needle, from, AsciiFold{});
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
  return FindFolded(text, needle, from, AnsiFold{});
}

std::string_view FromTitle(std::string_view text, std::string_view title) {
  const std::size_t at = FindIgnoringCase(text, title);
  return at == npos ? std::string_view() : text.substr(at);
}

int IntegerOr(std::string_view text, int fallback) { return rtl::StrToIntDef(text, fallback); }

// ---- Text operations ---------------------------------------------------------------------------

void SplitAtSection(std::string_view title, std::string_view text, std::string& rest, std::string& before) {
  const std::string trimmed = rtl::Trim(title);
  const std::size_t at = FindIgnoringCase(text, trimmed);
  if (at == npos) {
    before.clear();
    return;
  }
  // `text` may view `rest`, so both results are made before either is stored.
  std::string newBefore(text.substr(0, at));
  std::string newRest(text.substr(at));
  rest = std::move(newRest);
  before = std::move(newBefore);
}

std::string LabelValue(std::string_view text, std::string_view label, int width) {
  const std::string_view trimmed = rtl::TrimmedView(label);
  const std::size_t at = FindIgnoringAsciiCase(text, trimmed);
  if (at == npos) return {};
  std::size_t start = at + trimmed.size();
  if (width > 0) {
    // A fixed-width value (a code) starts at the value, after any blanks the page puts between
    // the label and it.
    while (start < text.size() && (IsPageBlank(text[start]) || IsBlankOrControl(text[start]))) ++start;
    return rtl::Trim(text.substr(start, static_cast<std::size_t>(width)));
  }
  const std::size_t end = text.find(kEntrySeparator, start);
  if (end == npos) return {};
  return rtl::Trim(text.substr(start, end - start));
}

std::string FirstLabelValue(std::string_view text, std::initializer_list<std::string_view> labels, int width) {
  for (const std::string_view label : labels) {
    std::string value = LabelValue(text, label, width);
    if (!value.empty()) return value;
  }
  return {};
}

double ParsePageNumber(std::string_view text, bool dotIsDecimal) {
  if (dotIsDecimal) return ParseCommaDecimal(rtl::StringReplace(text, ".", ","));
  return ParseCommaDecimal(WithoutDots(text));
}

double ParseCommaDecimal(std::string_view text) {
  NumberParts parts;
  return SplitNumber(text, ',', parts) ? DoubleOf(parts) : 0;
}

Currency ParsePageAmount(std::string_view text) { return ParseCommaAmount(WithoutDots(text)); }

Currency ParseCommaAmount(std::string_view text) {
  // Trimmed first: the amount reader takes only blanks and tabs around the number, the page
  // text may hold any control character there.
  return Currency::TryParse(rtl::Trim(text), ',', Currency::Rounding::HalfEven).value_or(Currency());
}

TDateTime ParsePageDateTime(std::string_view text) {
  TDateTime value = 0;
  return TryParsePageDateTime(text, value) ? value : 0;
}

bool TryParsePageDateTime(std::string_view text, TDateTime& value) {
  value = 0;
  std::string trimmed = rtl::Trim(text);
  if (trimmed.empty()) return true;
  // Pages of layout 3.10 show the time with its UTC offset ("09:40:00-03:00"); the document
  // keeps the local time shown, so the offset is read and left aside.
  const std::size_t sign = trimmed.find_last_of("+-");
  if (sign != npos && trimmed.find(':') < sign) {
    const std::string_view offset = std::string_view(trimmed).substr(sign + 1);
    const bool isOffset = (offset.size() == 5 && offset[2] == ':' && ZemoUtil::IsAsciiDigit(offset[0]) &&
                           ZemoUtil::IsAsciiDigit(offset[1]) && ZemoUtil::IsAsciiDigit(offset[3]) &&
                           ZemoUtil::IsAsciiDigit(offset[4]));
    if (isOffset) trimmed = rtl::TrimRight(trimmed.substr(0, sign));
  }
  return rtl::TryParseDateTimeDMY(trimmed, value);
}

TDateTime ReadPageDate(std::string_view text, std::string_view field) {
  TDateTime value = 0;
  if (TryParsePageDateTime(text, value)) return value;
  // A wrong or zero date would be written as if the page showed it.
  const std::string shown = rtl::Trim(text);
  throw Exception("A data \"" + (shown.size() > 60 ? shown.substr(0, 60) + "..." : shown) + "\" do campo \"" +
                  std::string(field) + "\" da página não pôde ser lida.");
}

std::string TextAfterFirst(std::string_view text, std::string_view marker) {
  const std::size_t at = marker.empty() ? npos : text.find(marker);
  return std::string(at == npos ? text : text.substr(at + marker.size()));
}

std::string TextAfterNth(std::string_view text, std::string_view marker, int n) {
  for (int k = 0; k < n && !marker.empty(); ++k) {
    const std::size_t at = text.find(marker);
    if (at == npos) break;
    text.remove_prefix(at + marker.size());
  }
  return std::string(text);
}

void SplitIntoList(std::string_view text, std::string_view delimiter, TStringList& list) {
  if (delimiter.empty() || text.empty()) return;
  std::string collected;
  std::size_t i = 0;
  for (;;) {
    const std::size_t left = text.size() - i;
    if (left <= delimiter.size()) {
      const std::string_view tail = text.substr(i);
      if (tail == delimiter) {
        list.Add(std::move(collected));
        list.Add(std::string());
      } else {
        list.Add(collected + std::string(tail));
      }
      return;
    }
    if (text.compare(i, delimiter.size(), delimiter) == 0) {
      list.Add(std::move(collected));
      collected.clear();
      i += delimiter.size();
    } else {
      collected += text[i++];
    }
  }
}

std::string SplitPart(std::string_view text, std::string_view delimiter, bool last, int index) {
  TStringList parts;
  SplitIntoList(text, delimiter, parts);
  if (parts.Count() == 0) return {};
  if (last) return parts[parts.Count() - 1];
  return index >= 0 && index < parts.Count() ? parts[index] : std::string();
}

std::string DropTail(std::string_view text, int n) {
  if (n < 1) return std::string(text);
  return rtl::Copy(text, 1, static_cast<long long>(text.size()) - n - 1);
}

StreetAndNumber SplitStreetAndNumber(std::string_view address) {
  StreetAndNumber result;
  const std::size_t comma = address.rfind(',');
  const std::string_view number = comma == npos ? std::string_view() : address.substr(comma + 1);
  if (comma == npos || rtl::Trim(number).empty()) {
    result.street = std::string(address);
    return result;
  }
  result.street = std::string(address.substr(0, comma));
  result.number = std::string(number);
  result.hasNumber = true;
  return result;
}

}  // namespace ZemoPagrel
