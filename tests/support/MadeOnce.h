// Test material a test process makes once in a private temporary folder of its own and removes
// when it ends (the test PKI, the software token).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zemotest {

// A new folder only this user can enter (mkdtemp makes it 0700), named after `prefix`.
inline std::string MakePrivateFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

// Holds what `build` made, its `folder` member naming the folder it made; the folder is removed
// when the holder goes, and at once when `build` fails.
template <class T>
class MadeOnce {
 public:
  explicit MadeOnce(void (*build)(T&)) {
    try {
      build(value_);
    } catch (...) {
      Remove();
      throw;
    }
  }
  ~MadeOnce() { Remove(); }
  MadeOnce(const MadeOnce&) = delete;
  MadeOnce& operator=(const MadeOnce&) = delete;

  const T& Value() const { return value_; }

 private:
  void Remove() {
    std::error_code ignored;
    if (!value_.folder.empty()) std::filesystem::remove_all(value_.folder, ignored);
  }
  T value_;
};

}  // namespace zemotest
