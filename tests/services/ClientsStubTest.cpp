// The situation, cancellation, voiding, register and event clients against the loopback HTTPS
// stub with mutual TLS: one accepted call each, from the post to the client's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "services/EventoCTe.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/TestPki.h"

using namespace clientstest;
using namespace kivConversao;
using ZemoCTeWebServices::TWebServicesBase;

namespace {

// Each row's action is appended to this prefix to form its SOAPAction; a row with an empty action
// takes the register service's NFe action instead.
const std::string kCte = "http://www.portalfiscal.inf.br/cte/wsdl/";

// A reply whose result element holds `content`, as the stub sends it.
std::string StubBody(const std::string& result, const std::string& content) { return Reply(result, content); }

// One client per row: the action suffix, the result element that wraps the answer, the answer
// itself, a prepare function that fills the request on a fresh Services and returns the client to
// run, and an outcome that reads back what the reply set.
struct StubCase {
  const char* name;
  const char* action;
  const char* result;
  std::string answer;
  std::function<TWebServicesBase&(Services&)> prepare;
  std::function<std::string(Services&)> outcome;  // what the call left, to compare with `expected`
  std::string expected;
};

// Each row builds its own stub and Services, so no request, file or status from one row reaches
// the next.
TEST(ClientsStubTest, EachClientOverMutualTls) {
  const StubCase cases[] = {
      {"situation", "CteConsulta/cteConsultaCT", "cteConsultaCTResult",
       "<retConsSitCTe versao=\"1.04\" " + kCteNs + "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
       "<xMotivo>Autorizado o uso do CT-e</xMotivo><cUF>35</cUF><protCTe versao=\"1.04\"><infProt><tpAmb>2</tpAmb>"
       "<verAplic>SP</verAplic><chCTe>" + kKey + "</chCTe><dhRecbto>2012-05-10T10:20:30</dhRecbto>"
       "<nProt>135120000000001</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt>"
       "</protCTe></retConsSitCTe>",
       [](Services& s) -> TWebServicesBase& {
         // The situation query needs only the access key, and the lambda returns that same client
         // for the loop to execute.
         s.ws().SituationQuery().chCTe = kKey;
         return s.ws().SituationQuery();
       },
       [](Services& s) { return s.ws().SituationQuery().nProt; }, "135120000000001"},
      {"cancellation", "CteCancelamento/cteCancelamentoCT", "cteCancelamentoCTResult",
       "<retCancCTe versao=\"1.04\" " + kCteNs + "><infCanc><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>SP</verAplic>"
       "<cStat>101</cStat><xMotivo>Cancelamento de CT-e homologado</xMotivo><chCTe>" + kKey + "</chCTe>"
       "<dhRecbto>2012-05-11T08:00:00</dhRecbto><nProt>135120000000002</nProt></infCanc></retCancCTe>",
       [](Services& s) -> TWebServicesBase& {
         // The request carries protocol 135120000000001 and the stub answers 135120000000002, so
         // the outcome reading nProt shows the reply overwrote the request field.
         auto& c = s.ws().Cancellation();
         c.chCTe = kKey;
         c.nProt = "135120000000001";
         c.xJust = "Erro na emissao do conhecimento";
         return c;
       },
       [](Services& s) { return s.ws().Cancellation().nProt; }, "135120000000002"},
      {"voiding", "CteInutilizacao/cteInutilizacaoCT", "cteInutilizacaoCTResult",
       "<retInutCTe versao=\"1.04\" " + kCteNs + "><infInut><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>102</cStat>"
       "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><dhRecbto>2012-05-11T08:00:00</dhRecbto>"
       "<nProt>135120000000004</nProt></infInut></retInutCTe>",
       [](Services& s) -> TWebServicesBase& { return FillVoidingRequest(s.ws().Voiding()); },
       [](Services& s) { return s.ws().Voiding().nProt; }, "135120000000004"},
      {"register", "", "consultaCadastro2Result",
       "<retConsCad versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><verAplic>RS</verAplic>"
       "<cStat>111</cStat><xMotivo>Consulta cadastro com uma ocorrencia</xMotivo><UF>RS</UF><IE>0960123456</IE>"
       "<dhCons>2014-03-20T10:31:00</dhCons><cUF>43</cUF><infCad><IE>0960123456</IE></infCad></infCons></retConsCad>",
       [](Services& s) -> TWebServicesBase& {
         // The register query is an NFe service: its answer uses the nfe namespace, and its action
         // is the NFe one chosen below.
         s.ws().RegisterQuery().UF = "RS";
         s.ws().RegisterQuery().IE = "0960123456";
         return s.ws().RegisterQuery();
       },
       [](Services& s) { return s.ws().RegisterQuery().xMotivo; }, "Consulta cadastro com uma ocorrencia"},
      {"event", "CteRecepcaoEvento/cteRecepcaoEvento", "cteRecepcaoEventoResult",
       "<retEventoCTe versao=\"1.04\" " + kCteNs + "><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
       "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" + kKey +
       "</chCTe><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento>"
       "<dhRegEvento>2014-03-20T10:30:05-03:00</dhRegEvento><nProt>135140000000005</nProt></infEvento></retEventoCTe>",
       [](Services& s) -> TWebServicesBase& {
         // A correction letter (teCCe) is added as the first event of the component's list; its
         // outcome is read from that event's RetInfEvento, not from the client.
         auto& e = s.component.EventoCTe().Evento.Add().InfEvento;
         e.CNPJ = "11222333000181";
         e.chCTe = kKey;
         e.dhEvento = rtl::EncodeDate(2014, 3, 20) + rtl::EncodeTime(10, 30, 0, 0);
         e.tpEvento = teCCe;
         e.nSeqEvento = 1;
         auto& c = e.detEvento.infCorrecao.Add();
         c.grupoAlterado = "ide";
         c.campoAlterado = "natOp";
         c.valorAlterado = "PRESTACAO DE SERVICO";
         s.ws().EventSubmission().idLote = 5;
         return s.ws().EventSubmission();
       },
       [](Services& s) { return s.component.EventoCTe().Evento[0].RetInfEvento.nProt; }, "135140000000005"},
  };
  // The stub uses the server pair and demands client certificates signed by the test CA; the
  // client gets the same CA as CABundle to trust the stub.
  const auto& pki = zemotest::GetTestPki();
  for (const StubCase& c : cases) {
    SCOPED_TRACE(c.name);
    zemotest::HttpsStub::Options options;
    options.serverCert = pki.serverCert;
    options.serverKey = pki.serverKey;
    options.clientCa = pki.caCert;
    zemotest::HttpsStub stub(options);
    // For example, "CteConsulta/cteConsultaCT" becomes kCte followed by that suffix, while ""
    // selects the NFe register action.
    const std::string action = std::string(c.action).empty()
                                   ? std::string("http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro2")
                                   : kCte + c.action;
    stub.ReplyForAction(action, zemotest::StubReply{200, StubBody(c.result, c.answer),
                                                    "application/soap+xml; charset=utf-8", false});
    ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));

    Services s;
    s.settings().WebServices().CABundle = pki.caCert;
    // The real transport, not the fake one.
    s.ws().SetTransportFactory([](const ZemoHttpTransport::TTransportOptions& o) {
      return std::unique_ptr<ZemoHttpTransport::THttpTransport>(new ZemoHttpTransport::TCurlTransport(o));
    });
    TWebServicesBase& client = c.prepare(s);
    // ResultMessage is printed only when Execute fails, to show why.
    EXPECT_TRUE(client.Execute()) << client.ResultMessage;
    // The wait comes before Requests() so that the checks read what the stub recorded after
    // handling the post.
    stub.Wait();

    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The header is compared with the action wrapped in double quotes.
    EXPECT_EQ(requests[0].Header("SOAPAction"), "\"" + action + "\"");
    // A match shows the handshake presented the certificate named in the settings.
    EXPECT_EQ(requests[0].clientSubject, pki.clientSubject);
    // RequestData has to appear inside the posted body, not equal it.
    EXPECT_NE(requests[0].body.find(client.RequestData), std::string::npos);
    EXPECT_EQ(c.outcome(s), c.expected);
    // The component's Status has to be 0 again once the call has finished.
    EXPECT_EQ(s.component.Status(), 0);
  }
}

}  // namespace
