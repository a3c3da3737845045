// TStringList: a text as lines. Loading and saving split lines at CR, LF or CR LF, stop at a NUL
// byte, and write CR LF after every line, the last one included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TStringList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // The line at `index`; raises "List index out of bounds (%d)" outside 0..Count-1.
  const std::string& operator[](int index) const;
  std::string& operator[](int index);
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Insert(int index, std::string line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // Position of the first line equal to `line`, or -1.
  int IndexOf(std::string_view line) const;

  // Every line followed by CR LF.
  std::string Text() const;
  // Replaces the lines with those of `text` (CR, LF or CR LF end a line; a NUL ends the text).
  void SetText(std::string_view text);
  // What SetText(text) and then Text() make of the text, done in its own buffer without a list
  // of lines (a page of tens of megabytes is not copied line by line): cut at the first NUL,
  // every CR, LF or CR LF made CR LF, and CR LF after a last line that lacks one.
  static void NormalizeText(std::string& text);
  // Reads the file whole into the lines; raises EFOpenError "Cannot open file ..." on failure.
  void LoadFromFile(const std::string& path);
  // Writes Text() through a temporary file renamed over `path`, so a failure leaves no partial
  // file and keeps an earlier one; raises EFCreateError "Cannot create file ..." on failure.
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<std::string> lines_;
};
