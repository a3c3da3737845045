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

// The expected TXT files above are the writer's own output, rewritten on request; these lines
// are derived by hand from the TXT layouts and the sample's values (formats: CEP in 8 digits,
// address numbers of one or two digits zero-filled, telephone digits only, amounts with their
// kind's places, IE digits only, the homologation name, the references' key without prefix,
// check digits computed apart), so a fault that reaches the files cannot pass both. Only records
// whose group the writer opens appear: a reference's CPF (B20e) and CT-e key (B20i) are fields
// of their group's record, which has no place for them.
std::vector<std::string> TxtLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

TEST(NFeWGoldenTest, TxtRecordsDerivedByHand) {
  const std::vector<std::string> v200 = {
      "NOTA FISCAL|1",
      "A|2.00|NFe35140311222333000181550010000012341123456783",
      "B|35|12345678|VENDA DE MERCADORIA|0|55|1|1234|2014-03-10|2014-03-11|08:00:00|1|3550308|1|1|3|2|1|0|pagrel 1.0||",
      "B13|35140211222333000181550010000000991000000990",
      "B14|35|1402|11222333000181|01|2|4567",
      "B20a|31|1401|ISENTO|04|0|88",
      "B20j|2D|012|003456",
      "C|Comércio de Peças Ltda|Peças & Cia|110042490114||||3",
      "C02|11222333000181",
      "C05|Rua Augusta|007|Sala 2|Consolação|3550308|São Paulo|SP|01305000|1058|BRASIL|1133334444",
      "E|NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL|||compras@oficina.com.br",
      "E02|11444777000161",
      "E05|Avenida Brasil|1500||Centro|3304557|Rio de Janeiro|RJ|20040002|1058|BRASIL|2122223333",
      "F|Rua do Depósito|012||Brás|3550308|São Paulo|SP",
      "F02|11222333000181",
      "G|Rua da Entrega|S/N|Fundos|Centro|3304557|Rio de Janeiro|RJ",
      "G02a|52998224725",
      "H|1|",
      "I|P-100||Filtro de óleo|84212300||6102|UN|2.0000|50.0000000000|100.00||UN|2.0000|50.0000000000|||||1|||",
      "M|",
      "N",
      "N02|0|00|3|100.00|12.00|12.00",
      "O|||||999",
      "O08|53",
      "Q",
      "Q02|01|100.00|1.65|1.65",
      "S",
      "S02|01|100.00|7.60|7.60",
      "W",
      "W02|100.00|12.00|0.00|0.00|100.00|0.00|0.00|0.00|0.00|0.00|1.65|7.60|0.00|100.00|",
      "X|9",
  };
  // Layout 1.10: a nine-digit numeric code, no exit time, contingency, CRT or e-mail; the places
  // name their CNPJ first (a CPF has no place there); unit values with four places.
  const std::vector<std::string> v110 = {
      "NOTA FISCAL|1",
      "A|1.10|NFe35140311222333000181550010000012340123456785",
      "B|35|012345678|VENDA DE MERCADORIA|0|55|1|1234|2014-03-10|2014-03-11|1|3550308|1|1|5|2|1|0|pagrel 1.0",
      "B13|35140211222333000181550010000000991000000990",
      "B14|35|1402|11222333000181|01|2|4567",
      "C|Comércio de Peças Ltda|Peças & Cia|110042490114|||",
      "C02|11222333000181",
      "C05|Rua Augusta|007|Sala 2|Consolação|3550308|São Paulo|SP|01305000|1058|BRASIL|1133334444",
      "E|NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL||",
      "E02|11444777000161",
      "E05|Avenida Brasil|1500||Centro|3304557|Rio de Janeiro|RJ|20040002|1058|BRASIL|2122223333",
      "F|11222333000181|Rua do Depósito|012||Brás|3550308|São Paulo|SP",
      "G||Rua da Entrega|S/N|Fundos|Centro|3304557|Rio de Janeiro|RJ",
      "H|1|",
      "I|P-100||Filtro de óleo|84212300|||6102|UN|2.0000|50.0000|100.00||UN|2.0000|50.0000|||",
      "M|",
      "N",
      "N02|0|00|3|100.00|12.00|12.00",
      "O|||||999",
      "O08|53",
      "Q",
      "Q02|01|100.00|1.65|1.65",
      "S",
      "S02|01|100.00|7.60|7.60",
      "W",
      "W02|100.00|12.00|0.00|0.00|100.00|0.00|0.00|0.00|0.00|0.00|1.65|7.60|0.00|100.00|",
      "X|9",
  };
  EXPECT_EQ(TxtLines(Write({"", 2.00, References, ""}, true)), v200);
  EXPECT_EQ(TxtLines(Write({"", 1.10, References, ""}, true)), v110);
}

TEST(NFeWGoldenTest, DocumentsAreValidAgainstTheOfficialSchemas) {
  for (const GoldenRow& row : kRows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(zemotest::SchemaErrors(Write(row), row.schema), std::vector<std::string>());
  }
}

}  // namespace
