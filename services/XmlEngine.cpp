#include "services/XmlEngine.h"

#include <libxml/parser.h>
#include <libxml/globals.h>
#include <libxml/xmlIO.h>

#include <climits>
#include <mutex>

#include "foundation/Rtl.h"
#include "foundation/Text1252.h"

namespace ZemoXmlEngine {

void EnsureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // Schemas pull their includes through the same loader, so this one setting keeps both the
    // documents and the schema folder from reaching the network.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  });
}

void FirstError::Handler(void* self, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(self);
  if (first == nullptr || error == nullptr || !first->message.empty()) return;
  if (error->level < XML_ERR_ERROR && !(error->domain == XML_FROM_IO && error->level == XML_ERR_WARNING)) return;
  const std::string utf8 = rtl::Trim(error->message ? error->message : "");
  first->message = text1252::FromUtf8(utf8).value_or(utf8);
  if (first->message.empty()) first->message = "erro " + rtl::IntToStr(error->code);
}

ScopedErrors::ScopedErrors(FirstError& first) : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
  xmlSetStructuredErrorFunc(&first, FirstError::Handler);
}

ScopedErrors::~ScopedErrors() { xmlSetStructuredErrorFunc(previousContext_, previous_); }

namespace {

// The parser hands its structured errors to the context's user data, which the read resets;
// the collector of the parse running on this thread is found here instead.
thread_local FirstError* tCurrent = nullptr;

void ParserHandler(void*, xmlErrorPtr error) { FirstError::Handler(tCurrent, error); }

}  // namespace

DocPtr Parse(std::string_view utf8, std::string& error) {
  EnsureInitialised();
  error.clear();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "Documento grande demais";
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt) {
    error = "Sem memória para o analisador XML";
    return nullptr;
  }
  FirstError first;
  tCurrent = &first;
  ctxt->sax->serror = ParserHandler;
  DocPtr doc(xmlCtxtReadMemory(ctxt.get(), utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  tCurrent = nullptr;
  if (doc && ctxt->wellFormed) return doc;
  error = first.message.empty() ? "Documento XML mal formado" : first.message;
  return nullptr;
}

}  // namespace ZemoXmlEngine
