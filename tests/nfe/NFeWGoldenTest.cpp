// Whole documents compared byte for byte with the expected files under tests/data/nfe/.
//
// The expected files are the writer's current output, checked by hand when they were made. To
// rewrite them after a deliberate change of the output, run the tests with ZEMO_UPDATE_GOLDEN=1
// and review the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Text1252.h"
#include "nfe/NFeW.h"
#include "tests/nfe/NFeWTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace kivNFe;
using kivNFeW::TNFeW;

namespace {

constexpr const char* kCpfIssuerKey = "35140311144477735000550010000012341123456780";

struct GoldenRow {
  const char* file;     // under tests/data/nfe/
  double version;
  std::function<void(TNFe&)> change;
  const char* schema;   // relative to the official schema folder
};

void Sign(TNFe& nfe) {
  nfe.signature.DigestValue = "n3hZ0RvBqH1ZtYi1y0bm+0k3Bn8=";
  nfe.signature.SignatureValue = "c2lnbmF0dXJlIG9mIHRoZSBzYW1wbGUgZG9jdW1lbnQ=";
  nfe.signature.X509Certificate = "Y2VydGlmaWNhdGUgb2YgdGhlIHNhbXBsZSBpc3N1ZXI=";
}

void CpfIssuerAuthorised(TNFe& nfe) {
  nfewtest::MakeCpfIssuer(nfe);
  nfe.infNFe.ID = std::string("NFe") + kCpfIssuerKey;
  nfewtest::Authorise(nfe);
}

void References(TNFe& nfe) {
  nfewtest::AddReferences(nfe);
  nfewtest::AddPlacesAndAvulsa(nfe);
  nfe.Avulsa = TAvulsa();
  // Persons authorised to obtain the XML exist from layout 3.00 on.
  if (nfe.infNFe.Versao() >= 3.00) nfe.autXML.Add().CNPJCPF = "11144477735";
}

void ForeignRecipient(TNFe& nfe) {
  nfewtest::MakeForeignRecipient(nfe);
  nfe.Det[0].Prod.CFOP = "7101";
}

const GoldenRow kRows[] = {
    {"nfe-200-emitente-cpf.xml", 2.00, CpfIssuerAuthorised, "nfe-2.00/procNFe_v2.00.xsd"},
    {"nfe-310-emitente-cpf.xml", 3.10, CpfIssuerAuthorised, "nfe-3.10/procNFe_v3.10.xsd"},
    {"nfe-200-referencias.xml", 2.00, References, "nfe-2.00/nfe_v2.00.xsd"},
    {"nfe-310-referencias.xml", 3.10, References, "nfe-3.10/nfe_v3.10.xsd"},
    {"nfe-200-destinatario-exterior.xml", 2.00, ForeignRecipient, "nfe-2.00/nfe_v2.00.xsd"},
    {"nfe-310-destinatario-exterior.xml", 3.10, ForeignRecipient, "nfe-3.10/nfe_v3.10.xsd"},
};

std::string DataPath(const std::string& file) { return std::string(ZEMO_TEST_DATA) + "/nfe/" + file; }

bool UpdateGolden() {
  const char* update = std::getenv("ZEMO_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// The expected file is UTF-8; the writer's text is Windows-1252.
void ExpectSameAsFile(const std::string& actual, const std::string& file) {
  const std::string path = DataPath(file);
  if (UpdateGolden()) rtl::WriteWholeFile(path, text1252::ToUtf8(actual));
  ASSERT_TRUE(rtl::FileExists(path)) << path;
  const std::optional<std::string> expected = text1252::FromUtf8(rtl::ReadWholeFile(path));
  ASSERT_TRUE(expected.has_value()) << path << " is not UTF-8";
  EXPECT_EQ(actual, *expected) << file;
}

std::string Write(const GoldenRow& row, bool txt = false) {
  TNFe nfe;
  nfewtest::FillSample(nfe, row.version);
  Sign(nfe);
  row.change(nfe);
  TNFeW writer(nfe);
  writer.Opcoes.GerarTXTSimultaneamente = txt;
  writer.GenerateXml();
  std::string alerts;
  for (int i = 0; i < writer.Gerador.ListaDeAlertas.Count(); ++i) alerts += writer.Gerador.ListaDeAlertas[i] + "\n";
  EXPECT_EQ(alerts, "") << row.file;
  return txt ? writer.Gerador.ArquivoFormatoTXT : writer.Gerador.ArquivoFormatoXML;
}

TEST(NFeWGoldenTest, DocumentsAreWrittenExactly) {
  for (const GoldenRow& row : kRows) {
    SCOPED_TRACE(row.file);
    ExpectSameAsFile(Write(row), row.file);
  }
}

TEST(NFeWGoldenTest, TxtDocumentsAreWrittenExactly) {
  const GoldenRow rows[] = {{"nfe-110-referencias.txt", 1.10, References, ""},
                            {"nfe-200-referencias.txt", 2.00, References, ""}};
  for (const GoldenRow& row : rows) {
    SCOPED_TRACE(row.file);
    ExpectSameAsFile(Write(row, true), row.file);
  }
}

TEST(NFeWGoldenTest, DocumentsAreValidAgainstTheOfficialSchemas) {
  for (const GoldenRow& row : kRows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(zemotest::SchemaErrors(Write(row), row.schema), std::vector<std::string>());
  }
}

}  // namespace
