/*
 * Helpers for end-to-end tests: byte-exact file reading and writing, and ProgramFolder. Each
 * ProgramFolder object makes its own temporary folder with the four page and XML subfolders and a
 * copy of the executable. It runs that copy through a shell pipe, reads its standard output back
 * and deletes the folder on destruction. Run reports a bad exit status or a missing time line with
 * gtest expectations, so the test is marked failed but the output is still returned.
 */
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace zemotest {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

ProgramFolder::ProgramFolder() {
  static int count = 0;
  // The process id plus this per-process counter keeps folders apart, both those of several
  // objects in one process and those of parallel test processes.
  path_ = fs::temp_directory_path() /
          ("pagrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
  // Clears anything left by an earlier process that had the same id.
  fs::remove_all(path_);
  for (const char* folder : {"exehtms", "exexmls", "htms", "xmls"}) fs::create_directories(path_ / folder);
  fs::copy_file(ZEMO_PAGREL_EXE, path_ / "pagrel");
}

ProgramFolder::~ProgramFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ProgramFolder::Run(const std::vector<std::string>& args) const {
  std::string command = "'" + (path_ / "pagrel").string() + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  // The time line differs from run to run, so it is stripped; it must come last and end with a
  // newline, as in "Tempo gasto 00:00:01.234\n".
  static const std::regex timeLine("Tempo gasto \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\n$");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(out, m, timeLine)) << out;
  // When the line is missing, m is empty and the whole output is returned.
  return out.substr(0, out.size() - (m.empty() ? 0 : m.length(0)));
}

}  // namespace zemotest
