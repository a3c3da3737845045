// Document kinds and schema validation. Schemas are compiled once per file and kept for the
// life of the process; the engine never reaches the network, neither for the document nor for
// the schema includes.
#include <libxml/xmlschemas.h>

#include <array>
#include <map>
#include <mutex>
#include <string_view>

#include "foundation/DFeUtil.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/Rtl.h"
#include "foundation/Text1252.h"
#include "foundation/Util.h"
#include "services/CTeUtil.h"
#include "services/XmlEngine.h"

namespace {

using ZemoXmlEngine::FirstError;

constexpr std::string_view kCteNamespace = "http://www.portalfiscal.inf.br/cte";

struct EventKind {
  std::string_view code;
  int kind;
};
constexpr std::array<EventKind, 6> kEventKinds{{
    {"110111", 6}, {"110113", 7}, {"210200", 8}, {"210210", 9}, {"210220", 10}, {"210240", 11}}};

// The schema of each document kind (kind 4, no known document, has none).
struct DocumentSchema {
  int kind;
  std::string_view file;
};
constexpr std::array<DocumentSchema, 10> kDocumentSchemas{{
    {1, "cte_v1.04.xsd"},
    {2, "cancCte_v1.04.xsd"},
    {3, "inutCte_v1.04.xsd"},
    {5, "eventoCTe_v1.04.xsd"},
    {6, "eventoCTe_v1.04.xsd"},
    {7, "eventoCTe_v1.04.xsd"},
    {8, "eventoCTe_v1.04.xsd"},
    {9, "eventoCTe_v1.04.xsd"},
    {10, "eventoCTe_v1.04.xsd"},
    {11, "eventoCTe_v1.04.xsd"}}};

// The parts validated on their own: the modal groups of a normal CT-e, then the event details.
// The multimodal schema name keeps version 0.00: layout 1.04 published no multimodal schema.
struct PartSchema {
  std::string_view tag;
  std::string_view file;
};
constexpr std::array<PartSchema, 6> kModalSchemas{{
    {"aereo", "cteModalAereo_v1.04.xsd"},
    {"aquav", "cteModalAquaviario_v1.04.xsd"},
    {"duto", "cteModalDutoviario_v1.04.xsd"},
    {"ferrov", "cteModalFerroviario_v1.04.xsd"},
    {"rodo", "cteModalRodoviario_v1.04.xsd"},
    {"multimodal", "cteMultiModal_v0.00.xsd"}}};
constexpr std::array<PartSchema, 4> kEventDetailSchemas{{
    {"evEPECCTe", "evEPECCTe_v1.04.xsd"},
    {"evCancCTe", "evCancCTe_v1.04.xsd"},
    {"evRegMultimodal", "evMultimodal_v1.04.xsd"},
    {"evCCeCTe", "evCCeCTe_v1.04.xsd"}}};

std::string SchemaFolder(const std::string& given) {
  if (DFeUtil::IsEmpty(given)) return DFeUtil::ApplicationPath() + "Schemas/";
  return ZemoUtil::WithTrailingPathDelimiter(given);
}

// Compiled schemas by file, kept for the life of the process.
class SchemaCache {
 public:
  ~SchemaCache() {
    for (auto& [file, schema] : schemas_) xmlSchemaFree(schema);
  }
  // The compiled schema of `file`; raises with the file name and the engine's reason when it
  // does not compile.
  xmlSchemaPtr Get(const std::string& file) {
    std::lock_guard lock(mutex_);
    if (auto it = schemas_.find(file); it != schemas_.end()) return it->second;
    FirstError first;
    ZemoXmlEngine::ScopedErrors errors(first);
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewParserCtxt(file.c_str()), xmlSchemaFreeParserCtxt);
    xmlSchemaPtr schema = nullptr;
    if (parser) {
      xmlSchemaSetParserStructuredErrors(parser.get(), FirstError::Handler, &first);
      schema = xmlSchemaParse(parser.get());
    }
    if (schema == nullptr)
      throw Exception("Erro ao carregar o Schema " + file + ": " +
                      (first.message.empty() ? std::string("schema inválido") : first.message));
    schemas_.emplace(file, schema);
    return schema;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, xmlSchemaPtr> schemas_;
};

SchemaCache& Schemas() {
  static SchemaCache cache;
  return cache;
}

// Validates the text against `fileName` of the schema folder (checked in this order: the
// folder, the file, the document being well-formed, the schema).
bool ValidateWith(std::string_view xml, std::string& message, const std::string& schemaFolder, std::string_view fileName) {
  message.clear();
  ZemoXmlEngine::EnsureInitialised();
  const std::string folder = SchemaFolder(schemaFolder);
  if (!rtl::DirectoryExists(folder)) throw Exception("Diretório de Schemas não encontrado\r\n" + folder);
  const std::string file = fileName.empty() ? std::string() : folder + std::string(fileName);
  if (file.empty() || !rtl::FileExists(file)) throw Exception("Arquivo de Schema não encontrado:\r\n" + file);
  xmlSchemaPtr schema = Schemas().Get(file);

  std::string parseError;
  ZemoXmlEngine::DocPtr doc = ZemoXmlEngine::Parse(text1252::ToUtf8(xml), parseError);
  if (!doc) {
    message = parseError;
    return false;
  }
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> validator(xmlSchemaNewValidCtxt(schema),
                                                                                     xmlSchemaFreeValidCtxt);
  if (!validator) throw Exception("Sem memória para validar o XML");
  FirstError first;
  xmlSchemaSetValidStructuredErrors(validator.get(), FirstError::Handler, &first);
  const int code = xmlSchemaValidateDoc(validator.get(), doc.get());
  if (code == 0) return true;
  message = first.message.empty() ? "erro " + rtl::IntToStr(code) : first.message;
  return false;
}

// Takes the element `tag` of `part` again, alone, in the CT-e namespace, when `part` holds its
// bare opening tag.
bool Rewrap(std::string& part, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  if (part.find(open) == std::string::npos) return false;
  part = "<" + std::string(tag) + " xmlns=\"" + std::string(kCteNamespace) + "\">" +
         ZemoUtil::ExtractElement(part, tag, false) + "</" + std::string(tag) + ">";
  return true;
}

}  // namespace

int CTeUtil::GetDocumentKind(std::string_view xml, int& position) {
  position = 0;
  for (const auto& [marker, kind] : {std::pair<std::string_view, int>{"<infCte", 1}, {"<infCanc", 2}, {"<infInut", 3}}) {
    if (const std::size_t at = xml.find(marker); at != std::string_view::npos) {
      position = static_cast<int>(at) + 1;
      return kind;
    }
  }
  const std::size_t at = xml.find("<infEvento");
  if (at == std::string_view::npos) return 4;
  position = static_cast<int>(at) + 1;
  const std::string code = rtl::Trim(ZemoUtil::SubstringBetween(xml, "<tpEvento>", "</tpEvento>"));
  for (const EventKind& e : kEventKinds)
    if (code == e.code) return e.kind;
  return 5;
}

bool CTeUtil::ValidateSchema(std::string_view xml, std::string& message, const std::string& schemaFolder) {
  int position = 0;
  const int kind = GetDocumentKind(xml, position);
  std::string_view file;
  for (const DocumentSchema& s : kDocumentSchemas)
    if (s.kind == kind) file = s.file;
  return ValidateWith(xml, message, schemaFolder, file);
}

bool CTeUtil::ValidatePart(std::string_view xml, std::string& message, const std::string& schemaFolder) {
  // Each test runs on what the one before left, so the last group found is the one validated.
  std::string part = ZemoUtil::ExtractElement(xml, "infModal", false);
  std::string_view file;
  for (const PartSchema& s : kModalSchemas)
    if (Rewrap(part, s.tag)) file = s.file;
  if (file.empty()) {
    part = std::string(xml);
    for (const PartSchema& s : kEventDetailSchemas)
      if (Rewrap(part, s.tag)) file = s.file;
  }
  part = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" + part;
  if (file.empty()) throw Exception("Modal não encontrado no XML.");
  return ValidateWith(part, message, schemaFolder, file);
}

bool CTeUtil::Validate(std::string_view xml, std::string& message, const std::string& schemaFolder) {
  if (xml.find("<infCTeNorm>") != std::string_view::npos || xml.find("<infEvento") != std::string_view::npos) {
    message.clear();
    if (!ValidateSchema(xml, message, schemaFolder)) return false;
    message.clear();
    return ValidatePart(xml, message, schemaFolder);
  }
  return ValidateSchema(xml, message, schemaFolder);
}
