// The batch clients on the fake transport: the status and submission answers with their
// summaries, the bound on the authority's average time, the batch result's waits and retries
// (recorded by the sleeper, nothing sleeps), the confirmation of the documents from the
// protocols, the receipt query and the failure texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "services/CTeWebServices.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/TestPki.h"

using namespace ZemoCTeWebServices;
using ZemoCTe::TZemoCTe;
namespace fs = std::filesystem;

namespace {

// Two keys for the two documents the tests build; protocols name them in chCTe, and the client
// matches them against the documents' Ids.
const std::string kKey1 = "35140311222333000181570010000000011000000013";
const std::string kKey2 = "35140311222333000181570010000000021000000028";
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/cte\"";

// A SOAP reply holding `content` in the result element of the service.
std::string Soap(const std::string& service, const std::string& resultElement, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><" + resultElement + " xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/" + service + "\">" +
         content + "</" + resultElement + "></soap:Body></soap:Envelope>";
}

// Wraps the given fields in retConsStatServCte, so each case writes only the fields it needs.
std::string StatusAnswer(const std::string& fields) {
  return Soap("CteStatusServico", "cteStatusServicoCTResult",
              "<retConsStatServCte versao=\"1.04\" " + kNs + ">" + fields + "</retConsStatServCte>");
}

// Wraps the given fields in retEnviCte, the answer to a batch submission.
std::string BatchAnswer(const std::string& fields) {
  return Soap("CteRecepcao", "cteRecepcaoLoteResult", "<retEnviCte versao=\"1.04\" " + kNs + ">" + fields + "</retEnviCte>");
}

// One protocol of a batch result.
struct Prot {
  // The key the protocol is for, matched against the documents' Ids.
  std::string chCTe;
  int cStat;
  std::string xMotivo;
  std::string nProt;
};

// The protocol's Id is "CTe" followed by nProt, and its receipt time and digVal are fixed;
// ProtocolReachesTheDocument checks that each of these values reaches the document.
std::string ProtocolText(const Prot& p) {
  return "<protCTe versao=\"1.04\"><infProt Id=\"CTe" + p.nProt + "\"><tpAmb>2</tpAmb><verAplic>SP-CTe-02</verAplic>"
         "<chCTe>" + p.chCTe + "</chCTe><dhRecbto>2014-03-20T10:31:05</dhRecbto><nProt>" + p.nProt + "</nProt>"
         "<digVal>ZGlnZXN0</digVal><cStat>" + std::to_string(p.cStat) + "</cStat><xMotivo>" + p.xMotivo +
         "</xMotivo></infProt></protCTe>";
}

// The content of a batch-result answer with the status and, for 104, the protocols.
std::string ReceiptContent(int cStat, const std::string& xMotivo, const std::vector<Prot>& protocols) {
  std::string content = "<retConsReciCTe versao=\"1.04\" " + kNs + "><tpAmb>2</tpAmb><verAplic>SP-CTe-01</verAplic>"
                        "<nRec>351000000012345</nRec><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
                        "</xMotivo><cUF>35</cUF>";
  // Protocols go in the order given; the result's chCTe and cStat come from the first one.
  for (const Prot& p : protocols) content += ProtocolText(p);
  return content + "</retConsReciCTe>";
}
// That answer in its reply.
std::string ReceiptAnswer(int cStat, const std::string& xMotivo, const std::vector<Prot>& protocols = {}) {
  return Soap("CteRetRecepcao", "cteRetRecepcaoResult", ReceiptContent(cStat, xMotivo, protocols));
}
// The in-process answer, status 105 with no protocols, shared by the retry cases.
const std::string InProcess = ReceiptAnswer(105, "Lote em processamento");

// A component for homologation in SP with the test client certificate, posting to the fake
// transport and recording its log, the summaries shown and its status changes.
struct Services {
  TempFolder folder;
  TZemoCTe component;
  zemotest::FakeTransport fake;
  std::vector<std::string> log;
  std::vector<std::string> shown;
  std::vector<int> statuses;

  // Each instance has its own temporary folder, component and fake transport, so a case never sees
  // another case's posts, log or status changes.
  Services() {
    auto& settings = component.Configuracoes();
    settings.Geral().SetPathSalvar(folder.Prefix() + "saved/");
    settings.WebServices().SetUF("SP");
    settings.WebServices().SetAmbiente(kivConversao::taHomologacao);
    // With Visualizar on, each summary reaches ShowMessage as well as the log, which is why the
    // status cases expect it in both.
    settings.WebServices().Visualizar = true;
    settings.Certificados().SetPathCertificados(zemotest::GetTestPki().folder);
    settings.Certificados().SetNumeroSerie(zemotest::GetTestPki().clientSerialHex);
    settings.Certificados().Senha = zemotest::GetTestPki().clientPassword;
    // Every post goes to the fake transport, which answers from the replies or failures queued on
    // it, in the order they were queued.
    component.WebServices().SetTransportFactory(fake.Factory());
    component.OnGerarLog = [this](const std::string& m) { log.push_back(m); };
    component.ShowMessage = [this](const std::string& m) { shown.push_back(m); };
    component.OnStatusChange = [this](TZemoCTe& c) { statuses.push_back(c.Status()); };
    // Nothing in the tests sleeps: the cases that look at the waits record them.
    component.WebServices().BatchResult().Sleeper = [](std::uint32_t) {};
  }
  TWebServices& ws() { return component.WebServices(); }
  ZemoCTeConfiguracoes::TWebServicesConf& conf() { return component.Configuracoes().WebServices(); }

  // A document of the collection with the key and number.
  ZemoCTeConhecimentos::Conhecimento& Document(const std::string& key, int nCT) {
    auto& document = component.Conhecimentos().Add();
    // Only the Id and the number are filled; BatchResult matches documents by the key in the Id.
    document.CTe.infCTe.ID = "CTe" + key;
    document.CTe.Ide.nCT = nCT;
    return document;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Service status
// ---------------------------------------------------------------------------------------------

TEST(StatusServiceTest, AnswerSummaryAndResult) {
  // Each case holds the status fields of one answer, what Execute returns, the summary logged and
  // shown, and ResultMessage.
  struct Case {
    const char* name;
    std::string fields;
    bool result;
    std::string summary;
    std::string resultMessage;
  };
  const Case cases[] = {
      {"in operation",
       "<tpAmb>2</tpAmb><verAplic>SP-CTe-01</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
       "<cUF>35</cUF><dhRecbto>2014-03-20T10:30:15</dhRecbto><tMed>3</tMed><dhRetorno>2014-03-21T00:00:00</dhRetorno>"
       "<xObs>Sem atraso</xObs>",
       true,
       "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nStatus Código : 107\r\nStatus Descrição : Servico em Operacao"
       "\r\nUF : SP\r\nRecebimento : 20/03/2014 10:30:15\r\nTempo Médio : 3\r\nRetorno : 21/03/2014\r\n"
       "Observação : Sem atraso",
       "Servico em Operacao\r\nSem atraso"},
      // No receipt time: the line stays, empty.
      {"paralysed, no times",
       "<tpAmb>1</tpAmb><verAplic>MG-1</verAplic><cStat>108</cStat><xMotivo>Servico Paralisado Momentaneamente</xMotivo>"
       "<cUF>31</cUF>",
       false,
       "Ambiente : 1\r\nVersão Aplicativo : MG-1\r\nStatus Código : 108\r\nStatus Descrição : Servico Paralisado "
       "Momentaneamente\r\nUF : MG\r\nRecebimento : \r\nTempo Médio : 0\r\nRetorno : \r\nObservação : ",
       "Servico Paralisado Momentaneamente\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    // One reply is queued, and the status client posts once.
    s.fake.Reply(200, StatusAnswer(c.fields));
    auto& status = s.ws().StatusService();
    // 107 gives true; 108 gives false, although the answer is read and summarised the same way.
    EXPECT_EQ(status.Execute(), c.result);
    EXPECT_EQ(s.log, std::vector<std::string>{c.summary});
    EXPECT_EQ(s.shown, std::vector<std::string>{c.summary});
    // ResultMessage is xMotivo, a CRLF, then xObs, so an empty xObs still leaves the line break.
    EXPECT_EQ(status.ResultMessage, c.resultMessage);
    // The component's status is 1 during the call and 0 after it.
    EXPECT_EQ(s.statuses, (std::vector<int>{1, 0}));
  }
  Services s;
  s.fake.Reply(200, StatusAnswer("<tpAmb>2</tpAmb><verAplic>SP-CTe-01</verAplic><cStat>107</cStat><xMotivo>Ok</xMotivo>"
                                 "<cUF>35</cUF><dhRecbto>2014-03-20T10:30:15</dhRecbto><tMed>3</tMed>"
                                 "<dhRetorno>2014-03-21T08:00:00</dhRetorno><xObs>obs</xObs>"));
  auto& status = s.ws().StatusService();
  status.Execute();
  // tpAmb 2 is read as taHomologacao, and cUF 35 is kept as a number here although the summary
  // writes SP.
  EXPECT_EQ(status.tpAmb, kivConversao::taHomologacao);
  EXPECT_EQ(status.verAplic, "SP-CTe-01");
  EXPECT_EQ(status.cStat, 107);
  EXPECT_EQ(status.xMotivo, "Ok");
  EXPECT_EQ(status.cUF, 35);
  EXPECT_EQ(status.dhRecbto, rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 30, 15, 0));
  EXPECT_EQ(status.tMed, 3);
  EXPECT_EQ(status.dhRetorno, rtl::EncodeDate(2014, 3, 21) + rtl::EncodeTime(8, 0, 0, 0));
  EXPECT_EQ(status.xObs, "obs");
}

// The authority's average time sets the wait before the first batch-result query only when
// asked to, and never beyond 60 s, whatever it says.
TEST(StatusServiceTest, AverageTimeBecomesTheBoundedWait) {
  // Each case gives the answer's tMed, whether adjusting is on, and the wait left in
  // AguardarConsultaRet afterwards.
  struct Case {
    const char* tMed;
    bool adjust;
    std::uint32_t expected;
  };
  // Worked values: 2 becomes 2000 ms, 61 and 2147483647 are capped at 60000 ms, and with adjusting
  // off the preset 4321 stays.
  const Case cases[] = {
      {"2", true, 2000},          {"0", true, 0},         {"60", true, 60000},
      {"61", true, 60000},        {"2147483647", true, 60000},
      // Too large to read: the answer's time is taken as none.
      {"99999999999", true, 0},   {"2", false, 4321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tMed);
    Services s;
    // A value no case computes, so a case that leaves the wait alone shows up as 4321.
    s.conf().AguardarConsultaRet = 4321;
    s.conf().AjustaAguardaConsultaRet = c.adjust;
    s.fake.Reply(200, StatusAnswer(std::string("<tpAmb>2</tpAmb><cStat>107</cStat><xMotivo>Ok</xMotivo><tMed>") + c.tMed +
                                   "</tMed>"));
    s.ws().StatusService().Execute();
    EXPECT_EQ(s.conf().AguardarConsultaRet, c.expected);
  }
  // WaitFromTMed turns seconds into milliseconds and clamps the result at both ends: the largest
  // int64 gives 60000, the smallest gives 0, and 59 gives 59000.
  EXPECT_EQ(WaitFromTMed(std::numeric_limits<std::int64_t>::max()), 60000u);
  EXPECT_EQ(WaitFromTMed(std::numeric_limits<std::int64_t>::min()), 0u);
  EXPECT_EQ(WaitFromTMed(59), 59000u);
}

// ---------------------------------------------------------------------------------------------
// Batch submission
// ---------------------------------------------------------------------------------------------

TEST(BatchSubmissionTest, ReceiptSummaryAndResult) {
  struct Case {
    const char* name;
    std::string fields;
    bool result;
    std::string summary;
  };
  // Both answers are summarised the same way; a refused one has no receipt, so its time lines and
  // the receipt line stay empty.
  const Case cases[] = {
      {"received",
       "<tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe-01</verAplic><cStat>103</cStat>"
       "<xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>351000000012345</nRec>"
       "<dhRecbto>2014-03-20T10:31:00</dhRecbto><tMed>1</tMed></infRec>",
       true,
       "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nStatus Código : 103\r\nStatus Descrição : Lote recebido com "
       "sucesso\r\nUF : SP\r\nRecebimento : 20/03/2014 10:31:00\r\nTempo Médio : 1\r\nNúmero Recibo: 351000000012345"},
      {"refused",
       "<tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP-CTe-01</verAplic><cStat>214</cStat>"
       "<xMotivo>Rejeicao: Tamanho da mensagem excedeu o limite</xMotivo>",
       false,
       "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nStatus Código : 214\r\nStatus Descrição : Rejeicao: Tamanho da "
       "mensagem excedeu o limite\r\nUF : SP\r\nRecebimento : \r\nTempo Médio : 0\r\nNúmero Recibo: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    s.fake.Reply(200, BatchAnswer(c.fields));
    auto& batch = s.ws().BatchSubmission();
    batch.Lote = "7";
    EXPECT_EQ(batch.Execute(), c.result);
    EXPECT_EQ(s.log, std::vector<std::string>{c.summary});
    // The submission sets status 2 for the call, then 0.
    EXPECT_EQ(s.statuses, (std::vector<int>{2, 0}));
    // Receipt, time and message are checked only for an accepted batch.
    if (c.result) {
      EXPECT_EQ(batch.nRec, "351000000012345");
      EXPECT_EQ(batch.tMed, 1);
      EXPECT_EQ(batch.dhRecbto, rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 31, 0, 0));
      EXPECT_EQ(batch.ResultMessage, "Lote recebido com sucesso");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Failures of the post
// ---------------------------------------------------------------------------------------------

// The status and submission clients wrap what the transport raised; the status client logs it
// first, the submission does not. The batch result and the receipt query let it through as it
// is, with the component idle and no further attempt.
TEST(BatchClientsFailureTest, TransportFailureTexts) {
  // The text the fake transport raises; what each client raises is compared against it.
  const std::string cause = "Erro de comunicação com https://127.0.0.1/ws: Connection refused";
  // The status and submission texts put the service name and a retry hint ahead of the cause, each
  // on its own CRLF line.
  const std::string statusText =
      "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n- " + cause;
  const std::string batchText = "WebService Retorno de Recepção:\r\n- Inativo ou Inoperante tente novamente.\r\n- " + cause;
  struct Case {
    const char* name;
    std::function<bool(Services&)> execute;
    std::string error;
    bool logged;
  };
  const Case cases[] = {
      {"status", [](Services& s) { return s.ws().StatusService().Execute(); }, statusText, true},
      {"submission", [](Services& s) { return s.ws().BatchSubmission().Execute(); }, batchText, false},
      {"batch result", [](Services& s) { return s.ws().BatchResult().Execute(); }, cause, false},
      {"receipt", [](Services& s) { return s.ws().ReceiptQuery().Execute(); }, cause, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    s.ws().BatchResult().Sleeper = [](std::uint32_t) {};
    s.fake.Fail(cause);
    // ErrorOf returns the text of whatever the call raised, so the comparison covers the raised
    // message itself.
    EXPECT_EQ(zemotest::ErrorOf([&] { c.execute(s); }), c.error);
    EXPECT_EQ(s.log, c.logged ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    // Only one post is made: a failed post is not retried, even by the batch result, which retries
    // while the batch is in process.
    EXPECT_EQ(s.fake.Posts().size(), 1u);
    // Even when the call raises, the status goes back to 0.
    EXPECT_EQ(s.component.Status(), 0);
  }
  // An HTTP error status reaches the status client's text with the server's reason.
  Services s;
  // A 500 reply with a SOAP fault; its reason text must appear in the error.
  s.fake.Reply(500, "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
                    "<soap:Reason><soap:Text xml:lang=\"pt\">Servidor indisponivel</soap:Text></soap:Reason>"
                    "</soap:Fault></soap:Body></soap:Envelope>");
  const std::string error = zemotest::ErrorOf([&] { s.ws().StatusService().Execute(); });
  // rfind at position 0 checks that the error begins with the wrapped prefix.
  EXPECT_EQ(error.rfind("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n- ", 0), 0u)
      << error;
  EXPECT_NE(error.find("Servidor indisponivel"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Batch result: waits and retries
// ---------------------------------------------------------------------------------------------

TEST(BatchResultTest, WaitsAndRetries) {
  // A 104 answer with one protocol that authorises kKey1, the document every case adds.
  const std::string authorised = ReceiptAnswer(104, "Lote processado", {{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"}});
  const std::string refusedBatch = ReceiptAnswer(225, "Rejeicao: Falha no Schema XML do lote de CTe");
  struct Case {
    const char* name;
    int tentativas;
    std::uint32_t intervalo;
    std::uint32_t aguardar;
    // The empty string is turned into a queued failure below, so a case can place a failed post at
    // any point in its sequence.
    std::vector<std::string> replies;  // in order; "" is a failed post
    std::size_t posts;
    std::vector<std::uint32_t> waits;
    bool result;
    bool raises;
  };
  // More in-process replies than any case posts, so the fake transport never runs out.
  const std::vector<std::string> alwaysInProcess(8, InProcess);
  // As the cases show: a nonzero AguardarConsultaRet is waited first; each 105 answer is followed
  // by the interval, or 1000 ms when it is 0; with every answer in process there are tentativas +
  // 1 queries (5 gives 6).
  const Case cases[] = {
      {"always in process, 5 attempts", 5, 0, 0, alwaysInProcess, 6, {1000, 1000, 1000, 1000, 1000, 1000}, false, false},
      {"one attempt and a first wait", 1, 0, 3000, alwaysInProcess, 2, {3000, 1000, 1000}, false, false},
      {"processed at once", 5, 0, 0, {authorised}, 1, {}, true, false},
      {"processed on the third query", 5, 2500, 0, {InProcess, InProcess, authorised}, 3, {2500, 2500}, true, false},
      {"batch refused", 5, 0, 1500, {InProcess, refusedBatch}, 2, {1500, 1000}, false, false},
      {"failure on the second query", 5, 0, 0, {InProcess, ""}, 2, {1000}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    s.Document(kKey1, 1);
    s.conf().SetTentativas(c.tentativas);
    s.conf().SetIntervaloTentativas(c.intervalo);
    s.conf().AguardarConsultaRet = c.aguardar;
    for (const std::string& reply : c.replies) {
      if (reply.empty())
        s.fake.Fail("Erro de comunicação");
      else
        s.fake.Reply(200, reply);
    }
    auto& result = s.ws().BatchResult();
    result.nRec = "351000000012345";
    std::vector<std::uint32_t> waits;
    result.Sleeper = [&](std::uint32_t ms) { waits.push_back(ms); };
    bool returned = false;
    // returned stays false when Execute raises, so the failure case expects false.
    const std::string error = zemotest::ErrorOf([&] { returned = result.Execute(); });
    EXPECT_EQ(!error.empty(), c.raises) << error;
    EXPECT_EQ(returned, c.result);
    EXPECT_EQ(s.fake.Posts().size(), c.posts);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(s.component.Status(), 0);
    // Each answered query logs one summary; a failed post logs none.
    EXPECT_EQ(s.log.size(), c.posts - (c.raises ? 1 : 0));
    // Every query posts the same request.
    for (const auto& post : s.fake.Posts()) EXPECT_EQ(post.body, s.fake.Posts()[0].body);
  }
}

TEST(BatchResultTest, QuerySummaryAndFields) {
  Services s;
  s.Document(kKey1, 1);
  // The first query gets 105 and the second 104, so one summary of each kind is logged.
  s.fake.Reply(200, InProcess);
  s.fake.Reply(200, ReceiptAnswer(104, "Lote processado", {{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"}}));
  auto& result = s.ws().BatchResult();
  result.nRec = "351000000012345";
  result.Sleeper = [](std::uint32_t) {};
  EXPECT_TRUE(result.Execute());
  EXPECT_EQ(s.log,
            (std::vector<std::string>{
                "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nRecibo : 351000000012345\r\nStatus Código : 105\r\n"
                "Status Descrição : Lote em processamento\r\nUF : SP\r\n",
                "Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nRecibo : 351000000012345\r\nStatus Código : 104\r\n"
                "Status Descrição : Lote processado\r\nUF : SP\r\n"}));
  // The first protocol's values once the documents are confirmed.
  EXPECT_EQ(result.chCTe, kKey1);
  EXPECT_EQ(result.nProt, "135140000000001");
  EXPECT_EQ(result.cStat, 100);
  EXPECT_EQ(result.xMotivo, "Autorizado o uso do CT-e");
  EXPECT_EQ(result.ResultMessage, "Autorizado o uso do CT-e");
  // RetConsReciCTe holds the last answer read, here the 104 one.
  ASSERT_NE(result.RetConsReciCTe(), nullptr);
  EXPECT_EQ(result.RetConsReciCTe()->cStat, 104);
  // Status 3 for the whole call, back to 0 after each query and at the end.
  EXPECT_EQ(s.statuses, (std::vector<int>{3, 0, 3, 0}));
}

// ---------------------------------------------------------------------------------------------
// Batch result: confirmation of the documents
// ---------------------------------------------------------------------------------------------

TEST(BatchResultTest, ConfirmsTheDocumentsFromTheProtocols) {
  // Authorised and refused protocols for both keys, and an authorised one for a key that neither
  // document has.
  const Prot ok1{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"};
  const Prot ok2{kKey2, 100, "Autorizado o uso do CT-e", "135140000000002"};
  const Prot refused1{kKey1, 207, "Rejeicao: CNPJ do emitente invalido", ""};
  const Prot refused2{kKey2, 228, "Rejeicao: Data de Emissao muito atrasada", ""};
  const Prot unknown{"35140311222333000181570010000000991000000990", 100, "Autorizado o uso do CT-e", "135140000000099"};
  struct Case {
    const char* name;
    int confirmedBefore;  // an earlier call confirmed this many documents, from the first
    std::vector<Prot> protocols;
    bool result;
    std::vector<bool> confirmed;
    std::vector<std::string> statusTexts;
    std::string resultMessage;
  };
  // Each document left unconfirmed adds a line of its number, an arrow and its status text after
  // this header; a document with no protocol adds an empty text.
  const std::string header = "Conhecimento(s) não confirmado(s):\r\n";
  // Worked: in "mixed" kKey1 is authorised and kKey2 refused, so Execute returns true and the
  // message lists only 2 with its reason.
  const Case cases[] = {
      {"both authorised", 0, {ok1, ok2}, true, {true, true}, {ok1.xMotivo, ok2.xMotivo}, "Autorizado o uso do CT-e"},
      {"both refused", 0, {refused1, refused2}, false, {false, false}, {refused1.xMotivo, refused2.xMotivo},
       header + "1->Rejeicao: CNPJ do emitente invalido\r\n2->Rejeicao: Data de Emissao muito atrasada\r\n"},
      {"unknown key", 0, {unknown}, false, {false, false}, {"", ""}, header + "1->\r\n2->\r\n"},
      {"mixed", 0, {refused2, ok1}, true, {true, false}, {ok1.xMotivo, refused2.xMotivo},
       header + "2->Rejeicao: Data de Emissao muito atrasada\r\n"},
      // This batch's one document is refused: the document confirmed earlier does not make it a
      // success.
      {"refused after an earlier confirmation", 1, {refused2}, false, {true, false}, {"", refused2.xMotivo},
       header + "2->Rejeicao: Data de Emissao muito atrasada\r\n"},
      // Every document was confirmed earlier and this answer's one protocol is for neither: no
      // document is confirmed by it, so it is no success either.
      {"unknown key after every document was confirmed", 2, {unknown}, false, {true, true}, {"", ""},
       "Autorizado o uso do CT-e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services s;
    auto& first = s.Document(kKey1, 1);
    auto& second = s.Document(kKey2, 2);
    // The key is matched whatever the case of the Id's prefix.
    second.CTe.infCTe.ID = "cte" + kKey2;
    // Sets the documents an earlier call had confirmed, the first one before the second.
    first.Confirmed = c.confirmedBefore >= 1;
    second.Confirmed = c.confirmedBefore >= 2;
    s.fake.Reply(200, ReceiptAnswer(104, "Lote processado", c.protocols));
    auto& result = s.ws().BatchResult();
    result.nRec = "351000000012345";
    result.Sleeper = [](std::uint32_t) {};
    EXPECT_EQ(result.Execute(), c.result);
    EXPECT_EQ((std::vector<bool>{first.Confirmed, second.Confirmed}), c.confirmed);
    EXPECT_EQ((std::vector<std::string>{first.StatusText, second.StatusText}), c.statusTexts);
    EXPECT_EQ(result.ResultMessage, c.resultMessage);
    // chCTe and cStat always come from the answer's first protocol, even when that protocol
    // refused its document or named no document at all.
    EXPECT_EQ(result.chCTe, c.protocols[0].chCTe);
    EXPECT_EQ(result.cStat, c.protocols[0].cStat);
  }
}

// Every value of the protocol reaches the document's own protocol record.
TEST(BatchResultTest, ProtocolReachesTheDocument) {
  Services s;
  auto& document = s.Document(kKey1, 1);
  // No sleeper is set, so the constructor's one that does not wait is used; one 104 answer is
  // enough.
  s.fake.Reply(200, ReceiptAnswer(104, "Lote processado", {{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"}}));
  auto& result = s.ws().BatchResult();
  result.nRec = "351000000012345";
  EXPECT_TRUE(result.Execute());
  const auto& proc = document.CTe.procCTe;
  EXPECT_EQ(proc.tpAmb, kivConversao::taHomologacao);
  EXPECT_EQ(proc.verAplic, "SP-CTe-02");
  EXPECT_EQ(proc.chCTe, kKey1);
  EXPECT_EQ(proc.dhRecbto, rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 31, 5, 0));
  EXPECT_EQ(proc.nProt, "135140000000001");
  EXPECT_EQ(proc.digVal, "ZGlnZXN0");
  EXPECT_EQ(proc.cStat, 100);
  EXPECT_EQ(proc.xMotivo, "Autorizado o uso do CT-e");
  // The document's protocol Id is the one ProtocolText built from nProt.
  EXPECT_EQ(proc.Id, "CTe135140000000001");
}

// With the file settings, the document is written into the CT-e folder under its key; the
// monthly folder is the current month's, or the month of the document's emission when asked.
TEST(BatchResultTest, SavesTheDocumentIntoTheCTeFolder) {
  struct Case {
    const char* name;
    bool monthly;   // Arquivos.PastaMensal
    bool emission;  // Arquivos.EmissaoPathCTe
    const char* folder;
  };
  const Case cases[] = {
      {"plain", false, false, "cte/"},
      {"current month", true, false, "cte/201406/"},
      {"month of emission", true, true, "cte/201403/"},
  };
  // The clock is fixed in June 2014; the document was issued in March 2014.
  const TDateTime now = rtl::EncodeDate(2014, 6, 20) + rtl::EncodeTime(12, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For this case, the clock reads the fixed June 2014 time.
    rtl::ScopedClock clock([now] { return now; });
    Services s;
    auto& document = s.component.Conhecimentos().Add();
    document.CTe.Ide.cUF = 35;
    document.CTe.Ide.nCT = 1;
    document.CTe.Ide.serie = 1;
    document.CTe.Ide.cCT = 10000001;
    document.CTe.Ide.dhEmi = rtl::EncodeDate(2014, 3, 20);
    document.CTe.Emit.CNPJ = "11222333000181";
    document.GenerateXml();  // computes the key
    const std::string key = document.CTe.infCTe.ID.substr(3);
    auto& arquivos = s.component.Configuracoes().Arquivos();
    arquivos.Salvar = true;
    // PathCTe has no trailing slash; the expected name adds one before the month folder.
    arquivos.PathCTe = s.folder.Prefix() + "cte";
    arquivos.PastaMensal = c.monthly;
    arquivos.EmissaoPathCTe = c.emission;
    // The protocol names the key just computed, so the document is confirmed and saved.
    s.fake.Reply(200, ReceiptAnswer(104, "Lote processado", {{key, 100, "Autorizado o uso do CT-e", "135140000000001"}}));
    auto& result = s.ws().BatchResult();
    result.nRec = "351000000012345";
    EXPECT_TRUE(result.Execute());
    // Worked: with the month folder on, June gives cte/201406/ and the March emission gives
    // cte/201403/.
    const std::string expected = s.folder.Prefix() + c.folder + key + "-cte.xml";
    EXPECT_EQ(document.SavedFileName, expected);
    ASSERT_TRUE(fs::exists(expected));
    // The document now carries its protocol.
    EXPECT_NE(TempFolder::Read(expected).find("<nProt>135140000000001</nProt>"), std::string::npos);
  }
}

// The authorised document is built from the saved document and the saved answer and written
// over the document's file; a file that cannot be written is told, not dropped.
TEST(BatchResultTest, WritesTheAuthorisedDocumentOrTellsWhyNot) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    Services s;
    s.component.Configuracoes().Geral().Salvar = true;
    auto& document = s.Document(kKey1, 1);
    const std::string saved = s.folder.Prefix() + "saved/";
    fs::create_directories(saved);
    const std::string cte = "<CTe " + kNs + "><infCte versao=\"1.04\" Id=\"CTe" + kKey1 + "\"></infCte></CTe>";
    TempFolder::Write(saved + kKey1 + "-cte.xml", cte);
    // Pointing the file name into a folder that does not exist makes the write fail.
    document.SavedFileName = writable ? saved + kKey1 + "-cte.xml" : s.folder.Prefix() + "missing/" + kKey1 + "-cte.xml";
    const Prot ok{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"};
    s.fake.Reply(200, ReceiptAnswer(104, "Lote processado", {ok}));
    auto& result = s.ws().BatchResult();
    result.nRec = "351000000012345";
    EXPECT_TRUE(result.Execute());
    EXPECT_TRUE(document.Confirmed);
    if (writable) {
      // The written file is an XML declaration, then cteProc holding the saved CTe and the
      // answer's protocol, then CRLF.
      EXPECT_EQ(TempFolder::Read(document.SavedFileName),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"1.04\" " + kNs + ">" + cte +
                    ProtocolText(ok) + "</cteProc>\r\n");
      EXPECT_EQ(result.ResultMessage, "Autorizado o uso do CT-e");
    } else {
      const std::string failure = "Erro ao salvar o CT-e autorizado: " + document.SavedFileName + "\r\n";
      // The failure is appended to the authorisation message after a CRLF and is also the last
      // line logged; Execute still returns true.
      EXPECT_EQ(result.ResultMessage, "Autorizado o uso do CT-e\r\n" + failure);
      EXPECT_EQ(s.log.back(), failure);
    }
  }
}

// The saved answer's protocol element goes into the authorised document as it came: one the reply
// made malformed never replaces the signed CT-e, and a key the answer repeats is written once, as
// its first protocol in the saved answer says.
TEST(BatchResultTest, AuthorisedDocumentOnlyWhenWellFormed) {
  const Prot ok{kKey1, 100, "Autorizado o uso do CT-e", "135140000000001"};
  const Prot again{kKey1, 100, "Autorizado o uso do CT-e de novo", "135140000000002"};
  // The message holds a character reference that XML cannot parse, which only the escaped form
  // lets through the reply.
  const Prot malformed{kKey1, 100, "Autorizado &#xG; uso", "135140000000001"};
  const struct {
    const char* name;
    std::vector<Prot> protocols;
    bool escaped;  // the answer comes as escaped text, the one way a reply carries a malformed reference
    bool written;
  } rows[] = {{"repeated key", {ok, again, again}, false, true}, {"malformed reference", {malformed}, true, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Services s;
    s.component.Configuracoes().Geral().Salvar = true;
    auto& document = s.Document(kKey1, 1);
    const std::string file = s.folder.Prefix() + "saved/" + kKey1 + "-cte.xml";
    fs::create_directories(s.folder.Prefix() + "saved/");
    const std::string cte = "<CTe " + kNs + "><infCte versao=\"1.04\" Id=\"CTe" + kKey1 + "\"></infCte></CTe>";
    TempFolder::Write(file, cte);
    const std::string content = ReceiptContent(104, "Lote processado", row.protocols);
    s.fake.Reply(200,
                 Soap("CteRetRecepcao", "cteRetRecepcaoResult", row.escaped ? zemotest::EscapedText(content) : content));
    auto& result = s.ws().BatchResult();
    result.nRec = "351000000012345";
    EXPECT_TRUE(result.Execute());
    EXPECT_TRUE(document.Confirmed);
    EXPECT_EQ(document.CTe.procCTe.xMotivo, row.protocols.back().xMotivo);
    if (row.written) {
      EXPECT_EQ(TempFolder::Read(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc versao=\"1.04\" " + kNs +
                                            ">" + cte + ProtocolText(ok) + "</cteProc>\r\n");
    } else {
      // The saved CTe is left as it was.
      EXPECT_EQ(TempFolder::Read(file), cte);
      const std::string failure =
          "CT-e autorizado não gravado (a resposta não forma um documento XML válido): " + file + "\r\n";
      EXPECT_EQ(s.log.back(), failure);
      EXPECT_NE(result.ResultMessage.find(failure), std::string::npos) << result.ResultMessage;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Receipt query
// ---------------------------------------------------------------------------------------------

TEST(ReceiptQueryTest, AnswerWithoutConfirmation) {
  struct Case {
    int cStat;
    const char* xMotivo;
    bool result;
  };
  // The receipt query returns true for 104 and false for 105, reading the answer either way.
  for (const Case& c : {Case{104, "Lote processado", true}, Case{105, "Lote em processamento", false}}) {
    SCOPED_TRACE(c.cStat);
    Services s;
    auto& document = s.Document(kKey1, 1);
    s.fake.Reply(200, c.cStat == 104 ? ReceiptAnswer(104, c.xMotivo, {{kKey1, 100, "Autorizado o uso do CT-e", "1351"}})
                                     : ReceiptAnswer(105, c.xMotivo));
    auto& receipt = s.ws().ReceiptQuery();
    receipt.nRec = "351000000012345";
    EXPECT_EQ(receipt.Execute(), c.result);
    EXPECT_EQ(receipt.cStat, c.cStat);
    EXPECT_EQ(receipt.xMotivo, c.xMotivo);
    EXPECT_EQ(receipt.ResultMessage, c.xMotivo);
    EXPECT_EQ(receipt.cUF, 35);
    EXPECT_EQ(receipt.verAplic, "SP-CTe-01");
    EXPECT_EQ(s.log, std::vector<std::string>{"Ambiente : 2\r\nVersão Aplicativo : SP-CTe-01\r\nRecibo : 351000000012345\r\n"
                                              "Status Código : " + std::to_string(c.cStat) + "\r\nStatus Descrição : " +
                                              c.xMotivo + "\r\nUF : SP\r\n"});
    ASSERT_NE(receipt.RetConsReciCTe(), nullptr);
    EXPECT_EQ(receipt.RetConsReciCTe()->cStat, c.cStat);
    // Unlike BatchResult, the receipt query confirms no document and sets no status text, even
    // with a protocol that authorises it.
    EXPECT_FALSE(document.Confirmed);
    EXPECT_EQ(document.StatusText, "");
    // Status 3 during the query, then 0.
    EXPECT_EQ(s.statuses, (std::vector<int>{3, 0}));
  }
}
