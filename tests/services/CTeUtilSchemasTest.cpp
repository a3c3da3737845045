// Document kinds and schema validation over the official CT-e 1.04 schemas: signed documents of
// each kind, invalid ones with the engine's reason, the modal and event-detail parts, and the
// errors for missing or broken schema folders and files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/DFeUtil.h"
#include "services/CTeUtil.h"
#include "tests/services/ServicesSupport.h"

namespace {

using namespace zemotest;

TEST(CTeUtilSchemasTest, DocumentKindFromTheText) {
  const struct {
    std::string xml;
    int kind;
    int position;
  } cases[] = {
      {"<CTe><infCte Id=\"1\"/></CTe>", 1, 6},
      {"<x><infCanc/><infCte/></x>", 1, 14},
      {"<cancCTe><infCanc/></cancCTe>", 2, 10},
      {"<inutCTe><infInut/></inutCTe>", 3, 10},
      {"<e><infEvento><tpEvento> 110111 </tpEvento></infEvento></e>", 6, 4},
      {"<e><infEvento><tpEvento>110113</tpEvento>", 7, 4},
      {"<e><infEvento><tpEvento>210200</tpEvento>", 8, 4},
      {"<e><infEvento><tpEvento>210210</tpEvento>", 9, 4},
      {"<e><infEvento><tpEvento>210220</tpEvento>", 10, 4},
      {"<e><infEvento><tpEvento>210240</tpEvento>", 11, 4},
      {"<e><infEvento><tpEvento>110110</tpEvento>", 5, 4},
      {"<e><infEvento>", 5, 4},
      {"<CTe><infcte/></CTe>", 4, 0},
      {"", 4, 0},
  };
  for (const auto& c : cases) {
    int position = -1;
    EXPECT_EQ(CTeUtil::GetDocumentKind(c.xml, position), c.kind) << c.xml;
    EXPECT_EQ(position, c.position) << c.xml;
  }
}

std::string Signed(const std::string& xml) {
  std::string signedXml, message;
  CTeUtil::Sign(xml, *ClientCertificate(), signedXml, message);
  return signedXml;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CTeUtilSchemasTest, SignedDocumentsOfEachKind) {
  const std::string folder = CteSchemas();
  const std::string noSchema = "Arquivo de Schema não encontrado:\r\n" + folder + "/";
  const struct {
    const char* name;
    std::string xml;
    bool valid;
    std::string message;  // the reason of a failure, or the error raised
  } cases[] = {
      {"rodoviário", Signed(UnsignedGoldenCte("road.xml")), true, ""},
      {"aéreo", Signed(UnsignedGoldenCte("air.xml")), true, ""},
      {"aquaviário", Signed(UnsignedGoldenCte("waterway.xml")), true, ""},
      {"ferroviário", Signed(UnsignedGoldenCte("railway.xml")), true, ""},
      {"dutoviário", Signed(UnsignedGoldenCte("pipeline.xml")), true, ""},
      {"anulação (só o documento)", Signed(UnsignedGoldenCte("annulment.xml")), true, ""},
      {"cancelamento", Signed(Fixture1252(ServicesData("cancCTe.xml"))), true, ""},
      {"inutilização", Signed(Fixture1252(ServicesData("inutCTe.xml"))), true, ""},
      {"evento EPEC", Signed(Fixture1252(ServicesData("evento-epec.xml"))), true, ""},
      {"CFOP inválido", Signed(Replaced(UnsignedGoldenCte("road.xml"), "<CFOP>6353</CFOP>", "<CFOP>63</CFOP>")), false,
       "Element '{http://www.portalfiscal.inf.br/cte}CFOP': [facet 'pattern'] The value '63' is not accepted by the "
       "pattern '[123567][0-9]([0-9][1-9]|[1-9][0-9])'."},
      {"modal inválido", Signed(Replaced(UnsignedGoldenCte("road.xml"), "<RNTRC>12345678</RNTRC>", "<RNTRC>ABC</RNTRC>")),
       false, "Element '{http://www.portalfiscal.inf.br/cte}RNTRC': [facet 'pattern'] The value 'ABC' is not accepted "
              "by the pattern '[0-9]{8}'."},
      {"documento inválido: o modal não é visto",
       Signed(Replaced(Replaced(UnsignedGoldenCte("road.xml"), "<RNTRC>12345678</RNTRC>", "<RNTRC>ABC</RNTRC>"),
                       "<CFOP>6353</CFOP>", "<CFOP>63</CFOP>")),
       false,
       "Element '{http://www.portalfiscal.inf.br/cte}CFOP': [facet 'pattern'] The value '63' is not accepted by the "
       "pattern '[123567][0-9]([0-9][1-9]|[1-9][0-9])'."},
      {"sem assinatura", UnsignedGoldenCte("road.xml"), false,
       "Element '{http://www.portalfiscal.inf.br/cte}CTe': Missing child element(s). Expected is ( {http://www.w3.org/2000/09/xmldsig#}Signature )."},
      {"justificativa curta", Signed(Replaced(Fixture1252(ServicesData("inutCTe.xml")), "Numeração pulada por falha do sistema", "Curta")),
       false, "Element '{http://www.portalfiscal.inf.br/cte}xJust': [facet 'minLength'] The value has a length of '5'; "
              "this underruns the allowed minimum length of '15'."},
      {"evento com detalhe de schema ausente", Signed(Fixture1252(ServicesData("evento-cce.xml"))), false,
       noSchema + "evCCeCTe_v1.04.xsd"},
      {"cancelamento por evento", Signed(Fixture1252(ServicesData("evento-cancelamento.xml"))), false,
       noSchema + "evCancCTe_v1.04.xsd"},
      {"evento sem detalhe conhecido", Signed(Fixture1252(ServicesData("evento-passagem.xml"))), false,
       "Modal não encontrado no XML."},
      {"modal com atributo", Signed(Replaced(UnsignedGoldenCte("road.xml"), "<rodo>", "<rodo xmlns=\"http://www.portalfiscal.inf.br/cte\">")),
       false, "Modal não encontrado no XML."},
      {"mal formado", "<CTe><infCte Id=\"x\"><ide>", false, "Premature end of data in tag ide line 1"},
      {"nenhum documento conhecido", "<outro/>", false, "Arquivo de Schema não encontrado:\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.xml.empty());
    std::string message = "lixo";
    bool valid = !c.valid;
    const std::string error = ErrorOf([&] { valid = CTeUtil::Validate(c.xml, message, folder); });
    if (!error.empty()) {
      EXPECT_EQ(error, c.message);
      continue;
    }
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(message, c.message);
  }
}

TEST(CTeUtilSchemasTest, PartsAreWrappedInTheLayoutNamespace) {
  // The modal alone is valid only as its own document in the CT-e namespace.
  const std::string road = Signed(UnsignedGoldenCte("road.xml"));
  std::string message;
  EXPECT_TRUE(CTeUtil::ValidatePart(road, message, CteSchemas())) << message;
  const std::string multimodal =
      "<CTe><infCte><infCTeNorm><infModal versaoModal=\"1.04\"><multimodal><COTM>1</COTM></multimodal></infModal>";
  EXPECT_EQ(ErrorOf([&] { CTeUtil::ValidatePart(multimodal, message, CteSchemas()); }),
            "Arquivo de Schema não encontrado:\r\n" + CteSchemas() + "/cteMultiModal_v0.00.xsd");
  EXPECT_EQ(ErrorOf([&] { CTeUtil::ValidatePart("<CTe/>", message, CteSchemas()); }), "Modal não encontrado no XML.");
}

TEST(CTeUtilSchemasTest, SchemaFolderAndFileErrors) {
  TempFolder temp;
  const std::string broken = temp.Prefix() + "quebrado";
  std::filesystem::create_directories(broken);
  WriteFile(broken + "/cte_v1.04.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>");
  const std::string remote = temp.Prefix() + "remoto";
  std::filesystem::create_directories(remote);
  WriteFile(remote + "/cte_v1.04.xsd",
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"http://127.0.0.1:9/tipos.xsd\"/></xs:schema>");
  const std::string cte = "<CTe><infCte/></CTe>";
  const struct {
    std::string folder;
    std::string error;
  } cases[] = {
      {temp.Prefix() + "ausente", "Diretório de Schemas não encontrado\r\n" + temp.Prefix() + "ausente/"},
      {"", "Diretório de Schemas não encontrado\r\n" + DFeUtil::ApplicationPath() + "Schemas/"},
      {temp.Prefix(), "Arquivo de Schema não encontrado:\r\n" + temp.Prefix() + "cte_v1.04.xsd"},
      {broken, "Erro ao carregar o Schema " + broken + "/cte_v1.04.xsd: Premature end of data in tag schema line 1"},
      {remote, "Erro ao carregar o Schema " + remote + "/cte_v1.04.xsd: Attempt to load network entity http://127.0.0.1:9/tipos.xsd"},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(ErrorOf([&] { CTeUtil::ValidateSchema(cte, message, c.folder); }), c.error) << c.folder;
  }
}

}  // namespace
