// Pages far beyond any real one (a huge cell, 100,000 cells, list rows by the hundred thousand,
// markup that never closes), built in memory from the sample pages at any size. The huge-page
// tests check what does not vary with the machine's load; the benchmarks time the same pages.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace hugepages {

struct HugeCase {
  const char* name;
  bool cte;  // the CT-e converter, else the NF-e one
  std::function<std::string(std::size_t)> page;  // the page, UTF-8 as saved, of about that size
};

// The eight page shapes, four per converter.
std::span<const HugeCase> Cases();

// The page as the program hands it to a converter: split into lines and decoded from UTF-8
// (Windows-1252 text); raises an Exception when it is not UTF-8.
std::string DecodedAsByTheProgram(const std::string& page);

struct Outcome {
  bool converted = false;
  std::string failure;  // the exception's message when the page was refused
};
// The conversion of the decoded page by the case's converter.
Outcome Convert(const HugeCase& c, const std::string& decoded);

}  // namespace hugepages
