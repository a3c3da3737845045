// Hostile text in a saved page (quotes, XML specials, markup, control characters, characters the
// code page lacks, four-byte UTF-8, broken or sneaky UTF-8) is carried into the document's fields:
// whatever the page holds, every XML the program saves must be well-formed. The pages go through
// the real executable, copied into a temporary program folder, and each saved file is parsed by
// libxml2 exactly as it lies on disk.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using zemotest::ReadFile;
using zemotest::WriteFile;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A sample page of each model, with the texts the hostile text takes the place of: the issuer's
// name (compared after the conversion) and an address line, which reach the document through the
// generator; and the digest value, which reaches the authorisation protocol written beside it.
struct PageTemplate {
  const char* name;
  const char* file;  // under tests/data
  const char* key;
  const char* issuerName;
  const char* street;
  const char* digest;  // the hostile text is put after it
};

const PageTemplate kTemplates[] = {
    {"CTe", "ctepage/31140504192567000168570020000008771200877357.htm",
     "31140504192567000168570020000008771200877357", "EXPRESSO SERRA VERDE TRANSPORTES LTDA",
     "AVENIDA DO CONTORNO", "Hn8Zq2VdL0mX4cT7wR1yK9pB6sE="},
    {"NFe", "nfepage/emitente-cpf.htm", "31140500012345678909559200000000171103847567", "JOAO BATISTA DE OLIVEIRA",
     "FAZENDA BOA VISTA ZONA RURAL", "HTRc5kPDQuNgwNNIEv+xRXuFuSE="},
};

// The hostile text as it stands in the page (UTF-8 bytes, as the portal saves them) and, where
// the result is plain, the issuer's name as the saved document must then give it: accents folded,
// anything outside printable ASCII blanked, characters the code page lacks as "?", blanks
// collapsed. Rows whose text is, or decodes to, markup or references ("<" spelled as an overlong
// form is a "<" once decoded), which each page reader treats its own way, only have to leave a
// well-formed document behind.
struct HostileRow {
  const char* name;
  std::string text;
  std::optional<std::string> issuerName;
  bool decodable = true;  // false: the page is refused before any conversion
};

const std::vector<HostileRow> kRows = {
    {"Quotes", "TRANSPORTES \"ALFA\" D'OESTE", "TRANSPORTES \"ALFA\" D'OESTE"},
    {"AmpersandReference", "ALFA &amp; BETA", "ALFA & BETA"},
    {"BareAmpersand", "ALFA & BETA &", "ALFA & BETA &"},
    {"LessAndGreaterReferences", "ALFA &lt;BETA&gt; &quot;G&quot;", std::nullopt},
    {"BareLessAndGreater", "ALFA < BETA > GAMA", std::nullopt},
    {"Markup", "ALFA <b>BETA</b> <!-- x --> ]]> <![CDATA[ y ]]>", std::nullopt},
    {"NumericReferences", "ALFA &#1; &#x1; &#0; &#x1F600; &#65; BETA", std::nullopt},
    {"ControlCharacters", "ALFA\x01\x07\x1b\x7f\x0b\x0c" "BETA\tGAMA", "ALFA BETA GAMA"},
    {"C1Controls", "ALFA\xc2\x81\xc2\x85\xc2\x9d" "BETA", "ALFA ? BETA"},
    {"Accents", "A\xc3\xa7\xc3\xa3o \xc3\x89PICA \xc3\x91" "ANDU", "Acao EPICA ANDU"},
    {"Windows1252Punctuation", "ALFA \xe2\x80\x93 BETA \xe2\x80\x9cX\xe2\x80\x9d \xe2\x82\xac", "ALFA BETA X"},
    {"OutsideWindows1252", "ALFA \xc4\x80 \xe4\xb8\xad \xef\xbf\xbf \xef\xbb\xbf BETA", "ALFA A ? ? ? BETA"},
    {"FourByteUtf8", "ALFA \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf BETA", "ALFA ? ? BETA"},
    {"OverlongAndSurrogate", "ALFA \xc0\xbc \xe0\x80\xa6 \xed\xa0\x80 BETA", std::nullopt},
    {"BrokenUtf8", "ALFA \xff BETA", std::nullopt, false},
    {"CutSequence", "ALFA \xe2\x80", std::nullopt, false},
};

// Failure messages name the row, not the bytes of the structures.
void PrintTo(const PageTemplate& page, std::ostream* out) { *out << page.name; }
void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.name; }

class HostilePagesTest : public ::testing::TestWithParam<std::tuple<PageTemplate, HostileRow>> {
 protected:
  std::string Run(const std::string& key) { return program_.Run({key}); }

  zemotest::ProgramFolder program_;
  const fs::path folder_ = program_.Path();
};

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The text of the issuer's name element, or nullopt when there is none.
std::optional<std::string> IssuerName(xmlDoc* doc) {
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(doc),
                                                                          xmlXPathFreeContext);
  const auto* path = reinterpret_cast<const xmlChar*>("//*[local-name()='emit']/*[local-name()='xNome']");
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> found(xmlXPathEvalExpression(path, context.get()),
                                                                       xmlXPathFreeObject);
  if (!found || !found->nodesetval || found->nodesetval->nodeNr != 1) return std::nullopt;
  xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

TEST_P(HostilePagesTest, SavedXmlIsWellFormed) {
  const auto& [page, row] = GetParam();
  const fs::path sample = fs::path(ZEMO_TEST_DATA) / page.file;
  std::string text = ReadFile(sample);
  ASSERT_NE(text.find(page.issuerName), std::string::npos);
  ASSERT_NE(text.find(page.digest), std::string::npos);
  text = ReplaceAll(text, page.issuerName, row.text);
  text = ReplaceAll(text, page.street, row.text);
  text = ReplaceAll(text, page.digest, page.digest + row.text);
  WriteFile(folder_ / "exehtms" / (std::string(page.key) + ".htm"), text);

  const std::string console = Run(page.key);
  const fs::path output = folder_ / "exexmls" / (std::string(page.key) + ".xml");
  if (!row.decodable) {
    EXPECT_NE(console.find("ERRO: "), std::string::npos) << console;
    EXPECT_FALSE(fs::exists(output));
    return;
  }
  // Each of these pages is a whole document: the hostile text must not stop it being saved.
  ASSERT_NE(console.find("foi salvo com sucesso."), std::string::npos) << console;
  const std::string saved = ReadFile(output);
  Doc doc(xmlReadMemory(saved.data(), static_cast<int>(saved.size()), "saved.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  ASSERT_NE(doc, nullptr) << "malformed XML saved:\n" << saved;
  const std::optional<std::string> issuer = IssuerName(doc.get());
  ASSERT_TRUE(issuer.has_value()) << saved;
  if (row.issuerName) {
    EXPECT_EQ(*issuer, *row.issuerName);
  }
}

std::string RowName(const ::testing::TestParamInfo<HostilePagesTest::ParamType>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Pages, HostilePagesTest,
                         ::testing::Combine(::testing::ValuesIn(kTemplates), ::testing::ValuesIn(kRows)), RowName);

}  // namespace
#include "tests/support/ProgramRun.h"
