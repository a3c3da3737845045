// The cancellation and number-voiding clients on the fake transport: the answers' values and
// summaries, the document brought up to date, the records "procCancCTe" and "procInutCTe" with
// their exact texts, schemas and signatures, and the folders they go to.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cte/CTeConhecimentos.h"
#include "foundation/DateTime.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace clientstest;

namespace {

// Builds a retCancCTe answer from a status and a reason. Only status 101 adds chCTe, the receipt
// time and the protocol, so CancellationAnswer(220, ..., "") carries no key and no nProt at all.
// An accepted answer built with an empty key still gets an empty chCTe element.
std::string CancellationAnswer(int cStat, const std::string& xMotivo, const std::string& key) {
  std::string infCanc = "<infCanc Id=\"ID135120000000002\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe-20</verAplic>"
                        "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo>";
  if (cStat == 101)
    infCanc += "<chCTe>" + key + "</chCTe><dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000002</nProt>";
  return "<retCancCTe versao=\"1.04\" " + kCteNs + ">" + infCanc + "</infCanc></retCancCTe>";
}

// The same text is queued as the reply and expected as the reply part of the record, so the record
// check can join RequestData and this string verbatim.
const std::string kAccepted = CancellationAnswer(101, "Cancelamento de CT-e homologado", kKey);
// This accepted answer's chCTe element is empty, so it names no document to pair with.
const std::string kAcceptedWithoutKey = CancellationAnswer(101, "Cancelamento de CT-e homologado", "");
// Paths are relative to the services' folder: the record goes under "can/" and is named after the
// key, and the updated document goes under "cte/".
const std::string kRecordFile = "can/" + kKey + "-ProcCancCTe.xml";
const std::string kDocumentFile = "cte/" + kKey + "-cte.xml";

// Each row gives the answer fed to the fake transport and what the client, the written files and
// the loaded document must hold after one Execute.
struct CancellationCase {
  const char* name;
  std::string answer;       // the content of the result element
  bool updateCancelled;     // Geral.AtualizarXMLCancelado
  // The value Execute must return.
  bool result;
  // The protocol the client must hold after the call; it is "" when a refused answer carried none.
  const char* nProt;
  std::string resultMessage;
  std::string recordReply;  // the reply part of the record; "" when no record is made
  bool documentSaved;       // the document, updated, is saved into the CT-e folder
  // It defaults to true, so only a case whose accepted answer names no key has to spell out false.
  bool recordSaved = true;  // a record made is also written into the cancellation folder
};

// Lets gtest show a failing case by its title instead of the struct's raw bytes.
void PrintTo(const CancellationCase& c, std::ostream* os) { *os << c.name; }

class CancellationTest : public ::testing::TestWithParam<CancellationCase> {};

TEST_P(CancellationTest, AnswerRecordAndDocument) {
  const CancellationCase& c = GetParam();
  Services s;
  // File saving is switched on, so FileNames shows exactly what each answer writes.
  s.settings().Arquivos().Salvar = true;
  s.settings().Geral().AtualizarXMLCancelado = c.updateCancelled;
  // The only loaded document carries the test key behind the "CTe" prefix of its ID. The answer's
  // chCTe must match this key before anything is updated or written, as HostileKey and OtherKey
  // show.
  auto& document = s.component.Conhecimentos().Add();
  document.CTe.infCTe.ID = "CTe" + kKey;

  auto& client = s.ws().Cancellation();
  client.chCTe = kKey;
  // The request protocol differs from the answer's 135120000000002, so the later check on
  // client.nProt proves it was taken from the answer. In Refused it becomes "".
  client.nProt = "135120000000001";
  client.xJust = "Erro na emissao do conhecimento";
  // One reply is queued for the one Execute; the answer sits inside the operation's result
  // element.
  s.fake.Reply(200, Reply("cteCancelamentoCTResult", c.answer));
  EXPECT_EQ(client.Execute(), c.result);

  EXPECT_EQ(client.nProt, c.nProt);
  EXPECT_EQ(client.ResultMessage, c.resultMessage);
  // Every case, refused or not, reports status 5 and then 0.
  EXPECT_EQ(s.statuses, (std::vector<int>{5, 0}));

  // The list is built as can/ and then cte/, which is also their sorted order.
  std::vector<std::string> files;
  if (!c.recordReply.empty() && c.recordSaved) files.push_back(kRecordFile);
  if (c.documentSaved) files.push_back(kDocumentFile);
  EXPECT_EQ(s.FileNames(), files);

  if (c.recordReply.empty()) {
    EXPECT_EQ(client.ProcCancCTeXml, "");
  } else {
    // The expected record is the XML declaration, then the procCancCTe root with the CT-e
    // namespace, the exact request sent, and the reply part. In AcceptedWithDeclaration that reply
    // part is kAccepted without the authority's own declaration.
    const std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><procCancCTe versao=\"1.04\" " + kCteNs + ">" +
                               client.RequestData + c.recordReply + "</procCancCTe>";
    EXPECT_EQ(client.ProcCancCTeXml, record);
    if (c.recordSaved) {
      EXPECT_EQ(s.Files()[kRecordFile], Saved(record));
      // The record must validate against the 1.04 schema with no errors listed.
      EXPECT_EQ(zemotest::SchemaErrors(record, "cte-1.04/procCancCTe_v1.04.xsd"), std::vector<std::string>{});
      std::string output;
      // The signature is checked on the file as written, not on the in-memory string. Any verifier
      // text in output is appended to the failure message.
      EXPECT_TRUE(SignatureVerifies(s.Files()[kRecordFile], 1, output)) << output;
    }
  }
  // When saved, the document has taken its status text, protocol and cStat from the answer, and
  // its file holds exactly its regenerated XML.
  if (c.documentSaved) {
    EXPECT_EQ(document.StatusText, "Cancelamento de CT-e homologado");
    EXPECT_EQ(document.CTe.procCTe.nProt, "135120000000002");
    EXPECT_EQ(document.CTe.procCTe.cStat, 101);
    EXPECT_EQ(s.Files()[kDocumentFile], Saved(document.GenerateXml()));
  } else {
    // Otherwise the document keeps its empty status and protocol, whether the answer was refused,
    // named another key, or updating was switched off.
    EXPECT_EQ(document.StatusText, "");
    EXPECT_EQ(document.CTe.procCTe.nProt, "");
  }
}

// This tail is shared by both key-mismatch messages; its leading quote closes the quoted expected
// key.
const std::string kForeignMessage = "\"; nenhum documento ou arquivo foi atualizado.";

// HostileKey and OtherKey return false yet keep the answer's protocol, and they write neither a
// record nor the document. AcceptedButBroken drops the last 13 characters of kAccepted, exactly
// "</retCancCTe>", so the reply no longer parses. Even so, it returns true and still updates and
// saves the document, and only the message notes the missing record.
INSTANTIATE_TEST_SUITE_P(
    Answers, CancellationTest,
    ::testing::Values(
        CancellationCase{"Accepted", kAccepted, true, true, "135120000000002", "Cancelamento de CT-e homologado",
                         kAccepted, true},
        // The authority's own declaration cannot stand inside the record.
        CancellationCase{"AcceptedWithDeclaration",
                         zemotest::EscapedText("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kAccepted), true, true,
                         "135120000000002", "Cancelamento de CT-e homologado", kAccepted, true},
        CancellationCase{"AcceptedNotUpdatingTheDocument", kAccepted, false, true, "135120000000002",
                         "Cancelamento de CT-e homologado", kAccepted, false},
        CancellationCase{"Refused", CancellationAnswer(220, "Rejeicao: Prazo de Cancelamento Superior ao Previsto", ""),
                         true, false, "", "Rejeicao: Prazo de Cancelamento Superior ao Previsto", "", false},
        CancellationCase{"HostileKey", CancellationAnswer(101, "Cancelamento de CT-e homologado", "../x"), true, false,
                         "135120000000002",
                         "A resposta refere-se à chave de acesso \"../x\", não à chave \"" + kKey + kForeignMessage, "",
                         false},
        CancellationCase{"OtherKey", CancellationAnswer(101, "Cancelamento de CT-e homologado", std::string(44, '2')),
                         true, false, "135120000000002",
                         "A resposta refere-se à chave de acesso \"" + std::string(44, '2') + "\", não à chave \"" +
                             kKey + kForeignMessage,
                         "", false},
        // An answer that names no key keeps its result and message, but pairs with no document and
        // writes no file; its record stays in memory as the last accepted call's.
        CancellationCase{"AcceptedWithoutKey", kAcceptedWithoutKey, true, true, "135120000000002",
                         "Cancelamento de CT-e homologado", kAcceptedWithoutKey, false, false},
        // An accepted answer that is not XML on its own makes no record, and says so.
        CancellationCase{"AcceptedButBroken", zemotest::EscapedText(kAccepted.substr(0, kAccepted.size() - 13)), true,
                         true, "135120000000002",
                         "Cancelamento de CT-e homologado (registro não gerado: a resposta não forma um documento XML "
                         "válido)",
                         "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused call keeps the record of the last accepted one.
TEST(CancellationSummaryTest, SummaryOfAnAcceptedAndOfARefusedAnswer) {
  Services s;
  auto& client = s.ws().Cancellation();
  client.chCTe = kKey;
  client.nProt = "135120000000001";
  client.xJust = "Erro na emissao do conhecimento";
  // Two replies are queued and consumed in order by the two Executes below; no document is loaded
  // and saving is off.
  s.fake.Reply(200, Reply("cteCancelamentoCTResult", kAccepted));
  s.fake.Reply(200, Reply("cteCancelamentoCTResult", CancellationAnswer(220, "Rejeicao: Prazo", "")));
  ASSERT_TRUE(client.Execute());
  const std::string record = client.ProcCancCTeXml;
  // The first record must embed the accepted answer verbatim.
  ASSERT_NE(record.find(kAccepted), std::string::npos);
  EXPECT_FALSE(client.Execute());
  // The refusal leaves the record of the earlier accepted call in place.
  EXPECT_EQ(client.ProcCancCTeXml, record);
  // One summary is shown per call. The accepted one turns 2012-05-11T08:00:00 into 11/05/2012
  // 08:00:00, shows cUF 35 as SP, and shows the key as Identificador. The refused one leaves the
  // identifier, key, receipt and protocol lines empty because its answer had none of them.
  EXPECT_EQ(s.shown, (std::vector<std::string>{
                         "Identificador : " + kKey + "\r\nAmbiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\n"
                         "Status Código : 101\r\nStatus Descrição : Cancelamento de CT-e homologado\r\nUF : SP\r\n"
                         "Chave Acesso : " + kKey + "\r\nRecebimento : 11/05/2012 08:00:00\r\n"
                         "Protocolo : 135120000000002\r\n",
                         "Identificador : \r\nAmbiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 220\r\n"
                         "Status Descrição : Rejeicao: Prazo\r\nUF : SP\r\nChave Acesso : \r\nRecebimento : \r\n"
                         "Protocolo : \r\n"}));
}

// A document that cannot be written is told, and the record is still made.
TEST(CancellationSummaryTest, ADocumentThatCannotBeSavedIsTold) {
  Services s;
  s.settings().Arquivos().Salvar = true;
  auto& document = s.component.Conhecimentos().Add();
  document.CTe.infCTe.ID = "CTe" + kKey;
  // A folder stands where the document file would go.
  fs::create_directories(s.folder.Path() / kDocumentFile);
  auto& client = s.ws().Cancellation();
  client.chCTe = kKey;
  client.nProt = "135120000000001";
  client.xJust = "Erro na emissao do conhecimento";
  s.fake.Reply(200, Reply("cteCancelamentoCTResult", kAccepted));
  EXPECT_TRUE(client.Execute());
  // The error carries the full path. It is appended in parentheses to the answer's reason and is
  // also the last log line.
  const std::string why = "Erro ao gravar o arquivo: " + (s.folder.Path() / kDocumentFile).string();
  EXPECT_EQ(client.ResultMessage, "Cancelamento de CT-e homologado (" + why + ")");
  EXPECT_EQ(s.log.back(), why);
  // Only the record was written, so a failure to save the document stops neither the record nor
  // the true result.
  EXPECT_EQ(s.FileNames(), std::vector<std::string>{kRecordFile});
}

// ---------------------------------------------------------------------------------------------
// Number voiding
// ---------------------------------------------------------------------------------------------

const std::string kVoidingId = "ID351122233300018157001000000010000000020";
// This is kVoidingId without its "ID" prefix; it names the record and both files under saved/.
const std::string kVoidingName = "351122233300018157001000000010000000020";

// Builds a retInutCTe answer; here cUF follows xMotivo. Only status 102 adds the year, CNPJ,
// model, series, the range 10 to 20, the receipt time and the protocol.
std::string VoidingAnswer(int cStat, const std::string& xMotivo) {
  std::string infInut = "<infInut Id=\"ID135120000000004\"><tpAmb>2</tpAmb><verAplic>SP-CTe-20</verAplic><cStat>" +
                        std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>35</cUF>";
  if (cStat == 102)
    infInut += "<ano>12</ano><CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie><nCTIni>10</nCTIni>"
               "<nCTFin>20</nCTFin><dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000004</nProt>";
  return "<retInutCTe versao=\"1.04\" " + kCteNs + ">" + infInut + "</infInut></retInutCTe>";
}

TEST(VoidingTest, AcceptedVoidingWritesTheRecordNamedAfterTheId) {
  Services s;
  s.settings().Arquivos().Salvar = true;
  // The general Salvar setting is what adds the two files under saved/ next to the record.
  s.settings().Geral().Salvar = true;
  auto& client = s.ws().Voiding();
  FillVoidingRequest(client);
  const std::string answer = VoidingAnswer(102, "Inutilizacao de numero homologado");
  s.fake.Reply(200, Reply("cteInutilizacaoCTResult", answer));
  ASSERT_TRUE(client.Execute());

  // The answer's own Id is ID135120000000004, so this ID must come from the request filled above.
  EXPECT_EQ(client.ID, kVoidingId);
  EXPECT_EQ(client.nProt, "135120000000004");
  EXPECT_EQ(client.cStat, 102);
  EXPECT_EQ(client.ResultMessage, "Inutilizacao de numero homologado");
  // Voiding reports status 6 and then 0, where cancellation reports 5 and then 0.
  EXPECT_EQ(s.statuses, (std::vector<int>{6, 0}));
  // The voiding summary has no identifier, key or protocol lines and no trailing CRLF.
  EXPECT_EQ(s.shown, std::vector<std::string>{
                         "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 102\r\n"
                         "Status Descrição : Inutilizacao de numero homologado\r\nUF : SP\r\n"
                         "Recebimento : 11/05/2012 08:00:00"});

  const std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><procInutCTe versao=\"1.04\" " + kCteNs + ">" +
                             client.RequestData + answer + "</procInutCTe>";
  EXPECT_EQ(client.ProcInutCTeXml, record);
  const std::string recordFile = "inu/" + kVoidingName + "-ProcInutCTe.xml";
  // The record under inu/ comes first, then the saved answer and the saved request.
  EXPECT_EQ(s.FileNames(), (std::vector<std::string>{recordFile, "saved/" + kVoidingName + "-inu.xml",
                                                     "saved/" + kVoidingName + "-ped-inu.xml"}));
  const auto files = s.Files();
  EXPECT_EQ(files.at(recordFile), Saved(record));
  EXPECT_EQ(zemotest::SchemaErrors(record, "cte-1.04/procInutCTe_v1.04.xsd"), std::vector<std::string>{});
  std::string output;
  // The signature is verified on the record file as written.
  EXPECT_TRUE(SignatureVerifies(files.at(recordFile), 1, output)) << output;
}

// A refused voiding writes no record and keeps the record of the last accepted call.
TEST(VoidingTest, RefusedVoidingWritesNoRecord) {
  Services s;
  s.settings().Arquivos().Salvar = true;
  auto& client = s.ws().Voiding();
  FillVoidingRequest(client);
  const std::string refused = VoidingAnswer(241, "Rejeicao: Um numero da faixa ja foi utilizado");
  s.fake.Reply(200, Reply("cteInutilizacaoCTResult", refused));
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(client.ResultMessage, "Rejeicao: Um numero da faixa ja foi utilizado");
  EXPECT_EQ(client.ProcInutCTeXml, "");
  // A refusal writes nothing, even with saving on.
  EXPECT_EQ(s.FileNames(), std::vector<std::string>{});
  EXPECT_EQ(s.shown, std::vector<std::string>{
                         "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 241\r\n"
                         "Status Descrição : Rejeicao: Um numero da faixa ja foi utilizado\r\nUF : SP\r\nRecebimento : "});

  // An accepted call and then a refused one follow, to show the refusal keeps both the record and
  // the files on disk.
  s.fake.Reply(200, Reply("cteInutilizacaoCTResult", VoidingAnswer(102, "Inutilizacao de numero homologado")));
  ASSERT_TRUE(client.Execute());
  const std::string record = client.ProcInutCTeXml;
  ASSERT_NE(record, "");
  // A snapshot of every written file, compared again after the refusal.
  const auto written = s.Files();
  s.fake.Reply(200, Reply("cteInutilizacaoCTResult", refused));
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(client.ProcInutCTeXml, record);
  EXPECT_EQ(s.Files(), written);
}

// ---------------------------------------------------------------------------------------------
// The folders of the records by the settings
// ---------------------------------------------------------------------------------------------

struct FolderCase {
  const char* name;
  bool monthly;      // Arquivos.PastaMensal
  bool literal;      // Arquivos.AdicionarLiteral
  bool emission;     // Arquivos.EmissaoPathCTe
  // These are the expected folder prefixes for the cancellation record, the voiding record and the
  // updated document.
  const char* cancellationFolder;
  const char* voidingFolder;
  const char* documentFolder;
};

TEST(RecordFoldersTest, FoldersFollowTheMonthlyAndLiteralSettings) {
  // The clock is fixed in June 2014; the document was issued in May 2012.
  const TDateTime now = rtl::EncodeDate(2014, 6, 20) + rtl::EncodeTime(12, 0, 0, 0);
  // PastaMensal adds the clock's month as yyyymm, here 201406. AdicionarLiteral then appends Can,
  // Inu or CTe. EmissaoPathCTe moves only the document to its issue month 201205, while both
  // records keep 201406.
  const FolderCase cases[] = {
      {"plain", false, false, false, "can/", "inu/", "cte/"},
      {"monthly", true, false, false, "can/201406/", "inu/201406/", "cte/201406/"},
      {"literal", false, true, false, "can/Can/", "inu/Inu/", "cte/CTe/"},
      {"monthly and literal", true, true, false, "can/201406/Can/", "inu/201406/Inu/", "cte/201406/CTe/"},
      {"month of emission", true, false, true, "can/201406/", "inu/201406/", "cte/201205/"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixed clock is set inside the loop, so every case sees the same instant.
    rtl::ScopedClock clock([now] { return now; });
    // A new Services is built for each case; FileNames is expected to list just this case's three
    // files.
    Services s;
    auto& files = s.settings().Arquivos();
    files.Salvar = true;
    files.PastaMensal = c.monthly;
    files.AdicionarLiteral = c.literal;
    files.EmissaoPathCTe = c.emission;
    auto& document = s.component.Conhecimentos().Add();
    document.CTe.infCTe.ID = "CTe" + kKey;
    // This issue date is what the "month of emission" case turns into cte/201205/.
    document.CTe.Ide.dhEmi = rtl::EncodeDate(2012, 5, 10);

    auto& cancellation = s.ws().Cancellation();
    cancellation.chCTe = kKey;
    cancellation.nProt = "135120000000001";
    cancellation.xJust = "Erro na emissao do conhecimento";
    s.fake.Reply(200, Reply("cteCancelamentoCTResult", kAccepted));
    ASSERT_TRUE(cancellation.Execute());
    auto& voiding = s.ws().Voiding();
    FillVoidingRequest(voiding);
    s.fake.Reply(200, Reply("cteInutilizacaoCTResult", VoidingAnswer(102, "Inutilizacao de numero homologado")));
    ASSERT_TRUE(voiding.Execute());

    std::vector<std::string> expected{std::string(c.cancellationFolder) + kKey + "-ProcCancCTe.xml",
                                      std::string(c.documentFolder) + kKey + "-cte.xml",
                                      std::string(c.voidingFolder) + kVoidingName + "-ProcInutCTe.xml"};
    // The listing is compared in sorted order; for "plain" that gives can/, then cte/, then inu/.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.FileNames(), expected);
  }
}

}  // namespace
