// The nine clients of the component's web services on the fake transport: each one's request,
// URL, SOAP action and envelope; the batch limits, the signed requests' failures, the EPEC
// routing, the transport options and the secrets that must stay out of every output.
#include "services/CTeWebServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <openssl/x509.h>

#include "cte/CTeComponent.h"
#include "cte/CTeConfiguracoes.h"
#include "cte/CTeConhecimentos.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "services/CTeUtil.h"
#include "services/EventoCTe.h"
#include "services/HttpTransport.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ClientsTestSupport.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/TestPki.h"

using namespace ZemoCTeWebServices;
using namespace kivConversao;
using ZemoCTe::TZemoCTe;
namespace fs = std::filesystem;

namespace {

// A 44-character access key used by the situation, cancellation and event cases, and by FillEvent,
// so every request built from it can be compared as text.
const std::string kKey = "35140311222333000181570010000001230123456789";  // issued in SP
// The namespace and layout version that open every CT-e root element the expected requests are
// written with.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"";
// The least a service answers: its envelope, with nothing in it.
const std::string kEmptyEnvelope = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>";

// The official schemas plus the CC-e and cancellation detail schemas of the tests' own (layout
// 1.04 publishes neither).
std::string SchemaFolder(const TempFolder& folder) {
  // The schemas go into a folder of their own inside the temporary folder, so each Services
  // instance validates against a fresh copy.
  const fs::path target = folder.Path() / "schemas";
  fs::create_directories(target);
  // Only regular files are copied, so subfolders of the official schema folder are left out.
  for (const auto& entry : fs::directory_iterator(zemotest::CteSchemas()))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), target / entry.path().filename());
  // The two test schemas are copied under the versioned file names, so the validation of CC-e and
  // cancellation events finds them beside the official ones.
  fs::copy_file(zemotest::ServicesData("evCCeCTe.xsd"), target / "evCCeCTe_v1.04.xsd");
  fs::copy_file(zemotest::ServicesData("evCancCTe.xsd"), target / "evCancCTe_v1.04.xsd");
  return target.string() + "/";
}

// A component set for homologation in SP with the test PKI's client certificate, posting to
// the fake transport.
struct Services {
  // Owns the temporary folder, so saved copies and the EC certificate disappear with each Services
  // instance.
  TempFolder folder;
  TZemoCTe component;
  zemotest::FakeTransport fake;
  // Every message the component passes to OnGerarLog, in order; the failure tests compare it with
  // the raised text.
  std::vector<std::string> log;
  // Every message passed to ShowMessage; SecretsTest searches these for secrets too.
  std::vector<std::string> shown;

  Services() {
    auto& settings = component.Configuracoes();
    // Saved copies go under "saved/" in the temporary folder, the folder SecretsTest walks
    // afterwards.
    settings.Geral().SetPathSalvar(folder.Prefix() + "saved/");
    settings.Geral().PathSchemas = SchemaFolder(folder);
    settings.WebServices().SetUF("SP");
    settings.WebServices().SetAmbiente(taHomologacao);
    zemotest::UseTestClient(settings);
    // Every client's post goes to the fake, which records the URL, action, body and options and
    // answers with whatever reply it was given.
    component.WebServices().SetTransportFactory(fake.Factory());
    component.OnGerarLog = [this](const std::string& m) { log.push_back(m); };
    component.ShowMessage = [this](const std::string& m) { shown.push_back(m); };
  }
  TWebServices& ws() { return component.WebServices(); }
};

// Adds the test event of the given type for kKey to the component's event list; the event clients
// build their request from that list.
void FillEvent(TZemoCTe& component, TkivTpEvento type) { zemotest::AddTestEvent(component.EventoCTe(), type, kKey); }

// Builds the exact SOAP 1.2 envelope a client is expected to post: the header element with cUF and
// versaoDados, and the body element wrapping the request text.
std::string Envelope(const std::string& prefix, const std::string& header, const std::string& service, int cUF,
                     const std::string& versao, const std::string& body, const std::string& request) {
  // An "nfeCabecMsg" header, used only by the register query, takes the NF-e WSDL namespace; every
  // other header takes the CT-e one, e.g. ".../cte/wsdl/CteStatusServico".
  const std::string ns = (header == "nfeCabecMsg" ? "http://www.portalfiscal.inf.br/nfe/wsdl/"
                                                  : "http://www.portalfiscal.inf.br/cte/wsdl/") + service;
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + prefix +
         ":Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:" + prefix + "=\"http://www.w3.org/2003/05/soap-envelope\"><" + prefix + ":Header><" + header +
         " xmlns=\"" + ns + "\"><cUF>" + std::to_string(cUF) + "</cUF><versaoDados>" + versao + "</versaoDados></" +
         header + "></" + prefix + ":Header><" + prefix + ":Body><" + body + " xmlns=\"" + ns + "\">" + request + "</" +
         body + "></" + prefix + ":Body></" + prefix + ":Envelope>";
}

// One row per client case: how to prepare the client, and every part of the post it must produce.
struct ClientCase {
  const char* name;
  std::function<TWebServicesBase&(Services&)> prepare;  // fills the client, returns it
  // Picks the URL that CTeUtil::GetServiceUrl gives for SP, which the post must match.
  ZemoCTeUtil::TServiceKind kind;
  const char* service;
  const char* operation;                 // "" for the register query: the action is the namespace
  // "soap12" for every case here; EventClientTest covers the state where it differs.
  const char* prefix;
  const char* header;
  // The header's cUF; it differs from 35 only for the register query, where it is the queried
  // state's code.
  int cUF;
  const char* versaoDados;
  const char* body;
  std::string request;                   // the exact request; for a signed one, its unsigned text
  const char* signedElement;             // the element whose signature is checked; null unsigned
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

class ClientRequestTest : public ::testing::TestWithParam<ClientCase> {};

// Each client makes exactly one post, to its own URL and action, with the envelope built around
// its own RequestData.
TEST_P(ClientRequestTest, PostsItsEnvelopeToItsServiceAndAction) {
  const ClientCase& c = GetParam();
  Services s;
  TWebServicesBase& client = c.prepare(s);
  // One empty envelope is the fake's answer to the single post.
  s.fake.Reply(200, kEmptyEnvelope);
  client.Execute();

  // The remaining checks index Posts()[0], so the test stops at once if there was no post.
  ASSERT_EQ(s.fake.Posts().size(), 1u);
  const auto& post = s.fake.Posts()[0];
  EXPECT_EQ(post.url, CTeUtil::GetServiceUrl(35, 2, 1, c.kind));
  // An empty operation marks the register query: its action is just the NF-e namespace plus the
  // service. Otherwise it is the CT-e namespace, the service, "/" and the operation, e.g.
  // ".../cte/wsdl/CteCancelamento/cteCancelamentoCT".
  const std::string ns = std::string(c.operation).empty() ? "http://www.portalfiscal.inf.br/nfe/wsdl/" + std::string(c.service)
                                                          : "http://www.portalfiscal.inf.br/cte/wsdl/" + std::string(c.service);
  EXPECT_EQ(post.soapAction, std::string(c.operation).empty() ? ns : ns + "/" + c.operation);
  // Comparing with RequestData rather than c.request lets a signed request, whose signature
  // varies, still be checked byte for byte inside the envelope.
  EXPECT_EQ(post.body, Envelope(c.prefix, c.header, c.service, c.cUF, c.versaoDados, c.body, client.RequestData));
  if (c.signedElement == nullptr) {
    EXPECT_EQ(client.RequestData, c.request);
  } else {
    // The unsigned text, then the signature before the closing root tag, on one line.
    const std::string root = c.request.substr(c.request.rfind("</"));
    const std::string head = c.request.substr(0, c.request.size() - root.size());
    EXPECT_EQ(client.RequestData.substr(0, head.size()), head);
    // 10 is the length of "<Signature", so the text right after head must open the signature
    // element.
    EXPECT_EQ(client.RequestData.compare(head.size(), 10, "<Signature"), 0) << client.RequestData;
    // 12 is the length of "</Signature>", so the signed text must end with the closing signature
    // tag followed directly by the root's closing tag.
    EXPECT_EQ(client.RequestData.substr(client.RequestData.size() - root.size() - 12), "</Signature>" + root);
    // The signed request carries no line breaks anywhere.
    EXPECT_EQ(client.RequestData.find('\n'), std::string::npos);
    std::string output;
    // The signature must also verify with the xmlsec1 tool against the element named in the case;
    // its output is printed when it does not.
    EXPECT_TRUE(zemotest::VerifiedByXmlsec1(client.RequestData, c.signedElement, output)) << output;
  }
  // The component's status is 0 again once the call has returned.
  EXPECT_EQ(s.component.Status(), 0);
}

// The Id the voiding request must carry for the values FillVoidingRequest puts in the client.
const std::string kVoidingId = "ID351122233300018157001000000010000000020";

// The event request as the builder makes it from the component's event: every value of the
// component's event, and nothing else, in the writer's order.
std::string EventRequest(const std::string& code, int cOrgao, const std::string& detail) {
  // The Id is "ID", the event code, the key and the sequence "01"; cOrgao is a parameter because
  // an EPEC event names a different authority than the document's state.
  return "<eventoCTe " + kNs + "><infEvento Id=\"ID" + code + kKey + "01\"><cOrgao>" + std::to_string(cOrgao) +
         "</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chCTe>" + kKey +
         "</chCTe><dhEvento>2014-03-20T10:30:00</dhEvento><tpEvento>" + code +
         "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"1.04\">" + detail +
         "</detEvento></infEvento></eventoCTe>";
}

// The protocol number is fixed; only the justification varies, since the validation and escaping
// cases depend on it alone.
TCTeCancelamento& CancellationClient(Services& s, const std::string& xJust) {
  auto& c = s.ws().Cancellation();
  c.chCTe = kKey;
  c.nProt = "135140000012345";
  c.xJust = xJust;
  return c;
}

// The helper fills the voiding client with the values written into the Voiding case's expected
// request.
TCTeInutilizacao& VoidingClient(Services& s) { return clientstest::FillVoidingRequest(s.ws().Voiding()); }

TCTeConsultaCadastro& RegisterClient(Services& s, const std::string& uf) {
  // UF is the queried state, which may differ from the configured SP; the Register cases rely on
  // that.
  auto& r = s.ws().RegisterQuery();
  r.UF = uf;
  r.CNPJ = "11222333000181";
  return r;
}

// The register request uses the NF-e namespace and version 2.00, and carries the state exactly as
// given, lower case and unknown codes included.
std::string RegisterRequest(const std::string& uf) {
  return "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>" +
         uf + "</UF><CNPJ>11222333000181</CNPJ></infCons></ConsCad>";
}

TWebServicesBase& EventClient(Services& s, TkivTpEvento type) {
  // The event client takes its event from the component, so the event is added before the client
  // is returned.
  FillEvent(s.component, type);
  // The batch number is set before the request is built; the expected event requests do not show
  // it, since they hold only the eventoCTe element.
  s.ws().EventSubmission().idLote = 9;
  return s.ws().EventSubmission();
}

// The last argument names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Clients, ClientRequestTest,
    ::testing::Values(
        ClientCase{"Status", [](Services& s) -> TWebServicesBase& { return s.ws().StatusService(); },
                   ZemoCTeUtil::skStatusServico, "CteStatusServico", "cteStatusServicoCT", "soap12", "cteCabecMsg", 35,
                   "1.04", "cteDadosMsg",
                   "<consStatServCte " + kNs + "><tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServCte>", nullptr},
        ClientCase{"Batch",
                   [](Services& s) -> TWebServicesBase& {
                     // Only the digits of Lote reach idLote, so "L-17" gives <idLote>17</idLote>.
                     s.ws().BatchSubmission().Lote = "L-17";
                     return s.ws().BatchSubmission();
                   },
                   ZemoCTeUtil::skRecepcao, "CteRecepcao", "cteRecepcaoLote", "soap12", "cteCabecMsg", 35, "1.04",
                   "cteDadosMsg", "<enviCTe " + kNs + "><idLote>17</idLote></enviCTe>", nullptr},
        ClientCase{"BatchResult",
                   [](Services& s) -> TWebServicesBase& {
                     // The batch result and receipt clients share the same service and request
                     // shape; only their nRec values differ.
                     s.ws().BatchResult().nRec = "351000000012345";
                     return s.ws().BatchResult();
                   },
                   ZemoCTeUtil::skRetRecepcao, "CteRetRecepcao", "cteRetRecepcao", "soap12", "cteCabecMsg", 35, "1.04",
                   "cteDadosMsg", "<consReciCTe " + kNs + "><tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciCTe>",
                   nullptr},
        ClientCase{"Receipt",
                   [](Services& s) -> TWebServicesBase& {
                     s.ws().ReceiptQuery().nRec = "351000000054321";
                     return s.ws().ReceiptQuery();
                   },
                   ZemoCTeUtil::skRetRecepcao, "CteRetRecepcao", "cteRetRecepcao", "soap12", "cteCabecMsg", 35, "1.04",
                   "cteDadosMsg", "<consReciCTe " + kNs + "><tpAmb>2</tpAmb><nRec>351000000054321</nRec></consReciCTe>",
                   nullptr},
        ClientCase{"Situation",
                   [](Services& s) -> TWebServicesBase& {
                     // The situation query needs only the key; tpAmb and xServ come from the
                     // settings and the client.
                     s.ws().SituationQuery().chCTe = kKey;
                     return s.ws().SituationQuery();
                   },
                   ZemoCTeUtil::skConsulta, "CteConsulta", "cteConsultaCT", "soap12", "cteCabecMsg", 35, "1.04",
                   "cteDadosMsg",
                   "<consSitCTe " + kNs + "><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + kKey + "</chCTe></consSitCTe>",
                   nullptr},
        ClientCase{"Cancellation",
                   [](Services& s) -> TWebServicesBase& { return CancellationClient(s, "Erro & acerto na emissao"); },
                   ZemoCTeUtil::skCancelamento, "CteCancelamento", "cteCancelamentoCT", "soap12", "cteCabecMsg", 35,
                   "1.04", "cteDadosMsg",
                   "<cancCTe " + kNs + "><infCanc Id=\"ID" + kKey + "\"><tpAmb>2</tpAmb><xServ>CANCELAR</xServ><chCTe>" +
                       kKey + "</chCTe><nProt>135140000012345</nProt><xJust>Erro &amp; acerto na emissao</xJust>"
                       "</infCanc></cancCTe>",
                   "infCanc"},
        ClientCase{"Voiding", [](Services& s) -> TWebServicesBase& { return VoidingClient(s); },
                   ZemoCTeUtil::skInutilizacao, "CteInutilizacao", "cteInutilizacaoCT", "soap12", "cteCabecMsg", 35,
                   "1.04", "cteDadosMsg",
                   "<inutCTe " + kNs + "><infInut Id=\"" + kVoidingId + "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
                       "<cUF>35</cUF><ano>12</ano><CNPJ>11222333000181</CNPJ><mod>57</mod><serie>1</serie>"
                       "<nCTIni>10</nCTIni><nCTFin>20</nCTFin><xJust>Falha no sistema de numeracao</xJust></infInut>"
                       "</inutCTe>",
                   "infInut"},
        // The register query posts the queried state's code to the configured state's service.
        ClientCase{"Register", [](Services& s) -> TWebServicesBase& { return RegisterClient(s, "RS"); },
                   ZemoCTeUtil::skConsultaCadastro, "CadConsultaCadastro2", "", "soap12", "nfeCabecMsg", 43, "2.00",
                   "nfeDadosMsg", RegisterRequest("RS"), nullptr},
        // A state the table does not hold as written (the abbreviations are upper case) gives the
        // header the code 0; the request carries the text as it was given.
        ClientCase{"RegisterLowerCaseState", [](Services& s) -> TWebServicesBase& { return RegisterClient(s, "rs"); },
                   ZemoCTeUtil::skConsultaCadastro, "CadConsultaCadastro2", "", "soap12", "nfeCabecMsg", 0, "2.00",
                   "nfeDadosMsg", RegisterRequest("rs"), nullptr},
        ClientCase{"RegisterUnknownState", [](Services& s) -> TWebServicesBase& { return RegisterClient(s, "XX"); },
                   ZemoCTeUtil::skConsultaCadastro, "CadConsultaCadastro2", "", "soap12", "nfeCabecMsg", 0, "2.00",
                   "nfeDadosMsg", RegisterRequest("XX"), nullptr},
        // The event request is the component's event copied whole: two corrections (one with its
        // item) and the issuer's own condition of use.
        ClientCase{"CorrectionLetterEvent",
                   [](Services& s) -> TWebServicesBase& {
                     // The test event already holds one correction, ide/natOp, which appears first
                     // in the expected detail.
                     auto& client = EventClient(s, teCCe);
                     auto& detail = s.component.EventoCTe().SentEvent().InfEvento.detEvento;
                     // A second correction is added to the same event, so both must appear in
                     // collection order.
                     auto& second = detail.infCorrecao.Add();
                     second.grupoAlterado = "infQ";
                     second.campoAlterado = "qCarga";
                     second.valorAlterado = "1250.5000";
                     // The item number 2 is written as "02", with two digits.
                     second.nroItemAlterado = 2;
                     // xCondUso is overwritten, and the request must carry the new text rather
                     // than any default.
                     detail.xCondUso = "Condicao de uso informada pelo emitente";
                     return client;
                   },
                   ZemoCTeUtil::skRecepcaoEvento, "CteRecepcaoEvento", "cteRecepcaoEvento", "soap12", "cteCabecMsg", 35,
                   "1.04", "cteDadosMsg",
                   EventRequest("110110", 35,
                                "<evCCeCTe><descEvento>Carta de Correcao</descEvento><infCorrecao>"
                                "<grupoAlterado>ide</grupoAlterado><campoAlterado>natOp</campoAlterado>"
                                "<valorAlterado>PRESTACAO DE SERVICO</valorAlterado></infCorrecao><infCorrecao>"
                                "<grupoAlterado>infQ</grupoAlterado><campoAlterado>qCarga</campoAlterado>"
                                "<valorAlterado>1250.5000</valorAlterado><nroItemAlterado>02</nroItemAlterado>"
                                "</infCorrecao><xCondUso>Condicao de uso informada pelo emitente</xCondUso></evCCeCTe>"),
                   "infEvento"},
        // The justification is escaped once, by the writer.
        ClientCase{"CancellationEvent",
                   [](Services& s) -> TWebServicesBase& {
                     auto& client = EventClient(s, teCancelamento);
                     // The raw "&" must come out as "&amp;", not "&amp;amp;", so it may be escaped
                     // only once on the way into the request.
                     s.component.EventoCTe().SentEvent().InfEvento.detEvento.xJust = "Erro & acerto na emissao";
                     return client;
                   },
                   ZemoCTeUtil::skRecepcaoEvento, "CteRecepcaoEvento", "cteRecepcaoEvento", "soap12", "cteCabecMsg", 35,
                   "1.04", "cteDadosMsg",
                   EventRequest("110111", 35,
                                "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>135120000000001</nProt>"
                                "<xJust>Erro &amp; acerto na emissao</xJust></evCancCTe>"),
                   "infEvento"},
        // Every EPEC value in its own place (the start and end states apart); an SP document's
        // EPEC goes to the authority of RS.
        ClientCase{"EpecEvent", [](Services& s) -> TWebServicesBase& { return EventClient(s, teEPEC); },
                   ZemoCTeUtil::skRecepcaoEventoEPEC, "CteRecepcaoEvento", "cteRecepcaoEvento", "soap12",
                   "cteCabecMsg", 35, "1.04", "cteDadosMsg",
                   EventRequest("110113", 43,
                                "<evEPECCTe><descEvento>EPEC</descEvento><xJust>Falha na comunicacao com a SEFAZ</xJust>"
                                "<vICMS>1200.00</vICMS><vTPrest>10000.00</vTPrest><vCarga>500000.00</vCarga><toma04>"
                                "<toma>0</toma><UF>SP</UF><CNPJ>11222333000181</CNPJ><IE>110042490114</IE></toma04>"
                                "<modal>01</modal><UFIni>SP</UFIni><UFFim>RJ</UFFim></evEPECCTe>"),
                   "infEvento"}),
    [](const auto& info) { return std::string(info.param.name); });

// The event client: "soap12" everywhere but at the MT authority, where the prefix is "soap"; an
// EPEC event goes to the contingency authority's URL.
TEST(EventClientTest, PrefixAndRoutingByStateAndType) {
  // One row per combination: the configured state, the event type, and the prefix and URL kind
  // expected for them.
  struct Row {
    const char* uf;
    TkivTpEvento type;
    const char* prefix;
    ZemoCTeUtil::TServiceKind kind;
  };
  for (const Row& r : {Row{"SP", teCCe, "soap12", ZemoCTeUtil::skRecepcaoEvento},
                       Row{"MT", teCCe, "soap", ZemoCTeUtil::skRecepcaoEvento},
                       Row{"SP", teEPEC, "soap12", ZemoCTeUtil::skRecepcaoEventoEPEC}}) {
    // Labels each failure with the state and the numeric event type of its row.
    SCOPED_TRACE(std::string(r.uf) + " " + std::to_string(r.type));
    Services s;
    // Overrides the "SP" set by Services, so the MT row posts with MT's code and URL.
    s.component.Configuracoes().WebServices().SetUF(r.uf);
    FillEvent(s.component, r.type);
    auto& client = s.ws().EventSubmission();
    // Any batch number will do here; the row checks only routing, prefix and Id.
    client.idLote = 42;
    s.fake.Reply(200, kEmptyEnvelope);
    client.Execute();

    ASSERT_EQ(s.fake.Posts().size(), 1u);
    // The test's own state codes: 51 for MT, 35 for SP; they fill both the URL lookup and the
    // header's cUF.
    const int uf = r.uf == std::string("MT") ? 51 : 35;
    EXPECT_EQ(s.fake.Posts()[0].url, CTeUtil::GetServiceUrl(uf, 2, 1, r.kind));
    // EpecRouting holds after the call only when the event sent was an EPEC event.
    EXPECT_EQ(client.EpecRouting, r.type == teEPEC);
    EXPECT_EQ(s.fake.Posts()[0].soapAction,
              "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento/cteRecepcaoEvento");
    EXPECT_EQ(s.fake.Posts()[0].body, Envelope(r.prefix, "cteCabecMsg", "CteRecepcaoEvento", uf, "1.04", "cteDadosMsg",
                                               client.RequestData));
    // The Id the request was given is copied back to the component's event.
    const std::string id = s.component.EventoCTe().SentEvent().InfEvento.Id;
    // "ID", a 6-digit event code, the 44-character key and a 2-digit sequence, e.g. "ID" +
    // "110110" + key + "01" gives 54 characters.
    EXPECT_EQ(id.size(), 2u + 6 + 44 + 2) << id;
    EXPECT_NE(client.RequestData.find("<infEvento Id=\"" + id + "\">"), std::string::npos);
    // The event is embedded without its XML declaration, since it sits inside the SOAP body.
    EXPECT_EQ(client.RequestData.find("<?xml"), std::string::npos);
    std::string output;
    EXPECT_TRUE(zemotest::VerifiedByXmlsec1(client.RequestData, "infEvento", output)) << output;
  }
}

// The routing of one call does not outlive it: an EPEC event, then a CC-e on the same client.
TEST(EventClientTest, EpecRoutingIsClearedByTheNextCall) {
  Services s;
  auto& client = s.ws().EventSubmission();
  FillEvent(s.component, teEPEC);
  s.fake.Reply(200, kEmptyEnvelope);
  client.Execute();
  // The second event starts from an empty list, so only the CC-e is in it for the second call.
  s.component.EventoCTe().Evento.Clear();
  FillEvent(s.component, teCCe);
  s.fake.Reply(200, kEmptyEnvelope);
  client.Execute();
  ASSERT_EQ(s.fake.Posts().size(), 2u);
  // Without distinct URLs the two checks below would pass even if the routing were never cleared.
  ASSERT_NE(CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skRecepcaoEventoEPEC),
            CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skRecepcaoEvento));
  EXPECT_EQ(s.fake.Posts()[0].url, CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skRecepcaoEventoEPEC));
  EXPECT_EQ(s.fake.Posts()[1].url, CTeUtil::GetServiceUrl(35, 2, 1, ZemoCTeUtil::skRecepcaoEvento));
  // After the CC-e call the client no longer reports EPEC routing.
  EXPECT_FALSE(client.EpecRouting);
}

// The batch text may hold 512000 characters; one more is refused before anything is sent.
TEST(BatchClientTest, SizeLimit) {
  // The request with an empty idLote; the digits in Lote are the only part whose length varies.
  const std::string frame = "<enviCTe " + kNs + "><idLote></idLote></enviCTe>";
  for (std::size_t size : {MaxBatchSize, MaxBatchSize + 1}) {
    Services s;
    auto& batch = s.ws().BatchSubmission();
    // The '7's are all digits and pass whole into idLote, so RequestData is exactly size
    // characters: frame.size() plus the digits.
    batch.Lote = std::string(size - frame.size(), '7');
    s.fake.Reply(200, kEmptyEnvelope);
    // ErrorOf gives the message of whatever Execute raised, or "" when it raised nothing.
    const std::string error = zemotest::ErrorOf([&] { batch.Execute(); });
    if (size == MaxBatchSize) {
      EXPECT_EQ(error, "");
      // At the limit the request is built and posted unchanged.
      EXPECT_EQ(batch.RequestData.size(), size);
      EXPECT_EQ(s.fake.Posts().size(), 1u);
    } else {
      const std::string text = "ERRO: Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes";
      EXPECT_EQ(error, text);
      // The refusal is logged once, with the same text that is raised.
      EXPECT_EQ(s.log, std::vector<std::string>{text});
      EXPECT_TRUE(s.fake.Posts().empty());
    }
  }
}

TEST(BatchClientTest, BatchNumberAndDocuments) {
  struct Row {
    const char* lote;
    const char* idLote;
  };
  // The non-digits are dropped and leading zeros kept: "" and "lote" give "0", and " 0012-3 "
  // gives "00123".
  for (const Row& r : {Row{"", "0"}, Row{"lote", "0"}, Row{" 0012-3 ", "00123"}}) {
    Services s;
    s.ws().BatchSubmission().Lote = r.lote;
    s.fake.Reply(200, kEmptyEnvelope);
    s.ws().BatchSubmission().Execute();
    EXPECT_EQ(s.ws().BatchSubmission().RequestData, "<enviCTe " + kNs + "><idLote>" + r.idLote + "</idLote></enviCTe>");
  }
  // The documents are joined in collection order without their declarations.
  Services s;
  // Two documents with different numbers, so their order inside the batch shows.
  auto& first = s.component.Conhecimentos().Add();
  auto& second = s.component.Conhecimentos().Add();
  first.CTe.Ide.nCT = 1;
  second.CTe.Ide.nCT = 2;
  // Drops everything up to and including the "?>" that ends the declaration GenerateXml writes.
  const auto body = [](const std::string& xml) { return xml.substr(xml.find("?>") + 2); };
  const std::string expected = "<enviCTe " + kNs + "><idLote>5</idLote>" + body(first.GenerateXml()) +
                               body(second.GenerateXml()) + "</enviCTe>";
  s.ws().BatchSubmission().Lote = "5";
  s.fake.Reply(200, kEmptyEnvelope);
  s.ws().BatchSubmission().Execute();
  EXPECT_EQ(s.ws().BatchSubmission().RequestData, expected);
  // Guards the expected text itself: neither document's declaration may remain in the joined
  // batch.
  EXPECT_EQ(expected.find("<?xml"), std::string::npos);
}

// Makes the settings sign with a PKCS#12 of their own, in the folder "ec/", holding an EC key and
// its self-signed certificate (made with the openssl tool): the store finds it, but no RSA-SHA1
// signature can be made with its key.
void UseEcCertificate(Services& s) {
  // The EC certificate lives in its own folder, so the certificate store looks only there.
  const std::string f = s.folder.Prefix() + "ec/";
  fs::create_directories(f);
  // Makes an EC key with a self-signed certificate whose serial is 0x5EC1, packs both into ec.pfx
  // with the password "senha-ec", then deletes the PEM files, so only the PKCS#12 remains.
  const std::string command =
      "cd '" + f + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=EC "
      "-days 2 -set_serial 0x5EC1 -keyout ec-key.pem -out ec-cert.pem > openssl.log 2>&1 && "
      "openssl pkcs12 -export -inkey ec-key.pem -in ec-cert.pem -passout pass:senha-ec -out ec.pfx >> openssl.log 2>&1 "
      "&& rm ec-key.pem ec-cert.pem";
  // On failure the openssl output is shown; the log is deleted afterwards, so only ec.pfx stays in
  // the folder.
  ASSERT_EQ(std::system(command.c_str()), 0) << zemotest::ReadFile(f + "openssl.log");
  fs::remove(f + "openssl.log");
  auto& certificates = s.component.Configuracoes().Certificados();
  certificates.SetPathCertificados(f);
  // The serial in hex, as given to the openssl command, so the lookup selects this certificate.
  certificates.SetNumeroSerie("5EC1");
  certificates.Senha = "senha-ec";
}

// Refused requests: logged, raised with the kind's text and class, nothing sent.
TEST(SignedRequestsTest, SigningAndValidationFailuresAreLoggedAndRaised) {
  struct Row {
    const char* name;
    // Rows with this flag fail at signing; the others fail at validation with the test PKI's
    // certificate.
    bool ecCertificate;  // signs with the EC certificate, whose key cannot sign
    std::function<void(Services&)> run;
    const char* prefix;
    // Whether the failure must arrive as ZemoCTe::EZemoCTeException rather than as the general
    // Exception class.
    bool componentException;
    // Left null for the validation rows, whose reason text is not pinned down here.
    const char* reason = nullptr;  // what follows the prefix, when it is known exactly
  };
  const std::vector<Row> rows = {
      {"cancellation signing", true, [](Services& s) { CancellationClient(s, "Erro na emissao do documento").Execute(); },
       "Falha ao assinar Cancelamento Conhecimento Eletrônico \r\n", false, "Assinatura Falhou."},
      {"voiding signing", true, [](Services& s) { VoidingClient(s).Execute(); },
       "Falha ao assinar Inutilização Conhecimento Eletrônico \r\n", false, "Assinatura Falhou."},
      {"event signing", true,
       [](Services& s) {
         FillEvent(s.component, teCCe);
         s.ws().EventSubmission().Execute();
       },
       "Falha ao assinar o Envio de Evento \r\n", true, "Assinatura Falhou."},
      {"cancellation validation", false,
       [](Services& s) { CancellationClient(s, "curta").Execute(); },  // 15 characters at least
       "Falha na validação dos dados do cancelamento \r\n", false},
      {"event validation", false,
       [](Services& s) {
         FillEvent(s.component, teEPEC);
         s.component.EventoCTe().SentEvent().InfEvento.detEvento.xJust = "curta";
         s.ws().EventSubmission().Execute();
       },
       "Falha na validação dos dados do Envio de Evento \r\n", true},
  };
  // Each row gets its own Services, so logs and posts never carry over between rows.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Services s;
    if (r.ecCertificate) UseEcCertificate(s);
    bool componentException = false;
    bool generalClass = false;
    std::string error;
    try {
      // The component's exception is caught first; anything else derived from Exception falls to
      // the second handler.
      r.run(s);
    } catch (const ZemoCTe::EZemoCTeException& e) {
      componentException = true;
      error = e.Message();
    } catch (const Exception& e) {
      // True only for an Exception of exactly that class, not a subclass of it.
      generalClass = typeid(e) == typeid(Exception);
      error = e.Message();
    }
    // rfind(prefix, 0) returns 0 only when the message starts with the prefix.
    EXPECT_EQ(error.rfind(r.prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), std::string(r.prefix).size()) << "the reason follows";
    if (r.reason != nullptr) {
      EXPECT_EQ(error, std::string(r.prefix) + r.reason);
    }
    EXPECT_EQ(componentException, r.componentException);
    // Exactly one of the two handlers must have caught the failure.
    EXPECT_EQ(generalClass, !r.componentException);
    // The message raised is also the only log line.
    EXPECT_EQ(s.log, std::vector<std::string>{error});
    EXPECT_TRUE(s.fake.Posts().empty());
    // The PKCS#12 password never appears in the failure text.
    EXPECT_EQ(error.find("senha-ec"), std::string::npos);
  }
}

// A refused reply reaches the status and batch clients' callers inside their own failure text,
// as every other failure of the exchange does (the status client logs it too); the batch result
// raises it as it is. None of them returns as if an answer had said nothing.
TEST(RefusedRepliesTest, StatusAndBatchClientsWrapTheRefusal) {
  // A document type declaration whose entity b expands to ten copies of entity a, inside an
  // otherwise valid SOAP envelope.
  const std::string laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><r>&b;</r></soap:Body>"
      "</soap:Envelope>";
  // A well-formed SOAP fault with the reason "Erro interno", returned with HTTP 200.
  const std::string fault =
      "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Reason>"
      "<soap:Text>Erro interno</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
  const struct {
    const char* name;
    std::string body;
    // For the fault row the cause names no URL, so no replacement is made.
    std::string cause;  // after the client's text; "<url>" stands for the service's URL
    // Every row but the HTML one answers with the SOAP content type, so only that row is refused
    // for its type.
    std::string contentType = std::string(ZemoHttpTransport::SoapContentType);
  } rows[] = {
      {"past the bound", std::string(ZemoHttpTransport::MaxReplyBytes + 1, ' '),
       "A resposta do WebService <url> ultrapassa o limite de 4 MiB (4194304 bytes) e foi recusada."},
      {"document type", laughs,
       "A resposta do WebService <url> contém uma declaração de tipo de documento (<!DOCTYPE), que uma mensagem "
       "SOAP não pode ter, e foi recusada."},
      {"fault", fault, "O WebService respondeu com o status HTTP 200 e uma falha SOAP: Erro interno"},
      {"no soap envelope", "<html><body>Servi\xC3\xA7o em manuten\xC3\xA7\xC3\xA3o</body></html>",
       "A resposta do WebService <url> não é uma mensagem SOAP (tipo de conteúdo \"text/html\") e foi recusada.",
       "text/html"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Replaces the five characters "<url>" with the URL that kind posts to in SP.
    const auto causeFrom = [&](ZemoCTeUtil::TServiceKind kind) {
      std::string cause = r.cause;
      if (const auto at = cause.find("<url>"); at != std::string::npos)
        cause.replace(at, 5, CTeUtil::GetServiceUrl(35, 2, 1, kind));
      return cause;
    };
    const auto expected = [&](const char* text, ZemoCTeUtil::TServiceKind kind) {
      // The status and batch clients wrap the cause in their own text, then "- Inativo ou
      // Inoperante tente novamente.", with "\r\n" between the parts.
      return std::string(text) + "\r\n- Inativo ou Inoperante tente novamente.\r\n- " + causeFrom(kind);
    };
    Services s;
    // Three replies, one for each of the three posts the clients below make.
    for (int i = 0; i < 3; ++i) s.fake.Reply(200, r.body, r.contentType);
    const std::string status = expected("WebService Consulta Status serviço:", ZemoCTeUtil::skStatusServico);
    EXPECT_EQ(zemotest::ErrorOf([&] { s.ws().StatusService().Execute(); }), status);
    EXPECT_EQ(s.log, std::vector<std::string>{status});
    // The status client keeps cStat at 0, since no answer was read.
    EXPECT_EQ(s.ws().StatusService().cStat, 0);
    EXPECT_EQ(zemotest::ErrorOf([&] { s.ws().BatchSubmission().Execute(); }),
              expected("WebService Retorno de Recepção:", ZemoCTeUtil::skRecepcao));
    auto& batchResult = s.ws().BatchResult();
    batchResult.nRec = "351000000012345";
    // The sleeper is replaced with one that returns at once, so any pause the batch result asks
    // for costs no time.
    batchResult.Sleeper = [](std::uint32_t) {};
    // The batch result raises the bare cause, without any client text around it.
    EXPECT_EQ(zemotest::ErrorOf([&] { batchResult.Execute(); }), causeFrom(ZemoCTeUtil::skRetRecepcao));
    EXPECT_EQ(s.fake.Posts().size(), 3u);
    // Only the status client logged its failure.
    EXPECT_EQ(s.log.size(), 1u);
    EXPECT_EQ(s.component.Status(), 0);
  }
}

// The certificate lookup's failure stops the signed request before anything is sent.
TEST(SignedRequestsTest, NoCertificateNoRequest) {
  Services s;
  // An empty serial leaves the lookup nothing to search for.
  s.component.Configuracoes().Certificados().SetNumeroSerie("");
  auto& c = CancellationClient(s, "Erro na emissao do documento");
  // The lookup's own message is raised unchanged, and the cancellation is never posted.
  EXPECT_EQ(zemotest::ErrorOf([&] { c.Execute(); }), "Número de Série do Certificado Digital não especificado !");
  EXPECT_TRUE(s.fake.Posts().empty());
}

// What each post is configured with: the CA bundle, the signing certificate as client
// certificate, and a proxy only when ProxyHost is set.
TEST(TransportOptionsTest, FromTheSettings) {
  struct Row {
    const char* host;
    const char* user;
    const char* pass;
    const char* expectHost;
    const char* expectUser;
    const char* expectPass;
  };
  // No host means no proxy options at all, even with a user and password; a user of blanks gives
  // an empty user and drops the password too.
  for (const Row& r : {Row{"", "usuario", "senha", "", "", ""},
                       Row{"proxy.local", "usuario", "senha", "proxy.local", "usuario", "senha"},
                       Row{"proxy.local", "  ", "", "proxy.local", "", ""}}) {
    Services s;
    auto& ws = s.component.Configuracoes().WebServices();
    ws.ProxyHost = r.host;
    ws.ProxyPort = "3128";
    ws.ProxyUser = r.user;
    ws.ProxyPass = r.pass;
    s.fake.Reply(200, kEmptyEnvelope);
    s.ws().StatusService().Execute();
    ASSERT_EQ(s.fake.Posts().size(), 1u);
    const auto& o = s.fake.Posts()[0].options;
    EXPECT_EQ(o.ProxyHost, r.expectHost);
    // The port is passed only when a host is.
    EXPECT_EQ(o.ProxyPort, std::string(r.expectHost).empty() ? "" : "3128");
    EXPECT_EQ(o.ProxyUser, r.expectUser);
    EXPECT_EQ(o.ProxyPass, r.expectPass);
    // The CA bundle is the test PKI's CA certificate, which UseTestClient put in the settings.
    EXPECT_EQ(o.CABundle, zemotest::GetTestPki().caCert);
    ASSERT_FALSE(o.ClientCertificate.Empty());
    // X509_cmp returns 0 only when the client certificate is the same as the one the test PKI's
    // client loads.
    EXPECT_EQ(X509_cmp(o.ClientCertificate.Certificate(), zemotest::ClientCertificate()->Certificado()), 0);
    // Both timeouts must be set and positive; their values are not pinned down.
    EXPECT_GT(o.ConnectTimeoutMs, 0);
    EXPECT_GT(o.TimeoutMs, 0);
  }
}

// Senha and ProxyPass appear in no log line, shown message, raised message or saved copy.
TEST(SecretsTest, NeverLeaveTheProcess) {
  Services s;
  auto& settings = s.component.Configuracoes();
  // Saving and viewing are all turned on, so the check covers saved copies and shown messages as
  // well.
  settings.Geral().Salvar = true;
  settings.WebServices().Salvar = true;
  settings.WebServices().Visualizar = true;
  settings.WebServices().ProxyHost = "proxy.local";
  settings.WebServices().ProxyPort = "3128";
  settings.WebServices().ProxyUser = "usuario";
  settings.WebServices().ProxyPass = "segredo-do-proxy";
  // The test client's real certificate password, which must not appear either.
  const std::string senha = zemotest::GetTestPki().clientPassword;

  std::vector<std::string> errors;
  // Three outcomes queued for three status calls: a 200 reply, a 500 reply and a transport failure
  // carrying its own text.
  s.fake.Reply(200,
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><cteStatusServicoCTResult/>"
               "</soap:Body></soap:Envelope>");
  s.fake.Reply(500, "<soap:Envelope/>");
  s.fake.Fail("Erro de comunicação com x: Failed to connect");
  for (int i = 0; i < 3; ++i) errors.push_back(zemotest::ErrorOf([&] { s.ws().StatusService().Execute(); }));
  // A justification too short to pass validation, so this call fails before anything is sent.
  auto& c = CancellationClient(s, "curta");
  errors.push_back(zemotest::ErrorOf([&] { c.Execute(); }));
  // A wrong password is put into the settings, and it must stay out of every output too.
  settings.Certificados().Senha = "senha errada";
  errors.push_back(zemotest::ErrorOf([&] { c.Execute(); }));

  std::vector<std::string> outputs = errors;
  outputs.insert(outputs.end(), s.log.begin(), s.log.end());
  outputs.insert(outputs.end(), s.shown.begin(), s.shown.end());
  // Every file saved under "saved/" is read, at any depth.
  for (const auto& entry : fs::recursive_directory_iterator(s.folder.Path() / "saved"))
    if (entry.is_regular_file()) outputs.push_back(TempFolder::Read(entry.path()));
  // Five raised messages plus at least three more from the log, shown messages or saved files.
  EXPECT_GE(outputs.size(), 8u);
  for (const std::string& text : outputs) {
    EXPECT_EQ(text.find("segredo-do-proxy"), std::string::npos) << text;
    EXPECT_EQ(text.find(senha), std::string::npos) << text;
    EXPECT_EQ(text.find("senha errada"), std::string::npos) << text;
  }
}

TEST(ComponentServicesTest, TheComponentOwnsItsServices) {
  // A fresh component, without Services' settings or fake transport.
  TZemoCTe component;
  auto& ws = component.WebServices();
  EXPECT_EQ(&ws.OwnerComponent(), &component);
  EXPECT_EQ(&ws.StatusService().Settings(), &component.Configuracoes());
  // The nine clients, each of which must report this component as its owner.
  for (TWebServicesBase* client :
       std::initializer_list<TWebServicesBase*>{&ws.StatusService(), &ws.BatchSubmission(), &ws.BatchResult(),
                                                &ws.ReceiptQuery(), &ws.SituationQuery(), &ws.Cancellation(),
                                                &ws.Voiding(), &ws.RegisterQuery(), &ws.EventSubmission()})
    EXPECT_EQ(&client->OwnerComponent(), &component);
  // A new component starts with no events and status 0.
  EXPECT_EQ(component.EventoCTe().Evento.Count(), 0);
  EXPECT_EQ(component.Status(), 0);
}

}  // namespace
