/*
 * Validates generated XML against the official schemas with libxml2. Compiled keeps each compiled
 * schema, or the reasons it failed to compile, by relative path for the whole process.
 * SchemaErrors converts the document from Windows-1252 to UTF-8, parses it without network access
 * and validates it. Every non-warning message is gathered as "line N: message" through Collect.
 * ScopedErrorSink points libxml2's global structured error handler at one vector for one call, so
 * parser and validator errors land in the same list; ElementsInErrors reduces such a list to
 * element names.
 */
#include "tests/support/SchemaValidation.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <regex>

#include "foundation/Text1252.h"

namespace zemotest {

namespace {

// Turns a libxml2 free function into a unique_ptr deleter, so each handle is freed on every return
// path.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const { Free(p); }
};
using SchemaParser = std::unique_ptr<xmlSchemaParserCtxt, Deleter<xmlSchemaFreeParserCtxt>>;
using Schema = std::unique_ptr<xmlSchema, Deleter<xmlSchemaFree>>;
using Validator = std::unique_ptr<xmlSchemaValidCtxt, Deleter<xmlSchemaFreeValidCtxt>>;
using Document = std::unique_ptr<xmlDoc, Deleter<xmlFreeDoc>>;

void Collect(void* sink, xmlErrorPtr error) {
  // Warnings are dropped; only errors and fatal errors are kept.
  if (error == nullptr || error->level == XML_ERR_WARNING) return;
  // Trailing newlines and spaces are trimmed so each entry stays on one line.
  std::string message = error->message ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  static_cast<std::vector<std::string>*>(sink)->push_back("line " + std::to_string(error->line) + ": " + message);
}

// The parser's own errors go through the global handler; this keeps them for one call only.
class ScopedErrorSink {
 public:
  explicit ScopedErrorSink(std::vector<std::string>& sink) { xmlSetStructuredErrorFunc(&sink, Collect); }
  ~ScopedErrorSink() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  ScopedErrorSink(const ScopedErrorSink&) = delete;
  ScopedErrorSink& operator=(const ScopedErrorSink&) = delete;
};

struct CompiledSchema {
  Schema schema;
  std::vector<std::string> errors;  // why it did not compile
};

// Compiling the CT-e schemas takes a while and every golden document uses the same few.
const CompiledSchema& Compiled(std::string_view relativePath) {
  // Failures are cached too, so a broken schema is not compiled again; std::less<> lets find take
  // the string_view without building a string.
  static std::map<std::string, CompiledSchema, std::less<>> cache;
  if (auto it = cache.find(relativePath); it != cache.end()) return it->second;
  CompiledSchema compiled;
  const std::string path = std::string(ZEMO_SCHEMAS) + "/" + std::string(relativePath);
  ScopedErrorSink sink(compiled.errors);
  SchemaParser parser(xmlSchemaNewParserCtxt(path.c_str()));
  if (parser) {
    xmlSchemaSetParserStructuredErrors(parser.get(), Collect, &compiled.errors);
    compiled.schema.reset(xmlSchemaParse(parser.get()));
  }
  // A failed compile always carries at least one reason, which SchemaErrors then returns as the
  // document's errors.
  if (!compiled.schema && compiled.errors.empty()) compiled.errors.push_back("schema " + path + " did not compile");
  return cache.emplace(std::string(relativePath), std::move(compiled)).first->second;
}

}  // namespace

std::vector<std::string> SchemaErrors(std::string_view document, std::string_view schema) {
  const CompiledSchema& compiled = Compiled(schema);
  // A schema that did not compile yields its compile errors, so the result is never empty in that
  // case.
  if (!compiled.schema) return compiled.errors;

  std::vector<std::string> errors;
  const std::string utf8 = text1252::ToUtf8(document);
  ScopedErrorSink sink(errors);
  Document doc(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "document.xml", nullptr,
                             XML_PARSE_NONET));
  if (!doc) {
    // When parsing fails but nothing was reported, a generic entry keeps the result non-empty.
    if (errors.empty()) errors.push_back("line 0: the document is not well-formed");
    return errors;
  }
  Validator validator(xmlSchemaNewValidCtxt(compiled.schema.get()));
  xmlSchemaSetValidStructuredErrors(validator.get(), Collect, &errors);
  // A nonzero result with no message still counts as invalid.
  if (xmlSchemaValidateDoc(validator.get(), doc.get()) != 0 && errors.empty())
    errors.push_back("line 0: the document is not valid");
  return errors;
}

std::vector<std::string> ElementsInErrors(const std::vector<std::string>& problems) {
  static const std::regex element("Element '\\{[^}]*\\}([A-Za-z0-9]+)'");
  std::vector<std::string> names;
  for (const std::string& problem : problems) {
    std::smatch m;
    // "Element '{ns}DigestValue': ..." gives "DigestValue"; a message that does not match is kept
    // whole.
    const std::string name = std::regex_search(problem, m, element) ? m[1].str() : problem;
    // Only repeats in a row collapse: A, A, B, A gives A, B, A.
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

}  // namespace zemotest
