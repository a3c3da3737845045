// Saved CT-e pages through the real executable: the console lines and the XML file, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Text1252.h"
#include "tests/support/SchemaValidation.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(ZEMO_TEST_DATA) + "/";
// The README's sample and the other sample pages, each named after its key.
const std::string kDemoKey = "35140307328159000189570010000045211104521630";
const std::string kOtherPayerKey = "31140504192567000168570020000008771200877357";
const std::string kPaperInvoiceKey = "41140258210437000130570010000120931312093489";

using zemotest::ReadFile;
using zemotest::WriteFile;

// The library's (and this source's) Windows-1252 text as the UTF-8 of pages and console.
std::string U(const std::string& cp1252) { return text1252::ToUtf8(cp1252); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class PagrelCTeRunTest : public ::testing::Test {
 protected:
  // Runs the program on the page (UTF-8 bytes) saved under the key; returns the console output
  // without the time line.
  std::string Convert(const std::string& key, const std::string& page) {
    WriteFile(PagePath(key), page);
    return program_.Run({key});
  }

  fs::path PagePath(const std::string& key) const { return folder_ / "exehtms" / (key + ".htm"); }
  fs::path XmlPath(const std::string& key) const { return folder_ / "exexmls" / (key + ".xml"); }

  std::string Found(const std::string& key) const {
    return "Primeira linha iniciada com sucesso.\nO arquivo \"" + PagePath(key).string() +
           "\" foi encontrado.\n";
  }
  std::string Saved(const std::string& key) const {
    return "O arquivo \"" + XmlPath(key).string() + "\" foi salvo com sucesso.\n";
  }

  zemotest::ProgramFolder program_;
  const fs::path folder_ = program_.Path();
};

TEST_F(PagrelCTeRunTest, PagesThatAreNotConvertedWriteNothing) {
  const std::string demo = ReadFile(kData + "demo/" + kDemoKey + ".htm");
  ASSERT_FALSE(demo.empty());
  struct Row {
    const char* what;
    std::string page, error;
  } rows[] = {
      {"a page without a key", ReadFile(kData + "ctepage/no-key.htm"),
       "A página não é a consulta de um CT-e: não traz a chave de acesso de 44 dígitos."},
      {"an NF-e page saved under a CT-e key", ReadFile(kData + "ctepage/nfe-page.htm"),
       "A página não é a consulta de um CT-e: não traz a chave de acesso de 44 dígitos."},
      {"a CT-e page showing an NF-e key",
       Replaced(demo, "3514 0307 3281 5900 0189 5700", "3514 0307 3281 5900 0189 5500"),
       "A página não é a consulta de um CT-e: a chave de acesso "
       "35140307328159000189550010000045211104521630 é de um documento de modelo 55."},
      {"an ICMS situation the conversion does not handle",
       Replaced(demo, U("00 - tributação normal ICMS"), U("20 - tributação com redução de BC do ICMS")),
       "A situação tributária do ICMS \"20 - tributação com redução de BC do ICMS\" não é "
       "convertida: só as situações 00 e 40 são aceitas."},
      {"a page without the ICMS situation", Replaced(demo, "<div class=\"header\">IMPOSTOS</div>", ""),
       "A página não informa a situação tributária (CST) do ICMS do CT-e."},
      {"a CFOP shown with its description", Replaced(demo, "<td>6353</td>", U("<td>6353 - Prestação</td>")),
       "'6353-' is not a valid integer value"},
      {"malformed UTF-8", Replaced(demo, U("Rodoviário"), "Rodovi\xC3" "rio"),
       "O arquivo \"" + PagePath(kDemoKey).string() +
           "\" não está codificado em UTF-8 válido e não foi convertido."},
  };
  for (const Row& r : rows) {
    WriteFile(XmlPath(kDemoKey), "earlier output");
    // The expected line is written in the library's Windows-1252; the console gets UTF-8.
    EXPECT_EQ(Convert(kDemoKey, r.page), Found(kDemoKey) + U("ERRO: " + r.error) + "\n")
        << r.what;
    EXPECT_EQ(ReadFile(XmlPath(kDemoKey)), "earlier output") << r.what;
  }
}

TEST_F(PagrelCTeRunTest, ADocumentWrittenWithAlertsIsSavedAndTheAlertsShown) {
  // Without the issuer's and the recipient's sections their mandatory fields are written empty.
  std::string page = ReadFile(kData + "demo/" + kDemoKey + ".htm");
  page = Replaced(page, "<div class=\"header\">DADOS DO EMITENTE</div>", "");
  page = Replaced(page, U("<div class=\"header\">DADOS DO DESTINATÁRIO</div>"), "");
  const std::string console = Convert(kDemoKey, page);
  ASSERT_EQ(console.substr(0, Found(kDemoKey).size() + Saved(kDemoKey).size()), Found(kDemoKey) + Saved(kDemoKey));
  EXPECT_FALSE(ReadFile(XmlPath(kDemoKey)).empty());

  std::vector<std::string> lines;
  std::size_t from = Found(kDemoKey).size() + Saved(kDemoKey).size();
  for (std::size_t end = console.find('\n', from); end != std::string::npos; end = console.find('\n', from)) {
    lines.push_back(console.substr(from, end - from));
    from = end + 1;
  }
  // The count, the first ten alerts and how many more.
  ASSERT_EQ(lines.size(), 12U) << console;
  const std::string head = U("ATENÇÃO: o documento foi gerado com ");
  ASSERT_EQ(lines[0].substr(0, head.size()), head);
  const int count = std::stoi(lines[0].substr(head.size()));
  EXPECT_EQ(lines[0], head + std::to_string(count) + " alertas:");
  for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(lines[i].substr(0, 4), "TAG:") << lines[i];
  EXPECT_EQ(lines[11], "... e mais " + std::to_string(count - 10) + (count == 11 ? " alerta." : " alertas."));
}

// The CTe element of an authorised document, as a document of its own.
std::string CTeElement(const std::string& xml) {
  const std::size_t start = xml.find("<CTe ");
  const std::size_t end = xml.find("</CTe>");
  if (start == std::string::npos || end == std::string::npos) return {};
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml.substr(start, end + 6 - start);
}


TEST_F(PagrelCTeRunTest, SamplePagesBecomeTheirDocuments) {
  // The protocol's verAplic is the process version (the page does not show the authority's), so
  // the authorised form validates. A paper invoice's CFOP is not shown on the page, so its nCFOP
  // is written as 0000 and that page alone misses the schema there. The pages convert without
  // alerts: the console shows the saved line and nothing after it.
  struct Row {
    std::string key, page;
    std::vector<std::string> invalidInCTe;
  } rows[] = {
      // Road transport taken by the sender, three NF-e keys, ICMS 00: the README's sample.
      {kDemoKey, kData + "demo/" + kDemoKey + ".htm", {}},
      // Taken by another party, recipient a person, addresses without a number, ICMS 40.
      {kOtherPayerKey, kData + "ctepage/" + kOtherPayerKey + ".htm", {}},
      // Taken by the recipient, the sender's paper invoice.
      {kPaperInvoiceKey, kData + "ctepage/" + kPaperInvoiceKey + ".htm", {"nCFOP"}},
  };
  for (const Row& r : rows) {
    const std::string page = ReadFile(r.page);
    ASSERT_FALSE(page.empty()) << r.page;
    EXPECT_EQ(Convert(r.key, page), Found(r.key) + Saved(r.key));
    const std::string xml = ReadFile(XmlPath(r.key));
    EXPECT_EQ(xml, ReadFile(kData + "ctepage/" + r.key + ".xml")) << r.key;
    EXPECT_EQ(zemotest::ElementsInErrors(zemotest::SchemaErrors(CTeElement(xml), "cte-1.04/cte_v1.04.xsd")), r.invalidInCTe)
        << r.key;
    EXPECT_EQ(zemotest::ElementsInErrors(zemotest::SchemaErrors(xml, "cte-1.04/procCTe_v1.04.xsd")), r.invalidInCTe)
        << r.key;
  }
}

}  // namespace
