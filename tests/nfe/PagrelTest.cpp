// The NF-e page converter as a whole: the builder's cut into sections and items, the pages it
// refuses, and the realistic sample pages run through the real executable with their exact XML
// and the official schema.
#include "nfe/Pagrel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Text1252.h"
#include "tests/nfe/PagrelTestSupport.h"
#include "tests/support/SchemaValidation.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;
using namespace ZemoPagrel;
using pagreltest::Cell;
using pagreltest::Legend;
using pagreltest::Reduced;

namespace {

const std::string kNoNFeKey =
    "A página não é a consulta de uma NF-e: não mostra uma chave de acesso de 44 dígitos do modelo 55.";

// The product section up to the first item: title and column headers make 87 characters.
const std::string kProductsHead = "Dados dos Produtos e Serviços|&|Num.|&|Descrição|&|Qtd.|&|Unidade Comercial|&|Valor(R$)";

std::string ItemRow(int n) { return "|&|" + std::to_string(n) + "|&|PRODUTO " + std::to_string(n) + "|&|1,0000|&|UN|&|1,00"; }

TEST(PagrelTest, ProductsHeadIsEightySevenCharacters) { EXPECT_EQ(kProductsHead.size(), 87U); }

TEST(PagrelTest, ItemTextsAreCutAtTheNumberedRows) {
  std::string products = kProductsHead;
  for (int n = 1; n <= 3; ++n) products += ItemRow(n);
  const std::vector<std::string_view> items = SplitItemTexts(products);
  ASSERT_EQ(items.size(), 3U);
  EXPECT_EQ(items[0], ItemRow(1));
  EXPECT_EQ(items[1], ItemRow(2));
  EXPECT_EQ(items[2], ItemRow(3));
}

TEST(PagrelTest, AtMostNineHundredNinetyItems) {
  std::string products = kProductsHead;
  for (int n = 1; n <= 995; ++n) products += ItemRow(n);
  const std::vector<std::string_view> items = SplitItemTexts(products);
  ASSERT_EQ(items.size(), 990U);
  EXPECT_EQ(items.back(), ItemRow(990));
}

TEST(PagrelTest, AShortProductsPartGivesOneEmptyItem) {
  for (const std::string& products : {std::string(), kProductsHead, kProductsHead.substr(0, 40)}) {
    const std::vector<std::string_view> items = SplitItemTexts(products);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0], "");
  }
}

// A separated page text with the sections in page order.
std::string PageText(const std::string& key, const std::string& recipientTitle, const std::string& products) {
  return Reduced(Cell("Chave de Acesso", key) + Cell("Número", "12") + Legend("Dados do Emitente") +
                 Cell("Nome / Razão Social", "EMITENTE") + Legend(recipientTitle) +
                 Cell("Nome / Razão Social", "DESTINATARIO") + Legend("Dados do Transporte") +
                 Cell("Modalidade do Frete", "9 - Sem Ocorrência de Transporte") +
                 Legend("Dados dos Produtos e Serviços") + products);
}

const std::string kKey = "3514 0312 3456 7800 0195 5500 1000 0045 2111 0293 8471";

TEST(PagrelTest, SectionsInPageOrder) {
  for (const std::string title : {"Dados do Destinatário", "Dados do Remetente"}) {
    kivNFe::TNFe nfe;
    FillNFeFromPageText(PageText(kKey, title, ""), nfe);
    EXPECT_EQ(nfe.infNFe.ID, "35140312345678000195550010000045211102938471") << title;
    EXPECT_EQ(nfe.Emit.xNome, "EMITENTE") << title;
    EXPECT_EQ(nfe.Dest.xNome, "DESTINATARIO") << title;
    EXPECT_EQ(nfe.Transp.modFrete, kivConversao::mfSemFrete) << title;
    // The products part is shorter than 88 characters: one item from the empty text.
    ASSERT_EQ(nfe.Det.Count(), 1) << title;
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 1) << title;
    EXPECT_EQ(nfe.Det[0].Prod.xProd, "") << title;
  }
}

TEST(PagrelTest, ItemsAreNumberedInOrder) {
  const std::string page =
      "<td>Num.</td><td>Descrição</td><td>Qtd.</td><td>Unidade Comercial</td><td>Valor(R$)</td>"
      "<tr><td>1</td><td>PARAFUSO</td><td>1,0000</td><td>UN</td><td>1,00</td></tr><tr><td>" +
      Cell("CFOP", "5102") + Cell("Código EAN Comercial", "") + "</td></tr><tr><td>2</td><td>PORCA</td><td>2,0000</td><td>PC</td><td>2,00</td></tr>";
  kivNFe::TNFe nfe;
  FillNFeFromPageText(PageText(kKey, "Dados do Destinatário", page), nfe);
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
  EXPECT_EQ(nfe.Det[0].Prod.xProd, "PARAFUSO");
  EXPECT_EQ(nfe.Det[0].Prod.CFOP, "5102");
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[1].Prod.xProd, "PORCA");
  EXPECT_EQ(nfe.Det[1].Prod.uCom, "PC");
}

TEST(PagrelTest, PagesWithoutAnNFeKeyAreRefused) {
  const std::string rows[] = {
      "",                                                                // nothing at all
      Reduced(Cell("Número", "12") + Legend("Dados do Emitente")),       // no key
      PageText("3514 0312 3456 7800 0195 5700 1000 0045 2111 0293 8471", "Dados do Destinatário", ""),  // a CT-e key
      PageText("3514 0312 3456 7800 0195 5500 1000 0045 2111 0293 847", "Dados do Destinatário", ""),   // 43 digits
      Reduced(Cell("Chave de Acesso", kKey) + Cell("Número", "12")),    // no issuer title: no identification part
  };
  for (const std::string& text : rows) {
    try {
      BuildNFeXmlFromPageText(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kNoNFeKey);
    }
  }
}

// Pages far larger than any real one, and broken in the ways that make a careless reader rescan
// or loop: each must be read in time proportional to its size (ctest's time limit catches a
// reader that is not).
TEST(PagrelTest, HugeAndBrokenPagesAreReadInOnePass) {
  const std::string head = "<html><body class=\"p\"><table><tr>" + Cell("Chave de Acesso", kKey) + Legend("Dados do Emitente");
  const std::string tail = "</tr></table></body></html>";
  const std::string mega(2'000'000, 'x');
  std::string manyCells;
  for (int n = 0; n < 100'000; ++n) manyCells += "<td>Valor</td>";
  std::string manyBatches = Legend("Dados dos Produtos e Serviços") + "<td>|Detalhamento específico dos medicamentos|</td>";
  for (int n = 1; n <= 998; ++n) manyBatches += "<td>Medicamento " + std::to_string(n) + "</td>" + mega.substr(0, 2000);
  const std::string pages[] = {
      head + "<td>" + mega + tail,                                  // one entry of two million characters
      head + "<" + mega + tail,                                     // a tag that never closes
      head + "<script>" + mega + tail,                              // a script that never ends
      head + manyCells + tail,                                      // a hundred thousand entries
      head + Legend("Dados do Transporte") + "<td>Duplicatas</td><td>Valor</td><td>" + mega +
          "</td><td>Informações Adicionais</td>" + Legend("Dados dos Produtos e Serviços") + tail,
      head + manyBatches + tail,                                    // 998 medicine batches without labels
  };
  for (const std::string& page : pages) {
    kivNFe::TNFe nfe;
    FillNFeFromPageText(ReduceNFePage(page), nfe);
    EXPECT_EQ(nfe.infNFe.ID, "35140312345678000195550010000045211102938471");
  }
}

// ---- The executable -----------------------------------------------------------------------------

using zemotest::ReadFile;
using zemotest::WriteFile;

const fs::path kData = fs::path(ZEMO_TEST_DATA) / "nfepage";

struct Sample {
  const char* name;
  const char* key;
  // Elements the schema rejects because the page readers never fill them.
  std::vector<std::string> unfilled;
  // The console lines after the saved one: the writer's alerts about those elements.
  std::string alerts;
};

// The alert line of a vehicle element of item 3 the page readers never fill.
std::string VehicleAlert(const std::string& idTagAndDescription) {
  return "TAG:<nfeProc versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><det nItem=\"3\"><prod><veicProd> ID:" +
         idTagAndDescription + ") - Nenhum valor informado.\n";
}

const Sample kSamples[] = {
    {"varios-itens", "35140312345678000195550010000045211102938471", {}, ""},
    {"emitente-cpf", "31140500012345678909559200000000171103847567", {}, ""},
    {"cancelada", "41140244555666000181550010000012001108473627", {}, ""},
    // The vehicle reader fills chassis, colour, serial, fuel, engine and the two years only; the
    // other mandatory vehicle elements are written empty.
    {"combustivel-medicamento-veiculo", "43140633444555000181550020000789011105619289",
     {"pot", "cilin", "pesoL", "pesoB", "CMT", "dist", "tpPint", "VIN", "cMod", "cCorDENATRAN"},
     "ATENÇÃO: o documento foi gerado com 3 alertas:\n" + VehicleAlert("J06/pot(Potência Motor") +
         VehicleAlert("J07/cilin(Cilindradas") + VehicleAlert("J13/CMT(Capacidade Máxima de Tração")},
};


// True once the writer writes the groups after the head (items, totals, transport, billing,
// additional information); the whole-document checks need them.
class PagrelProgramTest : public ::testing::Test {
 protected:
  // Runs the program on the page saved under the key; the console output without its time line.
  std::string Convert(const std::string& key, const std::string& page) {
    WriteFile(folder_ / "exehtms" / (key + ".htm"), page);
    return program_.Run({key});
  }

  std::string Found(const std::string& key) const {
    return "Primeira linha iniciada com sucesso.\nO arquivo \"" + (folder_ / "exehtms" / (key + ".htm")).string() +
           "\" foi encontrado.\n";
  }
  std::string Saved(const std::string& key) const {
    return "O arquivo \"" + (folder_ / "exexmls" / (key + ".xml")).string() + "\" foi salvo com sucesso.\n";
  }
  fs::path Output(const std::string& key) const { return folder_ / "exexmls" / (key + ".xml"); }

  zemotest::ProgramFolder program_;
  const fs::path folder_ = program_.Path();
};

TEST_F(PagrelProgramTest, RefusedPagesPrintTheErrorAndWriteNothing) {
  const std::string key = kSamples[0].key;
  const std::string sample = ReadFile(kData / "varios-itens.htm");
  const std::string vehicle = ReadFile(kData / "combustivel-medicamento-veiculo.htm");
  struct Row {
    const char* rule;
    std::string page, error;
  } rows[] = {
      {"a page without a key",
       text1252::ToUtf8("<html><body class=\"x\"><p>Consulta indisponível no momento.</p></body></html>"), kNoNFeKey},
      {"a page cut off halfway", sample.substr(0, sample.find("<div id=\"aba_nft_5\"")), kNoNFeKey},
      {"a page of another document kind", ReadFile(kData / "outro-documento-cte.htm"), kNoNFeKey},
      {"a vehicle year that is no integer",
       // The page file is UTF-8.
       std::regex_replace(vehicle, std::regex(text1252::ToUtf8("Ano Modelo de Fabricação</label><span>2015")),
                          text1252::ToUtf8("Ano Modelo de Fabricação</label><span>2015/2016")),
       "'2015/2016' is not a valid integer value"},
      {"a date that is no date", std::regex_replace(sample, std::regex("17/03/2014 09:12:45"), "31/02/2014 09:12:45"),
       "A data \"31/02/2014 09:12:45\" do campo \"Data de Emissão\" da página não pôde ser lida."},
      {"a page whose products part shows no item",
       sample.substr(0, sample.find(text1252::ToUtf8("Dados dos Produtos e Serviços"))) +
           text1252::ToUtf8("Dados dos Produtos e Serviços</legend><p>Itens indisponíveis</p></fieldset></div></body></html>"),
       "A página não mostra nenhum item da NF-e que possa ser lido: não foram encontrados o código e a "
       "descrição de nenhum produto."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Convert(key, r.page), Found(key) + text1252::ToUtf8("ERRO: " + r.error) + "\n") << r.rule;
    EXPECT_FALSE(fs::exists(Output(key))) << r.rule;
  }
}

TEST_F(PagrelProgramTest, SamplePagesGiveTheirExactXml) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    // The pages that validate convert without alerts.
    EXPECT_EQ(Convert(s.key, ReadFile(kData / (std::string(s.name) + ".htm"))),
              Found(s.key) + Saved(s.key) + text1252::ToUtf8(s.alerts));
    EXPECT_EQ(ReadFile(Output(s.key)), ReadFile(kData / (std::string(s.name) + ".xml")));
  }
}

TEST_F(PagrelProgramTest, DatesWithTheirUtcOffsetReadAsTheLocalTimeShown) {
  // Pages of layout 3.10 show "17/03/2014 09:12:45-03:00" and "17/03/2014 às 14:00:00-03:00".
  const Sample& s = kSamples[0];
  const std::string page = std::regex_replace(ReadFile(kData / (std::string(s.name) + ".htm")),
                                              std::regex("([0-9]{2}/[0-9]{2}/[0-9]{4} [^<]*[0-9]{2}:[0-9]{2}:[0-9]{2})<"),
                                              "$1-03:00<");
  ASSERT_NE(page.find("09:12:45-03:00"), std::string::npos);
  ASSERT_NE(page.find("14:00:00-03:00"), std::string::npos);
  EXPECT_EQ(Convert(s.key, page), Found(s.key) + Saved(s.key));
  EXPECT_EQ(ReadFile(Output(s.key)), ReadFile(kData / (std::string(s.name) + ".xml")));
}

TEST_F(PagrelProgramTest, SamplePagesValidateAgainstTheOfficialSchema) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    Convert(s.key, ReadFile(kData / (std::string(s.name) + ".htm")));
    const std::vector<std::string> errors = zemotest::SchemaErrors(ReadFile(Output(s.key)), "nfe-3.10/procNFe_v3.10.xsd");
    EXPECT_EQ(zemotest::ElementsInErrors(errors), s.unfilled);
    if (!s.unfilled.empty()) {
      for (const std::string& error : errors)  // every complaint is about an empty value
        EXPECT_TRUE(error.find("has a length of '0'") != std::string::npos ||
                    error.find("The value ''") != std::string::npos)
            << error;
    }
  }
}

}  // namespace
