/*
 * Builds the run-time layer's messages for bad integers, floats, dates, list indexes and file open
 * or create failures, and throws each as its matching exception type, so none of these functions
 * returns.
 */
#include "foundation/Exceptions.h"

namespace rtl {

void RaiseInvalidInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

void RaiseInvalidFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

void RaiseInvalidDate(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid date");
}

// The index is printed in full with its sign, so -1 yields "List index out of bounds (-1)".
void RaiseListIndex(long long index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void RaiseOpenError(std::string_view path, std::string_view reason) {
  // The system's reason follows the quoted path as given, so it keeps the wording the caller
  // passes in.
  throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + std::string(reason));
}

void RaiseCreateError(std::string_view path, std::string_view reason) {
  throw EFCreateError("Cannot create file \"" + std::string(path) + "\". " + std::string(reason));
}

}  // namespace rtl
