#include "foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/LargeBuffer.h"

namespace rtl {
namespace {

// Closes a descriptor on every path out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (DirectoryExists(trimmed)) return true;
  const std::size_t slash = trimmed.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(trimmed.substr(0, slash)))
    return false;
  return ::mkdir(trimmed.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(trimmed));
}

std::string ReadWholeFile(const std::string& path) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) RaiseOpenError(path, Reason(errno));
  struct stat st {};
  const bool known = ::fstat(file.Get(), &st) == 0;
  if (known && S_ISDIR(st.st_mode)) RaiseOpenError(path, Reason(EISDIR));
  const auto readSome = [&](char* into, std::size_t size) {
    for (;;) {
      const ssize_t got = ::read(file.Get(), into, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) RaiseOpenError(path, Reason(errno));
    }
  };
  // A regular file is read straight into a buffer of its size: a page of tens of megabytes is
  // neither copied while a buffer grows nor held twice. The buffer has room for an eighth more,
  // so that a caller can make its line breaks CR LF in place; room never written costs no memory.
  const std::size_t size = known && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  std::string bytes;
  ReserveLarge(bytes, size + size / 8);
  bytes.resize(size);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t got = readSome(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  // The rest, for a file that reports no size (a pipe, a /proc file) or grows while it is read.
  // A small probe first: the common file has no rest, and a large chunk on the stack would be
  // stack memory touched on every run for nothing.
  char probe[512];
  std::size_t got = readSome(probe, sizeof probe);
  if (got == 0) return bytes;
  bytes.append(probe, got);
  std::string chunk(65536, '\0');
  while ((got = readSome(chunk.data(), chunk.size())) > 0) bytes.append(chunk.data(), got);
  return bytes;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temp = folder + ".tmp-XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  FileHandle file(::mkstemp(pattern.data()));
  if (file.Get() < 0) RaiseCreateError(path, Reason(errno));
  temp.assign(pattern.data());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::unlink(temp.c_str());
      RaiseCreateError(path, Reason(error));
    }
    written += static_cast<std::size_t>(put);
  }
  // mkstemp creates 0600; give the output the permissions an ordinary new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(file.Get(), 0666 & ~mask);
  if (::close(file.Release()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    RaiseCreateError(path, Reason(error));
  }
}

std::string ApplicationFolder() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) return "./";
  buffer.resize(static_cast<std::size_t>(n));
  const std::size_t slash = buffer.find_last_of('/');
  return slash == std::string::npos ? "./" : buffer.substr(0, slash + 1);
}

}  // namespace rtl
