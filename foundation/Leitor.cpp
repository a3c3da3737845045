#include "foundation/Leitor.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace kivLeitor {
namespace {

constexpr std::size_t npos = std::string_view::npos;

constexpr char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The first `pattern` in `text` from `from` on; with TTagCase::Any, ASCII letters match in either
// case. Every pattern here is a tag and starts with "<", which has no case, so the search jumps
// from one "<" to the next and compares no copy of the text.
std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from, TTagCase tagCase) {
  if (tagCase == TTagCase::Exact) return text.find(pattern, from);
  if (pattern.empty() || from > text.size() || pattern.size() > text.size() - from) return npos;
  const std::size_t last = text.size() - pattern.size();
  for (std::size_t at = text.find(pattern[0], from); at != npos && at <= last; at = text.find(pattern[0], at + 1)) {
    std::size_t i = 1;
    while (i < pattern.size() && FoldCase(text[at + i]) == FoldCase(pattern[i])) ++i;
    if (i == pattern.size()) return at;
  }
  return npos;
}

// The end tag of the first element named `tag` in `text` from `from` on: its closing tag
// "</tag>", or the prefixed form "</tag:" when the caller passed a namespace prefix; npos when
// there is neither.
std::size_t FindEndTag(std::string_view text, std::string_view tag, std::size_t from, TTagCase tagCase) {
  const std::string plain = "</" + std::string(tag) + ">";
  if (const std::size_t p = Find(text, plain, from, tagCase); p != npos) return p;
  return Find(text, "</" + std::string(tag) + ":", from, tagCase);
}

// A part of a date or time: digits only. Anything else (a blank, a sign, a part cut short by a
// short text) is the platform's integer-conversion error, never a guess.
int DatePart(std::string_view raw, long long index, long long count) {
  const std::string part = rtl::Copy(raw, index, count);
  if (part.empty() || !ZemoUtil::IsAllDigits(part)) rtl::RaiseInvalidInteger(part);
  return rtl::StrToInt(part);
}

TDateTime DateFrom(std::string_view raw, int yearAt, int monthAt, int dayAt) {
  return rtl::EncodeDate(DatePart(raw, yearAt, 4), DatePart(raw, monthAt, 2), DatePart(raw, dayAt, 2));
}

TDateTime TimeFrom(std::string_view raw, int hourAt, int minuteAt, int secondAt) {
  return rtl::EncodeTime(DatePart(raw, hourAt, 2), DatePart(raw, minuteAt, 2), DatePart(raw, secondAt, 2), 0);
}

// A date before the zero date counts its days backwards but its time forwards, so the time is
// subtracted there to keep the moment the parts name.
TDateTime Combine(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

// A decimal of six or ten places, which Currency's four would cut: read as the floating-point
// value the models keep for them (the writer takes it back at 15 significant digits, so what was
// written reads back unchanged). The form is the one the layouts write, "." as separator and
// nothing else; any other text is 0.
double LongDecimal(std::string_view raw) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string_view text = raw;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t digits = 0;
  bool separator = false;
  for (char c : text) {
    if (isDigit(c)) {
      ++digits;
    } else if (c == '.' && !separator) {
      separator = true;
    } else {
      return 0;
    }
  }
  if (digits == 0) return 0;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return negative ? -value : value;
}

bool IsDateOrTimeKind(int kind) {
  switch (kind) {
    case kivGerador::fkDate:
    case kivGerador::fkDateTime:
    case kivGerador::fkTime:
    case kivGerador::fkDateCompact:
    case kivGerador::fkTimeCompact:
    case kivGerador::fkDateDMY:
      return true;
    default:
      return false;
  }
}

// Every reader starts from the same empty text.
const std::shared_ptr<const std::string>& EmptyText() {
  static const auto empty = std::make_shared<const std::string>();
  return empty;
}

}  // namespace

TLeitorText::TLeitorText() : text_(EmptyText()) {}
TLeitorText::TLeitorText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
TLeitorText::TLeitorText(const char* text) : TLeitorText(std::string(text)) {}

TLeitorText& TLeitorText::operator=(std::string text) {
  text_ = std::make_shared<const std::string>(std::move(text));
  return *this;
}

TLeitorText& TLeitorText::operator=(const char* text) { return *this = std::string(text); }

std::ostream& operator<<(std::ostream& out, const TLeitorText& text) { return out << *text.text_; }

TLeitor::TLeitor() {
  for (int i = 0; i < kLevels; ++i) groupStack_.Add("");
}

TLeitor::TLeitor(TTagCase tagCase) : TLeitor() { tagCase_ = tagCase; }

const TStringList& TLeitor::GroupStack() const {
  if (stackText_ != synced_) {
    groupStack_[0] = synced_ ? *synced_ : std::string();
    stackText_ = synced_;
  }
  return groupStack_;
}

bool TLeitor::LoadFromFile(const std::string& fileName) {
  // The file goes through a line list so that every line ends with CR LF whatever the file used.
  try {
    TStringList lines;
    lines.LoadFromFile(fileName);
    Arquivo = lines.Text();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TLeitor::ExtractGroup(int level, std::string_view startTag, std::string_view endTag, int occurrence) {
  if (level < 1 || level >= kLevels) rtl::RaiseListIndex(level < 1 ? level - 1 : level);
  // Copies: a tag may be a part of Grupo, which is cleared below.
  const std::string start = rtl::Trim(startTag);
  std::string end = rtl::Trim(endTag);

  // A new text is a new shared string: level 0 reads it in place, and entry 0 of the stack is
  // copied only when the stack is looked at.
  if (synced_ != Arquivo.text_) {
    synced_ = Arquivo.text_;
    generation_[0] = ++lastGeneration_;
  }
  if (end.empty()) end = start;
  const auto above = static_cast<std::size_t>(level - 1);
  const std::string_view text = level == 1 ? std::string_view(*synced_) : std::string_view(groupStack_[level - 1]);
  Grupo.clear();

  // Skip the elements before the wanted one, each ending at its closing tag; running out of
  // closing tags means there is no such occurrence. A list read in order resumes where its
  // previous occurrence began, which depends only on the text above and the closing tag.
  const std::string closing = "</" + end + ">";
  const int wanted = occurrence < 1 ? 1 : occurrence;
  Cursor& cursor = cursors_[static_cast<std::size_t>(level)];
  int k = 1;
  std::size_t from = 0;
  if (cursor.parent == generation_[above] && cursor.endTag == end && cursor.occurrence <= wanted) {
    k = cursor.occurrence;
    from = cursor.offset;
  }
  for (; k < wanted; ++k) {
    const std::size_t p = Find(text, closing, from, tagCase_);
    if (p == npos) return {};
    from = p + closing.size();
  }
  cursor = {generation_[above], end, wanted, from};

  // Cut the text just after the first end tag (and one character more), so that the start tag
  // found next belongs to that element. Without an end tag there is no element: a start tag
  // alone must not read as a group.
  const std::size_t p = FindEndTag(text, end, from, tagCase_);
  if (p == npos) return {};
  std::string_view element = text.substr(from, std::min(text.size(), p + end.size() + 4) - from);

  std::size_t q = Find(element, "<" + start + ">", 0, tagCase_);
  if (q == npos) q = Find(element, "<" + start + " ", 0, tagCase_);
  if (q == npos) q = Find(element, "<" + start + ":", 0, tagCase_);
  if (q == npos) return {};

  element.remove_prefix(q);
  const std::size_t e = FindEndTag(element, end, 0, tagCase_);
  if (e == npos) return {};
  std::string result = rtl::TrimRight(element.substr(0, e + end.size() + 3));

  groupStack_[level] = result;
  generation_[above + 1] = ++lastGeneration_;
  Grupo = result;
  return result;
}

TFieldValue TLeitor::ReadField(FieldKind kind, std::string_view tag, std::string_view stopTag) const {
  const std::string name = rtl::UpperCase(rtl::Trim(tag));
  // Fields match in any letter case, searched in Grupo itself: a group may be a whole reply,
  // read field after field.
  const std::string opening = "<" + name + ">";

  const std::size_t f = Find(Grupo, opening, 0, TTagCase::Any);
  std::size_t s = f;
  if (const std::string_view stop = rtl::TrimmedView(stopTag); !stop.empty()) {
    s = Find(Grupo, "<" + std::string(stop) + ">", 0, TTagCase::Any);
    if (s == npos) s = f;
  }

  std::string raw;
  if (f != npos && f <= s) {
    const std::size_t from = f + opening.size();
    // The closing tag is looked for after the opening one: a stray closing tag ahead of the field
    // says nothing about where its text ends.
    const std::size_t to = Find(Grupo, "</" + name + ">", from, TTagCase::Any);
    if (to != npos) raw = rtl::Trim(std::string_view(Grupo).substr(from, to - from));
  }

  if (IsDateOrTimeKind(kind) && raw.empty()) return TFieldValue(0);

  switch (kind) {
    case kivGerador::fkString:
      return TFieldValue(kivAuxiliar::DecodeXmlEntities(raw));
    case kivGerador::fkInteger: {
      const std::string digits = ZemoUtil::OnlyDigits(raw);
      return TFieldValue(digits.empty() ? std::int64_t{0} : rtl::StrToInt64(digits));
    }
    case kivGerador::fkDate:
      return TFieldValue::FromDateTime(DateFrom(raw, 1, 6, 9));
    case kivGerador::fkDateTime:
      return TFieldValue::FromDateTime(Combine(DateFrom(raw, 1, 6, 9), TimeFrom(raw, 12, 15, 18)));
    case kivGerador::fkDigits:
      return TFieldValue(raw);
    case kivGerador::fkDecimal2:
    case kivGerador::fkDecimal3:
    case kivGerador::fkDecimal4:
      // The layouts always write "." whatever the reader's locale; amounts stay exact decimals.
      return TFieldValue(Currency::TryParse(raw).value_or(Currency()));
    case kivGerador::fkDecimal10:
    case kivGerador::fkDecimal6:
      return TFieldValue(LongDecimal(raw));
    case kivGerador::fkTime:
      return TFieldValue::FromDateTime(TimeFrom(raw, 1, 4, 7));
    case kivGerador::fkDateCompact:
      return TFieldValue::FromDateTime(DateFrom(raw, 1, 5, 7));
    case kivGerador::fkTimeCompact:
      return TFieldValue::FromDateTime(TimeFrom(raw, 1, 3, 5));
    case kivGerador::fkDateDMY:
      return TFieldValue::FromDateTime(DateFrom(raw, 7, 4, 1));
  }
  throw Exception("Tag <" + name + "> com conteúdo inválido. " + raw);
}

std::string TLeitor::ReadCnpjCpf(std::string_view stopTag) const {
  std::string cnpj = ReadField(kivGerador::fkString, "CNPJ", stopTag).ToText();
  if (!rtl::Trim(cnpj).empty()) return cnpj;
  return ReadField(kivGerador::fkString, "CPF", stopTag).ToText();
}

std::string TLeitor::ReadAttribute(std::string_view name) const {
  const std::string_view attribute = rtl::TrimmedView(name);
  if (attribute.empty()) return {};
  const std::size_t at = Grupo.find(attribute);
  if (at == npos) return {};
  const std::string_view rest = rtl::TrimmedView(std::string_view(Grupo).substr(at + attribute.size()));

  // The value is quoted by whichever quote character comes first after the name; a quote of the
  // other kind later in the element (another attribute, the text) must not decide it.
  const std::size_t open = rest.find_first_of("\"'");
  if (open == npos) return {};
  const char quote = rest[open];
  const std::string_view value = rtl::TrimmedView(rest.substr(open + 1));
  // Trimming the right end too is harmless: the value ends at a quote, never at a blank.
  const std::size_t close = value.find(quote);
  if (close == npos) return {};
  return kivAuxiliar::DecodeXmlEntities(value.substr(0, close));
}

Currency ToCurrency(const TFieldValue& value) {
  // An absent field reads as the empty text; it stands for no amount.
  if (value.GetType() == TFieldValue::Type::Empty) return Currency();
  if (value.GetType() == TFieldValue::Type::Text && rtl::Trim(value.ToText()).empty()) return Currency();
  // Through the exact decimal text, so that neither a text nor a Currency passes a double.
  return Currency::Parse(value.ToDecimalText(4));
}

}  // namespace kivLeitor
