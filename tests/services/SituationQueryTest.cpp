// The situation query on the fake transport: what each kind of answer does to the client, to the
// matching document and to the files (the authorised document, the combined document-and-events
// file), and that no answer can name a file or make the client use a stale reply file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cte/CTeConhecimentos.h"
#include "services/EventoCTe.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace clientstest;
using namespace kivConversao;

namespace {

const std::string kDigest = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";

// The protocol's application version differs from the answer's, so that the one the document
// takes can be told apart.
std::string Protocol(const std::string& key) {
  return "<protCTe versao=\"1.04\"><infProt Id=\"CTe135120000000001\"><tpAmb>2</tpAmb><verAplic>SP-CTe-21</verAplic>"
         "<chCTe>" + key + "</chCTe><dhRecbto>2012-05-10T10:20:30</dhRecbto><nProt>135120000000001</nProt><digVal>" +
         kDigest + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>";
}
const std::string kCancellation =
    "<retCancCTe versao=\"1.04\"><infCanc Id=\"ID135120000000002\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<verAplic>SP-CTe-20</verAplic><cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><chCTe>" +
    kKey + "</chCTe><dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000002</nProt></infCanc></retCancCTe>";
// The protocols the authorised document carries: the authorisation's, or the cancellation's.
const std::string kAuthorisedProtocol = Protocol(kKey);
const std::string kCancelledProtocol =
    "<protCTe versao=\"1.04\"><infProt Id=\"ID135120000000002\"><tpAmb>2</tpAmb><verAplic>SP-CTe-20</verAplic><chCTe>" +
    kKey + "</chCTe><dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000002</nProt><digVal></digVal>"
    "<cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo></infProt></protCTe>";

// The cancellation event of the key, signed with the test certificate, as the authority keeps it.
std::string CancellationEvent() {
  static const std::string processed = [] {
    morvEventoCTe::TEventoCTe request;
    auto& e = request.Evento.Add().InfEvento;
    e.tpAmb = taHomologacao;
    e.CNPJ = "11222333000181";
    e.chCTe = kKey;
    e.dhEvento = rtl::EncodeDate(2012, 5, 11) + rtl::EncodeTime(9, 0, 0, 0);
    e.tpEvento = teCancelamento;
    e.nSeqEvento = 1;
    e.detEvento.nProt = "135120000000001";
    e.detEvento.xJust = "Erro na emissao do conhecimento";
    request.GenerateXml();
    std::string signedXml, message;
    CTeUtil::Sign(request.Gerador.ArquivoFormatoXML, *zemotest::ClientCertificate(), signedXml, message);
    const std::string event = signedXml.substr(signedXml.find("<eventoCTe"));
    return "<procEventoCTe versao=\"1.04\" " + kCteNs + ">" + event +
           "<retEventoCTe versao=\"1.04\"><infEvento Id=\"ID135120000000003\"><tpAmb>2</tpAmb>"
           "<verAplic>SP-CTe-20</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
           "<xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" + kKey + "</chCTe><tpEvento>110111</tpEvento>"
           "<xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2012-05-11T09:00:05-03:00</dhRegEvento>"
           "<nProt>135120000000003</nProt></infEvento></retEventoCTe></procEventoCTe>";
  }();
  return processed;
}

// The answer with the signed cancellation event in place of "{EVENT}", when it has one.
std::string WithEvent(std::string answer) {
  const auto at = answer.find("{EVENT}");
  if (at != std::string::npos) answer.replace(at, 7, CancellationEvent());
  return answer;
}

std::string Answer(int cStat, const std::string& xMotivo, const std::string& parts) {
  return "<retConsSitCTe versao=\"1.04\" " + kCteNs + "><tpAmb>2</tpAmb><verAplic>SP-CTe-20</verAplic><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>" + parts + "</retConsSitCTe>";
}

// Where the signed CT-e of the case lies.
enum class Document {
  Collected,   // a document of the collection, saved at docs/<key>-cte.xml (its SavedFileName)
  SavedOnly,   // an empty collection and the file saved/<key>-cte.xml
  Other,       // a document of another key in the collection, and the file saved/<key>-cte.xml
};

struct SituationCase {
  const char* name;
  std::string answer;
  Document document;
  bool geralSalvar;                 // Geral.Salvar (request and reply copies in saved/)
  bool updateCancelled;             // Geral.AtualizarXMLCancelado
  bool result;
  const char* nProt;
  std::string resultMessage;
  bool confirmed;
  const char* statusText;           // of the collected document
  const char* documentProtocol;     // the collected document's procCTe.nProt afterwards
  std::string authorisedProtocol;   // the protocol of the authorised document; "" when none is made
  bool authorisedWritten;           // the authorised document replaces the CT-e file
  bool combined;                    // a <key>-CTeDFe.xml is written
  std::vector<std::string> files;   // every file afterwards
};

void PrintTo(const SituationCase& c, std::ostream* os) { *os << c.name; }

const std::string kCteFile = "cte/" + kKey + "-cte.xml";
const std::string kDocFile = "docs/" + kKey + "-cte.xml";
const std::string kSavedFile = "saved/" + kKey + "-cte.xml";
const std::string kStaleFile = "saved/" + kKey + "-sit.xml";
const std::string kCombinedFile = "cte/" + kKey + "-CTeDFe.xml";

class SituationQueryTest : public ::testing::TestWithParam<SituationCase> {};

TEST_P(SituationQueryTest, AnswerUpdatesTheDocumentAndWritesTheFiles) {
  const SituationCase& c = GetParam();
  Services s;
  s.settings().Arquivos().Salvar = true;
  s.settings().Geral().Salvar = true;
  s.settings().Geral().AtualizarXMLCancelado = c.updateCancelled;
  // A reply file an earlier call left behind, with another protocol: it must never be used.
  WriteText(s.folder.Path() / kStaleFile,
            Answer(100, "Autorizado o uso do CT-e",
                   "<protCTe versao=\"1.04\"><infProt><chCTe>" + kKey + "</chCTe><nProt>999999999999999</nProt>"
                   "<cStat>100</cStat></infProt></protCTe>"));
  s.settings().Geral().Salvar = c.geralSalvar;

  ZemoCTeConhecimentos::Conhecimento* document = nullptr;
  if (c.document == Document::Collected) {
    WriteText(s.folder.Path() / kDocFile, SignedRoadCte());
    document = &s.component.Conhecimentos().Add();
    document->CTe.infCTe.ID = "CTe" + kKey;
    document->SavedFileName = (s.folder.Path() / kDocFile).string();
  } else {
    WriteText(s.folder.Path() / kSavedFile, SignedRoadCte());
    if (c.document == Document::Other) s.component.Conhecimentos().Add().CTe.infCTe.ID = "CTe" + std::string(44, '1');
  }

  auto& client = s.ws().SituationQuery();
  client.chCTe = kKey;
  s.fake.Reply(200, Reply("cteConsultaCTResult", WithEvent(c.answer)));
  const bool result = client.Execute();

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(client.chCTe, kKey);
  EXPECT_EQ(client.nProt, c.nProt);
  EXPECT_EQ(client.ResultMessage, c.resultMessage);
  EXPECT_EQ(s.statuses, (std::vector<int>{4, 0}));
  if (document != nullptr) {
    EXPECT_EQ(document->Confirmed, c.confirmed);
    EXPECT_EQ(document->StatusText, c.statusText);
    EXPECT_EQ(document->CTe.procCTe.nProt, c.documentProtocol);
    // An updated document takes the application version and digest of the answer's protocol.
    const bool updated = *c.documentProtocol != '\0';
    EXPECT_EQ(document->CTe.procCTe.verAplic, updated ? "SP-CTe-21" : "");
    EXPECT_EQ(document->CTe.procCTe.digVal, updated ? kDigest : "");
  }
  EXPECT_EQ(s.FileNames(), c.files);

  const auto files = s.Files();
  const std::string authorisedFile = c.document == Document::Collected ? kDocFile : kSavedFile;
  const std::string authorised =
      !c.authorisedWritten
          ? text1252::ToUtf8(SignedRoadCte())
          : "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"1.04\" " + kCteNs + ">" +
                CteElement(SignedRoadCte()) + c.authorisedProtocol + "</cteProc>\r\n";
  ASSERT_TRUE(files.count(authorisedFile));
  EXPECT_EQ(files.at(authorisedFile), authorised);
  if (c.authorisedWritten) {
    EXPECT_EQ(zemotest::SchemaErrors(authorised, "cte-1.04/procCTe_v1.04.xsd"), std::vector<std::string>{});
    std::string output;
    EXPECT_TRUE(SignatureVerifies(authorised, 1, output)) << output;
  }
  if (c.document == Document::Collected && files.count(kCteFile)) {
    EXPECT_EQ(files.at(kCteFile), Saved(document->GenerateXml()));
  }

  if (c.combined) {
    const std::string combined = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><CTeDFe><procCTe versao=\"1.04\">" +
                                 CteElement(SignedRoadCte()) + c.authorisedProtocol +
                                 "</procCTe><procEventoCTe versao=\"1.04\">" + CancellationEvent() +
                                 "</procEventoCTe></CTeDFe>";
    EXPECT_EQ(client.CTeDFeXml, combined);
    ASSERT_TRUE(files.count(kCombinedFile));
    EXPECT_EQ(files.at(kCombinedFile), Saved(combined));
    for (int n : {1, 2}) {
      std::string output;
      EXPECT_TRUE(SignatureVerifies(files.at(kCombinedFile), n, output)) << n << output;
    }
  } else {
    EXPECT_EQ(client.CTeDFeXml, "");
  }
}

const std::string kAuthorisedAnswer = Answer(100, "Autorizado o uso do CT-e", Protocol(kKey));
// The signed event is put in when a case runs, never when the cases are listed: signing needs
// the test PKI, whose keys every test process would otherwise make at start.
const std::string kEventAnswer = Answer(101, "Cancelamento de CT-e homologado", Protocol(kKey) + "{EVENT}");

// A denial's protocol, as the authorities answer it; its key is not read for a denial.
const std::string kDeniedProtocol =
    "<protCTe versao=\"1.04\"><infProt><tpAmb>2</tpAmb><verAplic>SP-CTe-21</verAplic><chCTe>" + kKey +
    "</chCTe><dhRecbto>2012-05-10T10:20:30</dhRecbto><nProt>135120000000009</nProt><cStat>110</cStat>"
    "<xMotivo>Uso Denegado</xMotivo></infProt></protCTe>";

const std::string kRequestCopy = "saved/" + kKey + "-ped-sit.xml";
const std::string kReplyCopy = kStaleFile;  // this call's reply, when copies are kept

INSTANTIATE_TEST_SUITE_P(
    Answers, SituationQueryTest,
    ::testing::Values(
        SituationCase{"Authorised", kAuthorisedAnswer, Document::Collected, false, true, true, "135120000000001",
                      "Autorizado o uso do CT-e", true, "Autorizado o uso do CT-e", "135120000000001",
                      kAuthorisedProtocol, true, false, {kCteFile, kDocFile, kStaleFile}},
        // An empty collection: the CT-e file in the save folder is made the authorised document.
        SituationCase{"AuthorisedFromTheSaveFolder", kAuthorisedAnswer, Document::SavedOnly, true, true, true,
                      "135120000000001", "Autorizado o uso do CT-e", false, "", "", kAuthorisedProtocol, true, false,
                      {kSavedFile, kRequestCopy, kReplyCopy}},
        // Another document is in the collection: the file in the save folder is left alone.
        SituationCase{"NoMatchingDocument", kAuthorisedAnswer, Document::Other, true, true, true, "135120000000001",
                      "Autorizado o uso do CT-e", false, "", "", "", false, false, {kSavedFile, kRequestCopy, kReplyCopy}},
        SituationCase{"CancelledByPart", Answer(101, "Cancelamento de CT-e homologado", Protocol(kKey) + kCancellation),
                      Document::Collected, false, true, true, "135120000000002", "Cancelamento de CT-e homologado",
                      false, "Cancelamento de CT-e homologado", "135120000000002", kCancelledProtocol, true, false,
                      {kCteFile, kDocFile, kStaleFile}},
        // Without AtualizarXMLCancelado the cancelled document only loses its confirmation.
        SituationCase{"CancelledNotUpdated",
                      Answer(101, "Cancelamento de CT-e homologado", Protocol(kKey) + kCancellation),
                      Document::Collected, false, false, true, "135120000000002", "Cancelamento de CT-e homologado",
                      false, "", "", kCancelledProtocol, false, false, {kDocFile, kStaleFile}},
        SituationCase{"CancelledByEvent", kEventAnswer, Document::Collected, false, true, true,
                      "135120000000003", "Evento registrado e vinculado a CT-e", false,
                      "Cancelamento de CT-e homologado", "135120000000003", kAuthorisedProtocol, true, true,
                      {kCombinedFile, kCteFile, kDocFile, kStaleFile}},
        // Without copies the CT-e file stays as it is, but the combined file is made from it.
        SituationCase{"CancelledByEventNoCollection", kEventAnswer, Document::SavedOnly, false, true, true,
                      "135120000000003", "Evento registrado e vinculado a CT-e", false, "", "", kAuthorisedProtocol,
                      false, true, {kCombinedFile, kSavedFile, kStaleFile}},
        // A denied CT-e: the answer names no key, so it keeps its result and touches nothing.
        SituationCase{"Denied", Answer(110, "Uso Denegado", kDeniedProtocol), Document::Collected, false, true, true,
                      "", "Uso Denegado", false, "", "", "", false, false, {kDocFile, kStaleFile}},
        SituationCase{"DeniedNoCollection", Answer(110, "Uso Denegado", kDeniedProtocol), Document::SavedOnly, true, true,
                      true, "", "Uso Denegado", false, "", "", "", false, false, {kSavedFile, kRequestCopy, kReplyCopy}},
        // An authorisation without its protocol names no key either.
        SituationCase{"AuthorisedWithoutKey", Answer(100, "Autorizado o uso do CT-e", ""), Document::Collected, false,
                      true, true, "", "Autorizado o uso do CT-e", false, "", "", "", false, false, {kDocFile, kStaleFile}},
        SituationCase{"UnknownKey", Answer(217, "CT-e nao consta na base de dados da SEFAZ", ""), Document::Collected,
                      false, true, false, "", "CT-e nao consta na base de dados da SEFAZ", false, "", "", "", false, false, {kDocFile, kStaleFile}},
        SituationCase{"Refused", Answer(215, "Rejeicao: Falha no schema XML", ""), Document::SavedOnly, false, true,
                      false, "", "Rejeicao: Falha no schema XML", false, "", "", "", false, false, {kSavedFile, kStaleFile}},
        // A reply naming another key, or a path, touches no document and no file.
        SituationCase{"HostileKey", Answer(100, "Autorizado o uso do CT-e", Protocol("../x")), Document::Collected,
                      false, true, false, "135120000000001",
                      "A resposta refere-se à chave de acesso \"../x\", não à chave \"" + kKey +
                          "\"; nenhum documento ou arquivo foi atualizado.",
                      false, "", "", "", false, false, {kDocFile, kStaleFile}},
        SituationCase{"OtherKey", Answer(100, "Autorizado o uso do CT-e", Protocol(std::string(44, '1'))),
                      Document::SavedOnly, false, true, false, "135120000000001",
                      "A resposta refere-se à chave de acesso \"" + std::string(44, '1') + "\", não à chave \"" +
                          kKey + "\"; nenhum documento ou arquivo foi atualizado.",
                      false, "", "", "", false, false, {kSavedFile, kStaleFile}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SituationQuerySummaryTest, SummaryWithTheEventsBlock) {
  Services s;
  auto& client = s.ws().SituationQuery();
  client.chCTe = kKey;
  s.fake.Reply(200, Reply("cteConsultaCTResult", WithEvent(kEventAnswer)));
  ASSERT_TRUE(client.Execute());
  const std::string summary =
      "Identificador : " + kKey + "\r\nAmbiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 101\r\n"
      "Status Descrição : Cancelamento de CT-e homologado\r\nUF : SP\r\nChave Acesso : " + kKey + "\r\n"
      "Recebimento : 11/05/2012 09:00:05\r\nProtocolo : 135120000000003\r\nDigest Value : " + kDigest + "\r\n"
      "\r\n=====================================================\r\n"
      "================== Eventos do CT-e ==================\r\n"
      "=====================================================\r\n\r\n"
      "Quantidade total de eventos: 1\r\n\r\nNúmero de sequência: 1\r\nCódigo do evento: 110111\r\n"
      "Descrição do evento: Cancelamento\r\nStatus do evento: 135\r\n"
      "Descrição do status: Evento registrado e vinculado a CT-e\r\nProtocolo: 135120000000003\r\n"
      "Data / hora do registro: 11/05/2012 09:00:05";
  EXPECT_EQ(s.shown, std::vector<std::string>{summary});
  EXPECT_EQ(s.log, std::vector<std::string>{summary});
  ASSERT_EQ(client.procEventoCTe.Count(), 1);
  EXPECT_EQ(client.procEventoCTe[0].RetEventoCTe.retEvento[0].RetInfEvento.nProt, "135120000000003");
  EXPECT_EQ(client.procEventoCTe[0].RetEventoCTe.InfEvento.detEvento.xJust, "Erro na emissao do conhecimento");
  EXPECT_EQ(client.protCTe.nProt, "135120000000001");
}

TEST(SituationQuerySummaryTest, SummaryWithoutEventsAndWithAZeroTime) {
  Services s;
  auto& client = s.ws().SituationQuery();
  client.chCTe = kKey;
  s.fake.Reply(200, Reply("cteConsultaCTResult", Answer(217, "CT-e nao consta na base de dados da SEFAZ", "")));
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(s.shown, std::vector<std::string>{
                         "Identificador : " + kKey + "\r\nAmbiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\n"
                         "Status Código : 217\r\nStatus Descrição : CT-e nao consta na base de dados da SEFAZ\r\n"
                         "UF : SP\r\nChave Acesso : " + kKey + "\r\nRecebimento : 30/12/1899\r\nProtocolo : \r\n"
                         "Digest Value : \r\n"});
}

// The combined text is that of the last call that composed one: a call that finds neither the
// key's document nor an empty collection leaves it, as does an answer without a key; a call for
// the key's document composes anew, empty when the answer has no events.
TEST(SituationQueryCombinedTest, KeptUntilACallComposesAgain) {
  Services s;
  WriteText(s.folder.Path() / kSavedFile, SignedRoadCte());
  auto& client = s.ws().SituationQuery();
  client.chCTe = kKey;
  s.fake.Reply(200, Reply("cteConsultaCTResult", WithEvent(kEventAnswer)));
  ASSERT_TRUE(client.Execute());
  const std::string combined = client.CTeDFeXml;
  ASSERT_NE(combined, "");

  s.component.Conhecimentos().Add().CTe.infCTe.ID = "CTe" + std::string(44, '1');
  s.fake.Reply(200, Reply("cteConsultaCTResult", kAuthorisedAnswer));
  EXPECT_TRUE(client.Execute());
  EXPECT_EQ(client.CTeDFeXml, combined);
  s.fake.Reply(200, Reply("cteConsultaCTResult", Answer(110, "Uso Denegado", kDeniedProtocol)));
  EXPECT_TRUE(client.Execute());
  EXPECT_EQ(client.CTeDFeXml, combined);

  auto& document = s.component.Conhecimentos().Add();
  document.CTe.infCTe.ID = "CTe" + kKey;
  document.SavedFileName = (s.folder.Path() / kSavedFile).string();
  s.fake.Reply(200, Reply("cteConsultaCTResult", kAuthorisedAnswer));
  EXPECT_TRUE(client.Execute());
  EXPECT_EQ(client.CTeDFeXml, "");
}

// An event as the situation answer lists it, unsigned (nothing here verifies it): the echoed
// event and its result, with the result's xEvento when one is given.
std::string ListedEvent(const std::string& code, int sequence, const std::string& xEvento) {
  const std::string seq = std::to_string(sequence);
  return "<procEventoCTe versao=\"1.04\" " + kCteNs + "><eventoCTe versao=\"1.04\"><infEvento Id=\"ID" + code + kKey +
         "0" + seq + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chCTe>" + kKey +
         "</chCTe><dhEvento>2012-05-12T09:00:00</dhEvento><tpEvento>" + code + "</tpEvento><nSeqEvento>" + seq +
         "</nSeqEvento><detEvento versaoEvento=\"1.04\"></detEvento></infEvento></eventoCTe>"
         "<retEventoCTe versao=\"1.04\"><infEvento><tpAmb>2</tpAmb><verAplic>SP-CTe-20</verAplic><cOrgao>35</cOrgao>"
         "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" + kKey +
         "</chCTe><tpEvento>" + code + "</tpEvento>" + (xEvento.empty() ? "" : "<xEvento>" + xEvento + "</xEvento>") +
         "<nSeqEvento>" + seq + "</nSeqEvento><dhRegEvento>2012-05-12T09:00:0" + seq +
         "-03:00</dhRegEvento><nProt>13512000000001" + seq + "</nProt></infEvento></retEventoCTe></procEventoCTe>";
}

// Events of types the code table does not list keep their own codes and descriptions, and one of
// a listed type without a description of ours (the closing of a manifest) neither ends the query
// nor loses its place in the report.
TEST(SituationQuerySummaryTest, EventsOfUnlistedTypesKeepTheirCodes) {
  Services s;
  auto& client = s.ws().SituationQuery();
  client.chCTe = kKey;
  s.fake.Reply(200, Reply("cteConsultaCTResult",
                          Answer(100, "Autorizado o uso do CT-e",
                                 Protocol(kKey) + ListedEvent("310610", 1, "MDF-e Autorizado") +
                                     ListedEvent("510630", 2, "Registro de Passagem Automatico") +
                                     ListedEvent("110112", 3, ""))));
  ASSERT_TRUE(client.Execute());
  const auto block = [](const std::string& seq, const std::string& code, const std::string& description) {
    return "\r\n\r\nNúmero de sequência: " + seq + "\r\nCódigo do evento: " + code + "\r\nDescrição do evento: " +
           description + "\r\nStatus do evento: 135\r\nDescrição do status: Evento registrado e vinculado a CT-e\r\n"
           "Protocolo: 13512000000001" + seq + "\r\nData / hora do registro: 12/05/2012 09:00:0" + seq;
  };
  const std::string summary =
      "Identificador : " + kKey + "\r\nAmbiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 100\r\n"
      "Status Descrição : Autorizado o uso do CT-e\r\nUF : SP\r\nChave Acesso : " + kKey + "\r\n"
      "Recebimento : 10/05/2012 10:20:30\r\nProtocolo : 135120000000001\r\nDigest Value : " + kDigest + "\r\n"
      "\r\n=====================================================\r\n"
      "================== Eventos do CT-e ==================\r\n"
      "=====================================================\r\n\r\n"
      "Quantidade total de eventos: 3" + block("1", "310610", "MDF-e Autorizado") +
      block("2", "510630", "Registro de Passagem Automatico") + block("3", "110112", "110112");
  EXPECT_EQ(s.shown, std::vector<std::string>{summary});
  EXPECT_EQ(client.ResultMessage, "Autorizado o uso do CT-e");

  const struct {
    TkivTpEvento type;
    const char* code;
    const char* xEvento;
  } expected[] = {{teDesconhecido, "310610", "MDF-e Autorizado"},
                  {teDesconhecido, "510630", "Registro de Passagem Automatico"},
                  {teEncerramento, "110112", ""}};
  ASSERT_EQ(client.procEventoCTe.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& event = client.procEventoCTe[i].RetEventoCTe;
    EXPECT_EQ(event.InfEvento.tpEvento, expected[i].type);
    EXPECT_EQ(event.InfEvento.tpEventoCodigo, expected[i].code);
    const auto& result = event.retEvento[0].RetInfEvento;
    EXPECT_EQ(result.tpEvento, expected[i].type);
    EXPECT_EQ(result.tpEventoCodigo, expected[i].code);
    EXPECT_EQ(result.xEvento, expected[i].xEvento);
  }
}

}  // namespace
