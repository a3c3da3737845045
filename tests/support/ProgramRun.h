// Running the real executable as a user does: a copy of it in a temporary program folder, its
// console output read back, files compared byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zemotest {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// A temporary folder holding a copy of the program (a copy, not a link: the program finds its
// folder from its own file) and the page and XML folders beside it; removed when destroyed.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Runs the program with the arguments; checks that it exits with 0 and ends with the time
  // line, and returns the console output without that line.
  std::string Run(const std::vector<std::string>& args) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zemotest
