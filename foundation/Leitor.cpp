#include "foundation/Leitor.h"

#include <charconv>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"
#include "foundation/XmlText.h"

namespace kivLeitor {
namespace {

// The 1-based position of the end tag of the first element named `tag` in `text`: its closing
// tag "</tag>", or the prefixed form "</tag:" when the caller passed a namespace prefix; 0 when
// there is neither.
std::size_t EndTagPos(std::string_view endTag, std::string_view text) {
  const std::string plain = "</" + std::string(endTag) + ">";
  if (const std::size_t p = rtl::Pos(plain, text)) return p;
  return rtl::Pos("</" + std::string(endTag) + ":", text);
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

}  // namespace

TLeitor::TLeitor() {
  for (int i = 0; i < kLevels; ++i) groupStack_.Add("");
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
  const std::string start = rtl::Trim(startTag);
  std::string end = rtl::Trim(endTag);

  groupStack_[0] = Arquivo;
  if (end.empty()) end = start;
  std::string text = groupStack_[level - 1];
  Grupo.clear();

  // Skip the elements before the wanted one, each ending at its closing tag. Running out of
  // closing tags means there is no such occurrence.
  const std::string closing = "</" + end + ">";
  for (int k = 1; k < occurrence; ++k) {
    const std::size_t p = rtl::Pos(closing, text);
    if (p == 0) return {};
    text.erase(0, p - 1 + closing.size());
  }

  // Cut the text just after the first end tag, so that the start tag found next belongs to that
  // element. Without an end tag there is no element: a start tag alone must not read as a group.
  const std::size_t p = EndTagPos(end, text);
  if (p == 0) return {};
  text = rtl::Copy(text, 1, static_cast<long long>(p + end.size() + 3));

  std::size_t q = rtl::Pos("<" + start + ">", text);
  if (q == 0) q = rtl::Pos("<" + start + " ", text);
  if (q == 0) q = rtl::Pos("<" + start + ":", text);
  if (q == 0) return {};

  text.erase(0, q - 1);
  const std::size_t e = EndTagPos(end, text);
  if (e == 0) return {};
  std::string result = rtl::TrimRight(rtl::Copy(text, 1, static_cast<long long>(e + end.size() + 2)));

  groupStack_[level] = result;
  Grupo = result;
  return result;
}

TFieldValue TLeitor::ReadField(FieldKind kind, std::string_view tag, std::string_view stopTag) const {
  const std::string name = rtl::UpperCase(rtl::Trim(tag));
  // Upper-casing ASCII letters keeps every byte where it was, so positions found in the
  // upper-cased copy address the original text.
  const std::string group = rtl::UpperCase(Grupo);
  const std::string opening = "<" + name + ">";

  const std::size_t f = rtl::Pos(opening, group);
  std::size_t s = f;
  if (const std::string stop = rtl::Trim(stopTag); !stop.empty()) {
    s = rtl::Pos("<" + rtl::UpperCase(stop) + ">", group);
    if (s == 0) s = f;
  }

  std::string raw;
  if (f != 0 && f <= s) {
    const std::size_t from = f + opening.size();
    // The closing tag is looked for after the opening one: a stray closing tag ahead of the field
    // says nothing about where its text ends.
    const std::size_t to = rtl::PosEx("</" + name + ">", group, from);
    if (to != 0) raw = rtl::Trim(rtl::Copy(Grupo, static_cast<long long>(from), static_cast<long long>(to - from)));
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
  const std::string attribute = rtl::Trim(name);
  const std::size_t at = rtl::Pos(attribute, Grupo);
  if (at == 0 || attribute.empty()) return {};
  const std::string rest = rtl::Trim(std::string_view(Grupo).substr(at - 1 + attribute.size()));

  // The value is quoted by whichever quote character comes first after the name; a quote of the
  // other kind later in the element (another attribute, the text) must not decide it.
  const std::size_t open = rest.find_first_of("\"'");
  if (open == std::string::npos) return {};
  const char quote = rest[open];
  const std::string value = rtl::TrimLeft(std::string_view(rest).substr(open + 1));
  const std::size_t close = value.find(quote);
  if (close == std::string::npos) return {};
  return kivAuxiliar::DecodeXmlEntities(std::string_view(value).substr(0, close));
}

Currency ToCurrency(const TFieldValue& value) {
  // An absent field reads as the empty text; it stands for no amount.
  if (value.GetType() == TFieldValue::Type::Empty) return Currency();
  if (value.GetType() == TFieldValue::Type::Text && rtl::Trim(value.ToText()).empty()) return Currency();
  // Through the exact decimal text, so that neither a text nor a Currency passes a double.
  return Currency::Parse(value.ToDecimalText(4));
}

}  // namespace kivLeitor
