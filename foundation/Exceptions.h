// The exception family of the run-time layer. Messages are Windows-1252 text; the run-time
// layer's own messages are English, the library's Portuguese.
#pragma once

#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EConvertError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class EFOpenError : public EInOutError { using EInOutError::EInOutError; };
class EFCreateError : public EInOutError { using EInOutError::EInOutError; };

namespace rtl {

// "'<text>' is not a valid integer value"
[[noreturn]] void RaiseInvalidInteger(std::string_view text);
// "'<text>' is not a valid floating point value"
[[noreturn]] void RaiseInvalidFloat(std::string_view text);
// "'<text>' is not a valid date"
[[noreturn]] void RaiseInvalidDate(std::string_view text);
// "List index out of bounds (<index>)"
[[noreturn]] void RaiseListIndex(long long index);
// "Cannot open file \"<path>\". <reason>"
[[noreturn]] void RaiseOpenError(std::string_view path, std::string_view reason);
// "Cannot create file \"<path>\". <reason>"
[[noreturn]] void RaiseCreateError(std::string_view path, std::string_view reason);

}  // namespace rtl
