// The event submission and the taxpayer-register query on the fake transport: the values and
// summaries of their answers, the "procEventoCTe" of the event that was sent with its exact text,
// schema and signature, the copies and folders by the settings, and answers without results.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "services/EventoCTe.h"
#include "services/RetConsCad.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/support/SchemaValidation.h"

using namespace clientstest;
using namespace kivConversao;

namespace {

// A key other than kKey. It is used for the second, never-sent event and for results that belong
// to another document.
const std::string kOtherKey = "35120511222333000181570010000010021102030400";

// Adds an event to the component's list. The checks below read Evento[0] as the event the
// submission sends, so the first call here adds the sent one.
void AddEvent(Services& s, TkivTpEvento type, const std::string& key) {
  zemotest::AddTestEvent(s.component.EventoCTe(), type, key);
}

// One result of an event answer.
std::string Result(int cStat, const std::string& key, const std::string& code, const std::string& nProt) {
  // The xMotivo is chosen by cStat alone: 135 gives the registered text and any other code the
  // duplicate rejection. nProt also forms the Id, so "135140000000005" gives Id
  // "ID135140000000005". The fixed dhRegEvento is the time the test later expects in RetInfEvento.
  return "<infEvento Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SP-CTe-20</verAplic><cOrgao>35</cOrgao><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>" +
         (cStat == 135 ? "Evento registrado e vinculado a CT-e" : "Rejeicao: Duplicidade de evento") +
         "</xMotivo><chCTe>" + key + "</chCTe><tpEvento>" + code +
         "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2014-03-20T10:30:05-03:00</dhRegEvento><nProt>" + nProt +
         "</nProt></infEvento>";
}
// An empty results string gives a root with no result at all. The client reports that case with
// kNoResult.
std::string Answer(const std::string& results) {
  return "<retEventoCTe versao=\"1.04\" " + kCteNs + ">" + results + "</retEventoCTe>";
}

// The element `tag` (first occurrence, with its tags) of a text, found by plain search.
std::string Element(const std::string& text, const std::string& tag) {
  const std::size_t from = text.find("<" + tag);
  // The closing tag is searched from the opening one, so a closing tag of the same name earlier in
  // the text is not taken.
  const std::size_t to = text.find("</" + tag + ">", from);
  // The length adds tag.size() + 3 for "</", the name and ">", so the closing tag is kept. For
  // "KeyInfo" that is 7 + 3 = 10 characters, the length of "</KeyInfo>".
  return text.substr(from, to + tag.size() + 3 - from);
}

// One row of the parameterized submission test: the three saving switches, the body the fake
// transport answers with, and the expected return value, status, message, paired result and
// written files.
struct EventCase {
  const char* name;
  TkivTpEvento type;
  bool secondEvent;          // the request holds a second event, of another key, never sent
  // The three switches are copied to Geral().Salvar, Arquivos().Salvar and
  // Arquivos().SalvarCCeCanEvento before the call.
  bool geralSalvar;
  bool arquivosSalvar;
  bool salvarCCeCanEvento;
  // The body placed in the SOAP reply. It is "" in EmptyAnswer, which still yields kNoResult
  // rather than an exception.
  std::string answer;
  bool result;
  int cStat;
  std::string resultMessage;
  std::string paired;        // the result the sent event is paired with; "" when none
  // Compared with FileNames(). The rows list the names in ascending order, for example
  // "saved/17-eve-soap.xml" before "saved/17-eve.xml" because '-' sorts before '.'.
  std::vector<std::string> files;
};

// Lets gtest print a failing parameter as its case name instead of dumping the struct's bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

// The kept event documents are named by the key, the event code and the two-digit sequence "01";
// for example 110110 followed by 01.
const std::string kCCeName = kKey + "11011001-procEventoCTe.xml";
const std::string kCanName = kKey + "11011101-procEventoCTe.xml";
const std::string kEpecName = kKey + "11011301-procEventoCTe.xml";
const std::string kRegistered = "Evento registrado e vinculado a CT-e";
const std::string kNoResult = "A resposta do Envio de Evento não contém nenhum resultado.";
// The answered key is quoted exactly as it came, so a result naming "../../x" shows that text in
// the message.
std::string ForeignKey(const std::string& answered) {
  return "A resposta refere-se à chave de acesso \"" + answered + "\", não à chave \"" + kKey +
         "\"; nenhum documento ou arquivo foi atualizado.";
}

class EventSubmissionTest : public ::testing::TestWithParam<EventCase> {};

// The flow: set the switches, add the events, queue one reply and call Execute; then check the
// summary fields, statuses and files. When a result is paired, the expected procEventoCTe is
// rebuilt from the request's own signed parts.
TEST_P(EventSubmissionTest, SentEventIsPairedAndWritten) {
  const EventCase& c = GetParam();
  Services s;
  s.settings().Geral().Salvar = c.geralSalvar;
  s.settings().Arquivos().Salvar = c.arquivosSalvar;
  s.settings().Arquivos().SalvarCCeCanEvento = c.salvarCCeCanEvento;
  AddEvent(s, c.type, kKey);
  if (c.secondEvent) AddEvent(s, c.type, kOtherKey);

  auto& client = s.ws().EventSubmission();
  // The lot number 17 is the prefix of both copy names, "17-ped-evento.xml" and "17-eve.xml".
  client.idLote = 17;
  s.fake.Reply(200, Reply("cteRecepcaoEventoResult", c.answer));
  EXPECT_EQ(client.Execute(), c.result);

  EXPECT_EQ(client.cStat, c.cStat);
  EXPECT_EQ(client.ResultMessage, c.resultMessage);
  EXPECT_EQ(client.RequestFileName, "17-ped-evento.xml");
  EXPECT_EQ(client.ResponseFileName, "17-eve.xml");
  // Every case, including the empty answer, reports status 11 and then 0.
  EXPECT_EQ(s.statuses, (std::vector<int>{11, 0}));
  // The parsed answer object exists even when the body was empty or held no result.
  ASSERT_NE(client.RetEventoCTe(), nullptr);
  EXPECT_EQ(s.FileNames(), c.files);

  const auto& sent = s.component.EventoCTe().Evento[0].RetInfEvento;
  // Nothing from the answer reaches an event that was not sent, not even in FirstResultOfTheKey,
  // where a result carries that event's key.
  if (c.secondEvent) {
    const auto& notSent = s.component.EventoCTe().Evento[1].RetInfEvento;
    EXPECT_EQ(notSent.nProt, "");
    EXPECT_EQ(notSent.XML, "");
  }
  // Without a pairing the sent event gets no document, and the remaining checks do not apply.
  if (c.paired.empty()) {
    EXPECT_EQ(sent.XML, "");
    return;
  }
  const std::string& request = client.RequestData;
  // The kept document is the XML declaration and procEventoCTe, wrapping the request's infEvento
  // and signature parts copied verbatim, followed by the paired result. Any change of attribute
  // order, spacing or namespace placement in the written document breaks this equality.
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><procEventoCTe versao=\"1.04\" " + kCteNs +
      "><eventoCTe versao=\"1.04\">" + Element(request, "infEvento") +
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + Element(request, "SignedInfo") +
      Element(request, "SignatureValue") + Element(request, "KeyInfo") + "</Signature></eventoCTe>"
      "<retEventoCTe versao=\"1.04\">" + c.paired + "</retEventoCTe></procEventoCTe>";
  EXPECT_EQ(sent.XML, document);
  EXPECT_EQ(sent.cStat, 135);
  EXPECT_EQ(sent.chCTe, kKey);
  // The 15 characters after "<nProt>" (7 characters long); for kCCeResult this is
  // "135140000000005".
  EXPECT_EQ(sent.nProt, c.paired.substr(c.paired.find("<nProt>") + 7, 15));
  // The answer says 10:30:05-03:00, and the stored value is 10:30:05 with no offset applied.
  EXPECT_EQ(sent.dhRegEvento, rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 30, 5, 0));
  // Every written procEventoCTe file, in any folder, must hold exactly Saved(document), and its
  // single signature must verify.
  for (const auto& [name, bytes] : s.Files()) {
    if (name.find("procEventoCTe") == std::string::npos) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(bytes, Saved(document));
    std::string output;
    EXPECT_TRUE(SignatureVerifies(bytes, 1, output)) << output;
  }
  EXPECT_EQ(zemotest::SchemaErrors(document, "cte-1.04/procEventoCTe_v1.04.xsd"), std::vector<std::string>{});
}

// The three results differ in nProt, so pairing the wrong result shows up in the nProt check.
const std::string kCCeResult = Result(135, kKey, "110110", "135140000000005");
const std::string kCanResult = Result(135, kKey, "110111", "135140000000006");
const std::string kEpecResult = Result(135, kKey, "110113", "135140000000007");

// Geral.Salvar writes copies under saved/. Arquivos.Salvar writes them under the type's folder,
// unless SalvarCCeCanEvento sends them to evento/ with no answer copy there. A procEventoCTe file
// appears only in rows with a paired result. Failing rows still write the plain copies, and
// EmptyAnswer with every switch off writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, EventSubmissionTest,
    ::testing::Values(
        // Copies in the save folder and, for a correction letter, in its own folder.
        EventCase{"CorrectionLetter", teCCe, false, true, true, false, Answer(kCCeResult), true, 135, kRegistered,
                  kCCeResult,
                  {"cce/17-eve.xml", "cce/17-ped-evento.xml", "cce/" + kCCeName, "saved/17-eve.xml",
                   "saved/17-ped-evento.xml", "saved/" + kCCeName}},
        EventCase{"Cancellation", teCancelamento, false, false, true, false, Answer(kCanResult), true, 135,
                  kRegistered, kCanResult, {"can/17-eve.xml", "can/17-ped-evento.xml", "can/" + kCanName}},
        // SalvarCCeCanEvento puts the event document into the event folder even without Arquivos.Salvar.
        EventCase{"CancellationIntoTheEventFolder", teCancelamento, false, false, false, true, Answer(kCanResult),
                  true, 135, kRegistered, kCanResult, {"evento/Cancelamento/" + kCanName}},
        EventCase{"CancellationIntoTheEventFolderWithCopies", teCancelamento, false, false, true, true,
                  Answer(kCanResult), true, 135, kRegistered, kCanResult,
                  {"evento/Cancelamento/17-ped-evento.xml", "evento/Cancelamento/" + kCanName}},
        // EPEC has no folder of its own: its request copy goes to the event folder, its answer nowhere.
        EventCase{"Epec", teEPEC, false, false, true, false, Answer(kEpecResult), true, 135, kRegistered, kEpecResult,
                  {"evento/EPEC/17-ped-evento.xml"}},
        // A result for another key first: the sent event takes the first result of its own key.
        EventCase{"FirstResultOfTheKey", teCCe, true, true, false, false,
                  Answer(Result(135, kOtherKey, "110110", "135140000000008") + kCCeResult), true, 135, kRegistered,
                  kCCeResult, {"saved/17-eve.xml", "saved/17-ped-evento.xml", "saved/" + kCCeName}},
        // Results about other documents only: nothing is paired or written, and the call failed.
        EventCase{"NoResultOfTheKey", teCCe, false, true, false, false,
                  Answer(Result(135, kOtherKey, "110110", "135140000000008")), false, 135,
                  ForeignKey(kOtherKey), "", {"saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"ResultNamingAPath", teCCe, false, true, true, false,
                  Answer(Result(135, "../../x", "110110", "135140000000008")), false, 135, ForeignKey("../../x"), "",
                  {"cce/17-eve.xml", "cce/17-ped-evento.xml", "saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"KeylessResultBeforeAForeignOne", teCancelamento, false, true, false, false,
                  Answer(Result(135, "", "110111", "135140000000008") +
                         Result(135, kOtherKey, "110111", "135140000000009")),
                  false, 135, ForeignKey(kOtherKey), "", {"saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"ForeignResultBeforeAKeylessOne", teCancelamento, false, true, false, false,
                  Answer(Result(135, kOtherKey, "110111", "135140000000008") +
                         Result(135, "", "110111", "135140000000009")),
                  false, 135, ForeignKey(kOtherKey), "", {"saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        // Results that name no key keep what their code says, and are paired with nothing.
        EventCase{"ResultsWithoutKey", teCCe, false, true, true, false,
                  Answer(Result(135, "", "110110", "135140000000008")), true, 135, kRegistered, "",
                  {"cce/17-eve.xml", "cce/17-ped-evento.xml", "saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"Refused", teCCe, false, true, true, false,
                  Answer(Result(573, kKey, "110110", "135140000000009")), false, 573,
                  "Rejeicao: Duplicidade de evento", "",
                  {"cce/17-eve.xml", "cce/17-ped-evento.xml", "saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"AnswerWithoutResults", teCCe, false, true, false, false, Answer(""), false, 0, kNoResult, "",
                  {"saved/17-eve.xml", "saved/17-ped-evento.xml"}},
        EventCase{"EmptyAnswer", teCancelamento, false, false, false, false, "", false, 0, kNoResult, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two queued replies are taken in order by the two Execute calls. The first summary joins the
// result's fields with CRLF and shows the date as 20/03/2014 10:30:05; the second call shows only
// kNoResult.
TEST(EventSubmissionSummaryTest, SummaryOfTheFirstResultAndOfAnAnswerWithout) {
  Services s;
  AddEvent(s, teCCe, kKey);
  auto& client = s.ws().EventSubmission();
  client.idLote = 3;
  s.fake.Reply(200, Reply("cteRecepcaoEventoResult", Answer(kCCeResult)));
  s.fake.Reply(200, Reply("cteRecepcaoEventoResult", Answer("")));
  ASSERT_TRUE(client.Execute());
  // The first answer holds exactly one result.
  EXPECT_EQ(client.RetEventoCTe()->retEvento.Count(), 1);
  EXPECT_FALSE(client.Execute());
  EXPECT_EQ(s.shown, (std::vector<std::string>{"Ambiente : 2\r\nVersão Aplicativo : SP-CTe-20\r\nStatus Código : 135\r\n"
                                               "Status Descrição : Evento registrado e vinculado a CT-e\r\n"
                                               "Recebimento : 20/03/2014 10:30:05",
                                               kNoResult}));
  // Each shown text is also logged, in the same order.
  EXPECT_EQ(s.log, s.shown);
}

// The request copies are written once the call's status is set, under their plain names, and
// stay so named whether the post fails or not; the envelope copies keep "-soap" in their names.
TEST(EventSubmissionCopiesTest, WrittenAfterTheStatusAndNamedPlainly) {
  // One run: whether the post gets an answer, the expected files, and the ResponseFileName
  // expected afterwards.
  struct Row {
    const char* name;
    bool posted;
    std::vector<std::string> files;
    const char* responseFileName;
  };
  const std::vector<std::string> requestCopies = {"cce/17-ped-evento.xml", "saved/17-ped-evento-soap.xml",
                                                  "saved/17-ped-evento.xml"};
  // The failed post writes only the request copies; the answered post also writes the answer
  // copies and the event document.
  for (const Row& r : {Row{"failed post", false, requestCopies, "earlier-eve.xml"},
                       Row{"answered post", true,
                           {"cce/17-eve.xml", "cce/17-ped-evento.xml", "cce/" + kCCeName, "saved/17-eve-soap.xml",
                            "saved/17-eve.xml", "saved/17-ped-evento-soap.xml", "saved/17-ped-evento.xml",
                            "saved/" + kCCeName},
                           "17-eve.xml"}}) {
    SCOPED_TRACE(r.name);
    Services s;
    s.settings().Geral().Salvar = true;
    s.settings().WebServices().Salvar = true;
    s.settings().Arquivos().Salvar = true;
    AddEvent(s, teCCe, kKey);
    std::vector<std::pair<int, std::vector<std::string>>> filesByStatus;
    // Records the file names at each status change, so the first entry proves no file existed when
    // status 11 was set.
    s.component.OnStatusChange = [&](ZemoCTe::TZemoCTe& sender) {
      filesByStatus.emplace_back(sender.Status(), s.FileNames());
    };
    auto& client = s.ws().EventSubmission();
    client.idLote = 17;
    // Earlier names set on purpose: the request name is always replaced, but the response name
    // stays "earlier-eve.xml" when no answer came.
    client.RequestFileName = "earlier-ped-evento.xml";
    client.ResponseFileName = "earlier-eve.xml";
    if (r.posted)
      s.fake.Reply(200, Reply("cteRecepcaoEventoResult", Answer(kCCeResult)));
    else
      s.fake.Fail("Erro de comunicação com x: Connection refused");

    // ErrorOf returns the thrown message, or "" when Execute throws nothing.
    const std::string error = zemotest::ErrorOf([&] { client.Execute(); });
    EXPECT_EQ(error, r.posted ? "" : "Erro de comunicação com x: Connection refused");
    ASSERT_FALSE(filesByStatus.empty());
    EXPECT_EQ(filesByStatus.front(), (std::pair<int, std::vector<std::string>>{11, {}}));
    // The last status is 0 even when the post failed.
    EXPECT_EQ(filesByStatus.back().first, 0);
    EXPECT_EQ(s.FileNames(), r.files);
    EXPECT_EQ(client.RequestFileName, "17-ped-evento.xml");
    EXPECT_EQ(client.ResponseFileName, r.responseFileName);
  }
}

// A reply refused for not being UTF-8 is kept in every place the answer's copies go, as the exact
// bytes that came.
TEST(EventSubmissionCopiesTest, ReplyNotInUtf8IsKeptAsItCame) {
  Services s;
  s.settings().Geral().Salvar = true;
  s.settings().WebServices().Salvar = true;
  s.settings().Arquivos().Salvar = true;
  AddEvent(s, teCCe, kKey);
  auto& client = s.ws().EventSubmission();
  client.idLote = 17;
  using namespace std::string_literals;
  // A raw body in place of a SOAP envelope, rejected as not UTF-8. The string literal suffix keeps
  // its embedded zero bytes, which a plain char pointer would cut at the first one.
  const std::string compressed = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\r\n\xFF\x0D\x00"s;
  s.fake.Reply(200, compressed);
  // The message names the URL that CTeUtil::GetServiceUrl gives for these same arguments.
  EXPECT_EQ(zemotest::ErrorOf([&] { client.Execute(); }),
            "A resposta do WebService " + CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skRecepcaoEvento) +
                " não está codificada em UTF-8.");
  // The request copies are removed so that only the answer copies remain, and each of the three
  // must hold the received bytes unchanged.
  auto files = s.Files();
  for (const char* name : {"cce/17-ped-evento.xml", "saved/17-ped-evento-soap.xml", "saved/17-ped-evento.xml"})
    files.erase(name);
  EXPECT_EQ(files, (std::map<std::string, std::string>{
                       {"cce/17-eve.xml", compressed}, {"saved/17-eve-soap.xml", compressed}, {"saved/17-eve.xml", compressed}}));
  // The response name is set even though the answer was refused.
  EXPECT_EQ(client.ResponseFileName, "17-eve.xml");
}

// ---------------------------------------------------------------------------------------------
// Taxpayer-register query
// ---------------------------------------------------------------------------------------------

std::string RegisterAnswer(int cStat, const std::string& xMotivo, const std::string& records) {
  // The answer uses the NFe namespace and version 2.00, its dhCons has no offset, and the records
  // are appended inside infCons after cUF.
  return "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons>"
         "<verAplic>RS-CAD-3</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
         "</xMotivo><UF>RS</UF><CNPJ>11222333000181</CNPJ><dhCons>2014-03-20T10:31:00</dhCons><cUF>43</cUF>" + records +
         "</infCons></retConsCad>";
}

// The cases are one record with cStat 111, two records with 112, and a rejection with 259, checked
// against the client's fields, summary, statuses and file names.
TEST(RegisterQueryTest, AnswersAreKeptAndReported) {
  const struct {
    const char* name;
    std::string answer;
    bool result;
    const char* uf;       // the client's UF afterwards
    const char* ie;       // the client's IE afterwards
    int records;
  } cases[] = {
      {"one taxpayer", RegisterAnswer(111, "Consulta cadastro com uma ocorrencia",
                                      "<infCad><IE>0960123456</IE><CNPJ>11222333000181</CNPJ><UF>RS</UF><cSit>1</cSit>"
                                      "<xNome>TRANSPORTES EXEMPLO LTDA</xNome></infCad>"),
       true, "RS", "0960123456", 1},
      {"several taxpayers", RegisterAnswer(112, "Consulta cadastro com mais de uma ocorrencia",
                                           "<infCad><IE>1</IE><UF>RS</UF></infCad><infCad><IE>2</IE><UF>RS</UF></infCad>"),
       true, "rs", "", 2},
      {"not found", RegisterAnswer(259, "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF", ""), false,
       "rs", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    s.settings().Geral().Salvar = true;
    auto& client = s.ws().RegisterQuery();
    // The UF is lower case on purpose. Only the single-record answer replaces it, with the
    // record's "RS", and sets IE; the other answers leave "rs" and an empty IE.
    client.UF = "rs";
    client.CNPJ = "11222333000181";
    s.fake.Reply(200, Reply("consultaCadastro2Result", c.answer));
    // Fixes the clock at 10:31:02, which names the saved files 20140320103102-*.xml. The answer's
    // dhCons stays 10:31:00.
    rtl::ScopedClock clock([] { return rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 31, 2, 0); });
    // True for 111 and 112, false for the 259 rejection.
    EXPECT_EQ(client.Execute(), c.result);
    EXPECT_EQ(client.UF, c.uf);
    EXPECT_EQ(client.IE, c.ie);
    EXPECT_EQ(client.cUF, 43);
    EXPECT_EQ(client.verAplic, "RS-CAD-3");
    EXPECT_EQ(client.dhCons, rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 31, 0, 0));
    ASSERT_NE(client.RetConsCad(), nullptr);
    // The "not found" answer has no infCad element, yet the count is 1.
    EXPECT_EQ(client.RetConsCad()->InfCad.Count(), c.records);
    // The register query reports status 8 and then 0.
    EXPECT_EQ(s.statuses, (std::vector<int>{8, 0}));
    const std::string status = std::to_string(client.cStat);
    // The summary shows the answer's UF "RS", not the client's "rs", and the consult time from
    // dhCons.
    EXPECT_EQ(s.shown, std::vector<std::string>{"Versão Aplicativo : RS-CAD-3\r\nStatus Código : " + status +
                                                "\r\nStatus Descrição : " + client.xMotivo +
                                                "\r\nUF : RS\r\nConsulta : 20/03/2014 10:31:00"});
    EXPECT_EQ(client.ResultMessage, client.xMotivo);
    // Only the answer and request copies are written, because Geral().Salvar is on.
    EXPECT_EQ(s.FileNames(), (std::vector<std::string>{"saved/20140320103102-cad.xml",
                                                       "saved/20140320103102-ped-cad.xml"}));
  }
}

}  // namespace
