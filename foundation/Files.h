// File-system access of the run-time layer. Errors carry the path and the system's reason.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// True when `path` names a regular file (a folder of that name does not count).
bool FileExists(const std::string& path);
// The size of a regular file; 0 when the path is none or cannot be read.
std::size_t FileSize(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its missing parents; false when that fails.
bool ForceDirectories(const std::string& path);
// The file's bytes (with room for an eighth more); raises EFOpenError "Cannot open file
// \"<path>\". <reason>".
std::string ReadWholeFile(const std::string& path);
// Writes a temporary file beside `path` and renames it over `path`, so a failure leaves no
// partial file and keeps an earlier one intact; raises EFCreateError "Cannot create file
// \"<path>\". <reason>".
void WriteWholeFile(const std::string& path, std::string_view bytes);
// The folder of the running executable, ending with "/".
std::string ApplicationFolder();

}  // namespace rtl
