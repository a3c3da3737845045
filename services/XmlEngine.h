// The XML engine of the services (libxml2): set up once per process with every network load
// refused, documents parsed from their UTF-8 form without network, DTD or entity expansion, and
// the engine's first problem kept as a single-byte message.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <string_view>

namespace ZemoXmlEngine {

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Initialises the parser and installs the loader that refuses http and ftp (documents and
// schema includes alike); idempotent and thread-safe.
void EnsureInitialised();

// Collects the first error the engine reports (a structured-error handler's user data).
struct FirstError {
  std::string message;  // Windows-1252, trimmed; empty while none was reported (an input-output
                        // warning, such as a refused network load, counts as an error)
  static void Handler(void* self, xmlErrorPtr error);
};

// Sends every error the engine reports on this thread to `first` while it lives (the parse of
// a schema file and its includes report through the thread's handler, not the schema parser's).
class ScopedErrors {
 public:
  explicit ScopedErrors(FirstError& first);
  ~ScopedErrors();
  ScopedErrors(const ScopedErrors&) = delete;
  ScopedErrors& operator=(const ScopedErrors&) = delete;

 private:
  xmlStructuredErrorFunc previous_;
  void* previousContext_;
};

// Parses UTF-8 text; null, with the parser's first message in `error`, when not well-formed.
DocPtr Parse(std::string_view utf8, std::string& error);

}  // namespace ZemoXmlEngine
