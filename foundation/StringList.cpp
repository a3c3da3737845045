#include "foundation/StringList.h"

#include <algorithm>
#include <cstring>

#include "foundation/Exceptions.h"
#include "foundation/Files.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// Position of the last `c` in p[0, end), or npos.
std::size_t LastBefore(const char* p, std::size_t end, char c) {
  const void* at = end == 0 ? nullptr : ::memrchr(p, c, end);
  return at == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(at) - p);
}

}  // namespace

const std::string& TStringList::operator[](int index) const {
  if (index < 0 || index >= Count()) rtl::RaiseListIndex(index);
  return lines_[static_cast<std::size_t>(index)];
}

std::string& TStringList::operator[](int index) {
  if (index < 0 || index >= Count()) rtl::RaiseListIndex(index);
  return lines_[static_cast<std::size_t>(index)];
}

void TStringList::Insert(int index, std::string line) {
  if (index < 0 || index > Count()) rtl::RaiseListIndex(index);
  lines_.insert(lines_.begin() + index, std::move(line));
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) rtl::RaiseListIndex(index);
  lines_.erase(lines_.begin() + index);
}

int TStringList::IndexOf(std::string_view line) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i] == line) return static_cast<int>(i);
  return -1;
}

std::string TStringList::Text() const {
  std::size_t size = 0;
  for (const auto& line : lines_) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(std::string_view text) {
  lines_.clear();
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    std::size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    lines_.emplace_back(text.substr(start, end - start));
    if (end < n && text[end] == '\r') {
      ++end;
      if (end < n && text[end] == '\n') ++end;
    } else if (end < n) {
      ++end;
    }
    start = end;
  }
}

void TStringList::NormalizeText(std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  const std::size_t n = text.size();
  if (n == 0) return;
  // Each lone CR or LF gains one byte, and a last line without a break gains two.
  std::size_t grow = text.back() == '\r' || text.back() == '\n' ? 0 : 2;
  // Counted break by break: lines are tens of bytes long, and the search for each is quicker
  // than looking at every byte.
  const char* const q = text.data();
  std::size_t breaks = 0;
  std::size_t pairs = 0;
  for (const void* at = std::memchr(q, '\r', n); at != nullptr;) {
    const auto i = static_cast<std::size_t>(static_cast<const char*>(at) - q);
    ++breaks;
    if (i + 1 < n && q[i + 1] == '\n') ++pairs;
    at = i + 1 < n ? std::memchr(q + i + 1, '\r', n - i - 1) : nullptr;
  }
  for (const void* at = std::memchr(q, '\n', n); at != nullptr;) {
    const auto i = static_cast<std::size_t>(static_cast<const char*>(at) - q);
    ++breaks;
    at = i + 1 < n ? std::memchr(q + i + 1, '\n', n - i - 1) : nullptr;
  }
  grow += breaks - 2 * pairs;
  if (grow == 0) return;
  // Filled from the back, so that no byte is overwritten before it is read; the text between two
  // breaks moves in one piece. Writing never reaches below the reading position, so the breaks
  // found ahead of it stay where they were found.
  text.resize(n + grow);
  char* const p = text.data();
  std::size_t w = n + grow;
  std::size_t r = n;
  if (p[n - 1] != '\r' && p[n - 1] != '\n') {
    p[--w] = '\n';
    p[--w] = '\r';
  }
  std::size_t cr = LastBefore(p, r, '\r');
  std::size_t lf = LastBefore(p, r, '\n');
  while (w > r) {
    const std::size_t brk = cr == npos ? lf : lf == npos ? cr : std::max(cr, lf);
    const std::size_t start = brk == npos ? 0 : brk + 1;
    w -= r - start;
    std::memmove(p + w, p + start, r - start);
    if (brk == npos) break;
    r = brk;
    if (p[r] == '\n' && r > 0 && p[r - 1] == '\r') --r;
    p[--w] = '\n';
    p[--w] = '\r';
    if (cr != npos && cr >= r) cr = LastBefore(p, r, '\r');
    if (lf != npos && lf >= r) lf = LastBefore(p, r, '\n');
  }
}

void TStringList::LoadFromFile(const std::string& path) { SetText(rtl::ReadWholeFile(path)); }

void TStringList::SaveToFile(const std::string& path) const { rtl::WriteWholeFile(path, Text()); }
