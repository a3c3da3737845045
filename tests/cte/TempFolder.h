// A scratch folder per test, removed with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// Usage sketch: create one inside a TEST body, then build paths with Prefix(). It must be created
// inside a running test, because the constructor reads the current test's info.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps concurrent runs apart. The suite and test names keep tests apart. "/"
    // is replaced because parameterised gtest names contain it.
    std::string name = std::string("zemo-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    // Clears any folder already under this name before creating it, so each test starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with "/" at the end.
  std::string Prefix() const { return path_.string() + "/"; }
  const std::filesystem::path& Path() const { return path_; }

  // Binary mode returns the bytes unchanged. A file that cannot be opened yields an empty string.
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    // The stream opens in truncating mode, so earlier content is replaced.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }

 private:
  std::filesystem::path path_;
};
