#include "foundation/StringList.h"

#include "foundation/Exceptions.h"
#include "foundation/Files.h"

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

void TStringList::LoadFromFile(const std::string& path) { SetText(rtl::ReadWholeFile(path)); }

void TStringList::SaveToFile(const std::string& path) const { rtl::WriteWholeFile(path, Text()); }
