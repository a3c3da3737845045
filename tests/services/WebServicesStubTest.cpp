// The component's clients against the loopback HTTPS stub with mutual TLS: what reaches the
// server, byte for byte, and what never does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "foundation/Exceptions.h"
#include "services/CTeUtil.h"
#include "services/CTeWebServices.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/TestPki.h"

using namespace ZemoCTeWebServices;
using ZemoCTe::TZemoCTe;

namespace {

// The exact request body the client must send: the test compares it byte for byte, so its cUF 35
// and tpAmb 2 must match the SP homologation settings from Configure.
constexpr const char* StatusEnvelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Header><cteCabecMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\"><cUF>35</cUF>"
    "<versaoDados>1.04</versaoDados></cteCabecMsg></soap12:Header><soap12:Body>"
    "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
    "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><tpAmb>2</tpAmb>"
    "<xServ>STATUS</xServ></consStatServCte></cteDadosMsg></soap12:Body></soap12:Envelope>";
// The canned SOAP reply; the first test checks that ResultXml begins at the inner
// retConsStatServCte element, so the component strips the SOAP envelope and result wrapper.
constexpr const char* StatusReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap:Body><cteStatusServicoCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
    "<retConsStatServCte versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
    "<verAplic>SP-CTe-01</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
    "<dhRecbto>2014-03-20T10:30:00</dhRecbto><tMed>1</tMed></retConsStatServCte></cteStatusServicoCTResult>"
    "</soap:Body></soap:Envelope>";

// The stub presents the test PKI's server certificate and takes the test CA as its clientCa, the
// CA for the client certificates of the mutual TLS; maxConnections is passed through unchanged.
zemotest::HttpsStub::Options StubOptions(int maxConnections) {
  const auto& pki = zemotest::GetTestPki();
  zemotest::HttpsStub::Options options;
  options.serverCert = pki.serverCert;
  options.serverKey = pki.serverKey;
  options.clientCa = pki.caCert;
  options.maxConnections = maxConnections;
  return options;
}

// A component for homologation in SP that trusts the test CA and signs with the test client.
void Configure(TZemoCTe& component) {
  auto& settings = component.Configuracoes();
  settings.WebServices().SetUF("SP");
  settings.WebServices().SetAmbiente(kivConversao::taHomologacao);
  zemotest::UseTestClient(settings);
}

// The path part of a URL ("https://host:port/path" -> "/path").
std::string PathOf(const std::string& url) { return url.substr(url.find('/', url.find("//") + 2)); }

}  // namespace

using zemotest::HttpsStub;
using zemotest::StubReply;

TEST(WebServicesStubTest, StatusRequestOverMutualTls) {
  HttpsStub stub(StubOptions(1));
  stub.ReplyForAction("http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT",
                      StubReply{200, StatusReply, "application/soap+xml; charset=utf-8", false});
  ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));
  TZemoCTe component;
  Configure(component);

  auto& status = component.WebServices().StatusService();
  status.Execute();
  // Waiting before reading Requests lets the stub finish recording the exchange, so the count and
  // fields below are complete.
  stub.Wait();

  const auto requests = stub.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  // Only the path is compared: it must equal the path of the service URL for 35 and 2, while the
  // request itself lands on the stub's host.
  EXPECT_EQ(r.path, PathOf(CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skStatusServico)));
  EXPECT_EQ(r.body, StatusEnvelope);
  EXPECT_EQ(r.Header("Content-Type"), "application/soap+xml; charset=utf-8");
  // The SOAPAction header value carries its own double quotes.
  EXPECT_EQ(r.Header("SOAPAction"), "\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT\"");
  // The subject the server saw shows that the client certificate set by UseTestClient was
  // presented.
  EXPECT_EQ(r.clientSubject, zemotest::GetTestPki().clientSubject);
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(status.ResultXml.rfind("<retConsStatServCte", 0), 0u) << status.ResultXml;
  EXPECT_EQ(component.Status(), 0);
}

// 512000 characters of batch text go out; 512001 never leave the process.
TEST(WebServicesStubTest, OversizedBatchReachesNoServer) {
  // The padding is size minus frame.size(), so the frame plus Lote's nines totals exactly size
  // characters: MaxBatchSize on the first pass and one more on the second.
  const std::string frame = "<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><idLote></idLote></enviCTe>";
  // Each boundary size gets a fresh stub and component, so requests from the first pass never
  // count in the second.
  for (std::size_t size : {MaxBatchSize, MaxBatchSize + 1}) {
    HttpsStub stub(StubOptions(1));
    stub.DefaultReply(StubReply{200, "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>",
                                "application/soap+xml; charset=utf-8", false});
    ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));
    TZemoCTe component;
    Configure(component);
    auto& batch = component.WebServices().BatchSubmission();
    batch.Lote = std::string(size - frame.size(), '9');
    std::string error;
    try {
      batch.Execute();
    } catch (const Exception& e) {
      error = e.Message();
    }
    if (size == MaxBatchSize) {
      stub.Wait();
      EXPECT_EQ(error, "");
      ASSERT_EQ(stub.Requests().size(), 1u);
      // At the limit the request is sent, and the envelope carries RequestData somewhere inside
      // it.
      EXPECT_NE(stub.Requests()[0].body.find(batch.RequestData), std::string::npos);
    } else {
      // The limit and the current size both read 500 Kbytes, although the rejected batch is one
      // character over.
      EXPECT_EQ(error, "ERRO: Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
      EXPECT_TRUE(stub.Requests().empty());
      // An empty Failures list means not even a failed connection reached the stub; the check ran
      // before any network step.
      EXPECT_TRUE(stub.Failures().empty());
    }
  }
}

// A status reply of tens of megabytes, sent without announcing its length: the transfer ends at
// the bound, the call fails with the cause, and nothing of the reply reaches the disk.
TEST(WebServicesStubTest, HugeReplyIsCutAndNothingOfItIsSaved) {
  HttpsStub stub(StubOptions(1));
  StubReply reply;
  // 64 KiB repeated 800 times is 52,428,800 bytes, about 12.5 times the 4 MiB (4194304-byte) bound
  // in the expected error.
  reply.body = std::string(64 * 1024, ' ');
  reply.repeat = 800;  // 50 MiB
  // Chunked framing sends no Content-Length, so the client cannot refuse the reply from its
  // headers and must count the bytes as they arrive.
  reply.framing = zemotest::StubFraming::Chunked;
  stub.DefaultReply(reply);
  ZemoCTeUtil::TLocalServiceHost local(stub.Url(""));
  TempFolder folder;
  TZemoCTe component;
  Configure(component);
  // Saving is switched on in both settings, so any reply file would land in folder and the listing
  // below would catch it.
  component.Configuracoes().Geral().SetPathSalvar(folder.Prefix());
  component.Configuracoes().Geral().Salvar = true;
  component.Configuracoes().WebServices().Salvar = true;

  auto& status = component.WebServices().StatusService();
  std::string error;
  try {
    status.Execute();
  } catch (const Exception& e) {
    error = e.Message();
  }
  stub.Wait();

  const std::string url = CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skStatusServico);
  EXPECT_EQ(error, "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n- A resposta do "
                   "WebService " + url + " ultrapassa o limite de 4 MiB (4194304 bytes) e foi recusada.");
  // Fewer than half of the bytes leave the stub, which shows that the client dropped the transfer
  // instead of reading it through.
  EXPECT_LT(stub.BodyBytesSent(), reply.body.size() * reply.repeat / 2);
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    // The saved name runs from its first '-', so the stamp before it is dropped and names compare
    // across runs.
    saved.push_back(name.substr(name.find('-')));  // without the time stamp
  }
  std::sort(saved.begin(), saved.end());
  // Only the two request files exist, one with and one without the SOAP envelope.
  EXPECT_EQ(saved, (std::vector<std::string>{"-ped-sta-soap.xml", "-ped-sta.xml"}));
  // The cut reply leaves SoapResponse empty instead of holding a partial body.
  EXPECT_EQ(status.SoapResponse, "");
  EXPECT_EQ(component.Status(), 0);
}
