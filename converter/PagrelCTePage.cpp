#include "converter/PagrelCTePage.h"

#include <array>
#include <cstring>

#include "converter/IBGETabela.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/HtmlText.h"
#include "foundation/LargeBuffer.h"
#include "foundation/Rtl.h"
#include "foundation/Util.h"

namespace ZemoPagrelCTe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Searches that end this close are made by comparing at each first character: the next cell of
// a list of hundreds of thousands is a few dozen bytes on, where memmem's set-up would cost more
// than the search.
constexpr std::size_t kNearWindow = 256;

// The first occurrence of `needle` at or after `from`. The value reads search a reduced page that
// may be tens of megabytes of short elements, all starting with "<", for labels that stand after
// all of them; past the near window, memmem does not stop at every "<".
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return npos;
  if (needle.empty()) return from;
  // Also keeps an empty text's null data away from memmem.
  if (needle.size() > text.size() - from) return npos;
  const std::string_view near = text.substr(from, kNearWindow + needle.size() - 1);
  const std::size_t nearAt = near.find(needle);
  if (nearAt != npos) return from + nearAt;
  if (near.size() == text.size() - from) return npos;
  // The near window held no match starting in its first kNearWindow positions.
  const std::size_t rest = from + kNearWindow;
  const void* at = ::memmem(text.data() + rest, text.size() - rest, needle.data(), needle.size());
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : npos;
}

// The next occurrence of one needle in the page, remembered between calls. The reduction asks
// for "the next </td after this >" at every cell; on a page whose cells lack their closing tag a
// fresh search each time would rescan the rest of the page per cell. Since the reduction only
// ever asks from positions that move forward, an answer stays valid until the position passes
// it, and the page is scanned once per needle.
class NextOccurrence {
 public:
  NextOccurrence(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t From(std::size_t from) {
    if (!(searched_ && from >= from_ && (found_ == npos || from <= found_))) {
      from_ = from;
      found_ = Find(text_, needle_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_, needle_;
  bool searched_ = false;
  std::size_t from_ = 0, found_ = npos;
};

class PageReducer {
 public:
  PageReducer(std::string_view page, std::size_t& work)
      : page_(page),
        nextGt_(page, ">"),
        nextDivEnd_(page, "</div"),
        nextThEnd_(page, "</th"),
        nextTdEnd_(page, "</td"),
        workLimit_(8 * page.size() + (1u << 20)),
        work_(work) {
    work_ = 0;
  }

  std::string Run() {
    // Room for a reduced text a little longer than the page (short cells under long labels), so
    // that a large one is not copied as it grows; what is never written costs no memory.
    rtl::ReserveLarge(result_, page_.size() + page_.size() / 4);
    for (pos_ = page_.find('<'); pos_ != npos; pos_ = page_.find('<', pos_ + 1)) {
      if (IsTagAt("div class=\"header\"")) OpenSection();
      if (IsTagAt("th")) HeaderCell();
      if (IsTagAt("td")) DataCell();
    }
    AppendMarker("</", section_);
    return std::move(result_);
  }

 private:
  // "<" + tag followed by a blank or ">" at the current position.
  bool IsTagAt(std::string_view tag) const {
    const std::size_t after = pos_ + 1 + tag.size();
    return after < page_.size() && page_.compare(pos_ + 1, tag.size(), tag) == 0 &&
           (page_[after] == ' ' || page_[after] == '>');
  }

  // From after the first ">" at or after the current position to the next closing marker.
  std::string_view ElementTextAt(NextOccurrence& closing) {
    const std::size_t gt = nextGt_.From(pos_);
    if (gt == npos) return {};
    const std::size_t end = closing.From(gt + 1);
    if (end == npos) return {};
    Spend(end - gt - 1);
    return page_.substr(gt + 1, end - gt - 1);
  }

  // Elements are read up to their closing tag, so on a page whose cells or headers never close
  // every element would read the rest of the page again: the time and the reduced text would
  // grow with the square of the page. The bytes read and written are therefore counted, and a
  // page that needs far more than a well-formed page ever does is refused instead.
  // A header's character references are decoded before the label is formed, as a cell's value
  // is: "Munic&iacute;pio" is "Municipio", and "&nbsp;" between words adds no letters. Markup
  // stays and counts, since some labels are made of it.
  static std::string HeaderLabel(std::string_view header) {
    return NormalizeLabel(htmltext::DecodeReferences(header));
  }

  void Spend(std::size_t bytes) {
    work_ += bytes;
    if (work_ > workLimit_)
      throw Exception("A página não pôde ser lida: seus elementos não se fecham como numa página de "
                      "consulta e a leitura excederia o limite de tamanho.");
  }

  void OpenSection() {
    if (!section_.empty()) AppendMarker("</", section_);
    section_ = HeaderLabel(ElementTextAt(nextDivEnd_));
    AppendMarker("<", section_);
  }

  void HeaderCell() {
    if (!headerRun_) {
      // A data cell came since the last header cell: this is a new header row.
      column_ = 0;
      headerRun_ = true;
      labels_.clear();
    }
    std::string label = HeaderLabel(ElementTextAt(nextThEnd_));
    if (!label.empty()) labels_.push_back(std::move(label));
  }

  void DataCell() {
    headerRun_ = false;
    const auto count = static_cast<long long>(labels_.size());
    // Cells beyond the last label start again at the first one.
    if (column_ > count - 1) column_ = 0;
    if (column_ < count) {
      const std::string& label = labels_[static_cast<std::size_t>(column_)];
      AppendMarker("<", label);
      result_.append(ElementTextAt(nextTdEnd_));
      AppendMarker("</", label);
    }
    ++column_;
  }

  void AppendMarker(std::string_view opening, std::string_view name) {
    Spend(name.size());
    result_.append(opening);
    result_.append(name);
    result_.push_back('>');
  }

  std::string_view page_;
  NextOccurrence nextGt_, nextDivEnd_, nextThEnd_, nextTdEnd_;
  std::size_t workLimit_;
  std::size_t& work_;
  std::size_t pos_ = 0;
  std::string result_;
  std::string section_;
  std::vector<std::string> labels_;
  long long column_ = 0;
  bool headerRun_ = true;
};

// The text after the first opening marker found from 0-based `from` up to the next closing
// marker; empty when either is missing.
std::string_view Between(std::string_view text, std::string_view opening, std::string_view closing,
                         std::size_t from) {
  if (opening.empty() || closing.empty()) return {};
  const std::size_t open = Find(text, opening, from);
  if (open == npos) return {};
  const std::size_t start = open + opening.size();
  const std::size_t end = Find(text, closing, start);
  if (end == npos) return {};
  return text.substr(start, end - start);
}

// The text between each opening marker and the next closing marker (empty when none follows),
// one value per opening marker, by positions: a block of thousands of values is read in one pass.
void ForEachBetween(std::string_view text, std::string_view opening, std::string_view closing,
                    const std::function<void(std::string_view)>& value) {
  if (opening.empty()) return;
  NextOccurrence nextClosing(text, closing);
  for (std::size_t open = Find(text, opening); open != npos; open = Find(text, opening, open + opening.size())) {
    const std::size_t from = open + opening.size();
    const std::size_t end = closing.empty() ? npos : nextClosing.From(from);
    value(end == npos ? std::string_view() : text.substr(from, end - from));
  }
}


}  // namespace

std::string ReducePage(std::string_view page) {
  std::size_t work = 0;
  return ReducePage(page, work);
}

std::string ReducePage(std::string_view page, std::size_t& work) { return PageReducer(page, work).Run(); }

std::string RemoveAccentsForLabel(std::string_view text) {
  // One accent table for the place lookups and the labels, so the two never drift apart.
  return IBGETabela::RemoveAccents(text);
}

std::string NormalizeLabel(std::string_view text) {
  std::string result;
  for (const char c : RemoveAccentsForLabel(text))
    if (ZemoUtil::IsAsciiLetterOrDigit(c)) result.push_back(c);
  return result;
}

std::string TagValue(std::string_view tag, std::string_view text) { return std::string(TagValueView(tag, text)); }

std::string_view TagValueView(std::string_view tag, std::string_view text) {
  const std::string opening = "<" + std::string(tag) + ">";
  const std::string closing = "</" + std::string(tag) + ">";
  return Between(text, opening, closing, 0);
}

std::string FirstTagValue(std::initializer_list<std::string_view> tags, std::string_view text) {
  for (const std::string_view tag : tags) {
    std::string value = TagValue(tag, text);
    if (!rtl::Trim(value).empty()) return value;
  }
  return {};
}

TStringArray AllTagValues(std::string_view tag, std::string_view text) {
  TStringArray values;
  ForEachTagValue(tag, text, [&](std::string_view value) { values.emplace_back(value); });
  return values;
}

void ForEachTagValue(std::string_view tag, std::string_view text,
                     const std::function<void(std::string_view)>& value) {
  ForEachBetween(text, "<" + std::string(tag) + ">", "</" + std::string(tag) + ">", value);
}

void CollectTagValues(std::string_view text, std::string_view opening, std::string_view closing,
                      TStringList& list) {
  ForEachBetween(text, opening, closing, [&](std::string_view value) { list.Add(std::string(value)); });
}

std::string TextBetween(std::string_view text, std::string_view opening, std::string_view closing,
                        std::size_t start) {
  return std::string(Between(text, opening, closing, start > 0 ? start - 1 : 0));
}

std::string TextAfter(std::string_view text, std::string_view marker) {
  const std::size_t at = marker.empty() ? npos : text.find(marker);
  return std::string(at == npos ? text : text.substr(at + marker.size()));
}

std::string PartBeforeDash(std::string_view text, bool emptyWhenNoDash) {
  const std::size_t dash = text.find('-');
  if (dash == npos) return emptyWhenNoDash ? std::string() : std::string(text);
  return rtl::Trim(text.substr(0, dash));
}

std::string PartAfterDash(std::string_view text, bool emptyWhenNoDash) {
  const std::size_t dash = text.find('-');
  if (dash == npos) return emptyWhenNoDash ? std::string() : std::string(text);
  return rtl::Trim(text.substr(dash + 1));
}

std::string KeepChars(std::string_view text, std::string_view set) {
  // The set as a table: the keys of a large page are kept digit by digit.
  std::array<bool, 256> kept{};
  for (const char c : set) kept[static_cast<unsigned char>(c)] = true;
  std::string result;
  result.reserve(text.size());
  for (const char c : text)
    if (kept[static_cast<unsigned char>(c)]) result.push_back(c);
  return result;
}

std::string PageDigits(std::string_view text) { return KeepChars(text, "0123456789"); }

std::int32_t ParseInteger(std::string_view text) {
  const std::string kept = KeepChars(text, "0123456789-");
  if (kept.empty()) return 0;
  return rtl::StrToInt(kept);
}

Currency ParseDecimal(std::string_view text) {
  // Read exactly, so that a value never picks up the error of a binary fraction on its way to
  // ten-thousandths.
  return Currency::TryParse(KeepChars(text, "0123456789,"), ',', Currency::Rounding::HalfEven)
      .value_or(Currency());
}

TDateTime ParseDateTime(std::string_view text) {
  const std::string kept = rtl::Trim(KeepChars(text, "0123456789:/ "));
  if (kept.empty()) return 0;
  TDateTime value = 0;
  return rtl::TryParseDateTimeDMY(kept, value) ? value : 0;
}

}  // namespace ZemoPagrelCTe
