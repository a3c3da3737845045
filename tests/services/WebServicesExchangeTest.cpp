// The SOAP exchange every client performs, driven through a client of the tests' own on the fake
// transport: envelope, status, copies, post, reply decoding, and each way it can fail.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

#include "cte/CTeComponent.h"
#include "foundation/Exceptions.h"
#include "services/CTeWebServices.h"
#include "services/Certificados.h"
#include "services/HttpTransport.h"
#include "tests/cte/TempFolder.h"
#include "tests/services/ServicesSupport.h"
#include "tests/support/FakeTransport.h"

using namespace ZemoCTeWebServices;
using ZemoCTe::TZemoCTe;
namespace fs = std::filesystem;

namespace {

constexpr const char* Request =
    "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><tpAmb>2</tpAmb>"
    "<xServ>STATUS</xServ></consStatServCte>";
constexpr const char* Envelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Header><cteCabecMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\"><cUF>35</cUF>"
    "<versaoDados>1.04</versaoDados></cteCabecMsg></soap12:Header><soap12:Body>"
    "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">"
    "<consStatServCte xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><tpAmb>2</tpAmb>"
    "<xServ>STATUS</xServ></consStatServCte></cteDadosMsg></soap12:Body></soap12:Envelope>";
constexpr const char* Action = "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT";

// A reply envelope around the content of the result element.
std::string Reply(const std::string& result) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><cteStatusServicoCTResult xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">" +
         result + "</cteStatusServicoCTResult></soap:Body></soap:Envelope>";
}
const std::string Answer =
    "<retConsStatServCte versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><tpAmb>2</tpAmb>"
    "<cStat>107</cStat><xMotivo>Servico em Operacao &amp; sem atraso</xMotivo></retConsStatServCte>";
// The same answer sent as escaped text, as some authorities do.
const std::string EscapedAnswer =
    "&lt;retConsStatServCte versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"&gt;&lt;tpAmb&gt;2&lt;/tpAmb&gt;"
    "&lt;cStat&gt;107&lt;/cStat&gt;&lt;xMotivo&gt;Servico em Operacao &amp;amp; sem atraso&lt;/xMotivo&gt;"
    "&lt;/retConsStatServCte&gt;";
// "Serviço em Operação" in UTF-8: the reply's accents are folded.
const std::string AccentedAnswer = "<r><xMotivo>Servi\xC3\xA7o em Opera\xC3\xA7\xC3\xA3o</xMotivo></r>";

constexpr TExchangeRow TestRow{1, "http://www.portalfiscal.inf.br/cte", "CteStatusServico", "cteStatusServicoCT",
                               "cteStatusServicoCTResult", "-ped-sta.xml", "-sta.xml"};

// A client of the tests: its request is fixed, its copies are named "pfx", it records that the
// reading step ran.
class TestClient : public TWebServicesBase {
 public:
  using TWebServicesBase::TWebServicesBase;
  using TWebServicesBase::ClientCertificateOf;
  using TWebServicesBase::Exchange;
  bool afterExchangeRan = false;

 protected:
  const TExchangeRow& Row() const override { return TestRow; }
  std::string CopyPrefix() const override { return "pfx"; }
  bool AfterExchange() override {
    afterExchangeRan = true;
    return true;
  }
};

struct ExchangeCase {
  const char* name;
  bool geralSalvar;
  bool webServicesSalvar;
  std::function<void(zemotest::FakeTransport&)> script;
  const char* error;                   // the message raised, or null
  const char* resultXml;               // when no error
  std::map<std::string, std::string> files;  // every file in the save folder, with its bytes
  const char* requestFileName;
  const char* responseFileName;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

// A saved copy: its text with every line ended by CR LF.
std::string Line(const std::string& text) { return text + "\r\n"; }

class WebServicesExchangeTest : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(WebServicesExchangeTest, Exchange) {
  const ExchangeCase& c = GetParam();
  TempFolder folder;
  TZemoCTe component;
  auto& settings = component.Configuracoes();
  settings.Geral().SetPathSalvar(folder.Prefix());
  settings.Geral().Salvar = c.geralSalvar;
  settings.WebServices().Salvar = c.webServicesSalvar;
  zemotest::UseTestClient(settings);
  std::vector<int> statuses;
  component.OnStatusChange = [&](TZemoCTe& sender) { statuses.push_back(sender.Status()); };

  zemotest::FakeTransport fake;
  c.script(fake);
  TestClient client(component);
  client.TransportFactory = fake.Factory();
  client.RequestData = Request;
  client.Url = " \t https://127.0.0.1:1/ws/CteStatusServico.asmx\r\n";

  std::string error;
  bool transportClass = false;
  bool result = false;
  try {
    result = client.Exchange();
  } catch (const Exception& e) {
    error = e.Message();
    transportClass = typeid(e) == typeid(ZemoHttpTransport::ETransportError);
  }

  ASSERT_EQ(fake.Posts().size(), 1u);
  EXPECT_EQ(fake.Posts()[0].url, "https://127.0.0.1:1/ws/CteStatusServico.asmx");
  EXPECT_EQ(fake.Posts()[0].soapAction, Action);
  EXPECT_EQ(fake.Posts()[0].body, Envelope);
  EXPECT_EQ(statuses, (std::vector<int>{1, 0}));
  if (c.error != nullptr) {
    EXPECT_EQ(error, c.error);
    // Whatever the cause, a failed exchange is the transport's kind of error to the caller.
    EXPECT_TRUE(transportClass);
    EXPECT_FALSE(client.afterExchangeRan);
  } else {
    EXPECT_EQ(error, "");
    EXPECT_TRUE(result);
    EXPECT_TRUE(client.afterExchangeRan);
    EXPECT_EQ(client.ResultXml, c.resultXml);
  }
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    files[entry.path().filename().string()] = TempFolder::Read(entry.path());
  EXPECT_EQ(files, c.files);
  EXPECT_EQ(client.RequestFileName, c.requestFileName);
  EXPECT_EQ(client.ResponseFileName, c.responseFileName);
}

const std::string Soap = Reply(Answer);
const std::string EscapedSoap = Reply(EscapedAnswer);
const std::string NotUtf8 = Reply("<r>Servi\xE7o</r>");
// The text as UTF-16 with its byte-order mark, little-endian.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}
const std::string Utf16Reply = Utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n" + Reply(Answer) + "\r\n");
// What a gzip stream starts with (its magic number, method, flags and time, with NULs and line
// ends) followed by compressed bytes.
const std::string Compressed = [] {
  const unsigned char bytes[] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xB3, 0x29,
                                 0x4A, 0x0D, 0x0A, 0x00, 0xFF, 0xC3, 0x0D, 0x8B, 0x0A, 0x01, 0x00};
  return std::string(std::begin(bytes), std::end(bytes));
}();
// A good reply padded with blanks after its envelope to `size` bytes.
std::string PaddedTo(std::size_t size) { return Soap + std::string(size - Soap.size(), ' '); }
const std::string AtTheBound = PaddedTo(ZemoHttpTransport::MaxReplyBytes);
const std::string PastTheBound = PaddedTo(ZemoHttpTransport::MaxReplyBytes + 1);
// Entities defined to grow a thousandfold at each level, and one naming a local file.
const std::string Laughs =
    "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;"
    "&lol;&lol;&lol;\"><!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>" +
    Reply("<retConsStatServCte versao=\"1.04\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><cStat>107</cStat>"
          "<xMotivo>&lol3;</xMotivo></retConsStatServCte>");
const std::string EscapedLocalFile =
    Reply("&lt;!DOCTYPE r [&lt;!ENTITY x SYSTEM \"file:///etc/hostname\"&gt;]&gt;&lt;retConsStatServCte versao=\"1.04\" "
          "xmlns=\"http://www.portalfiscal.inf.br/cte\"&gt;&lt;cStat&gt;107&lt;/cStat&gt;&lt;xMotivo&gt;&amp;x;"
          "&lt;/xMotivo&gt;&lt;/retConsStatServCte&gt;");
// The text with its first "DOCTYPE" spelled as `spelling`.
std::string Spelled(std::string text, const std::string& spelling) {
  const std::string keyword = "DOCTYPE";
  return text.replace(text.find(keyword), keyword.size(), spelling);
}
// The text with `comment` put just before its `declaration`.
std::string CommentedFirst(std::string text, const std::string& declaration, const std::string& comment) {
  return text.insert(text.find(declaration), comment);
}
const std::string CommentedLaughs = CommentedFirst(Laughs, "<!DOCTYPE", "<!-- gerado pelo servidor -->");
const std::string CommentedEscapedLocalFile =
    CommentedFirst(EscapedLocalFile, "&lt;!DOCTYPE", "&lt;!-- gerado pelo servidor --&gt;");
// "Rejeição: CNPJ não autorizado" in UTF-8, as a server sends it.
const std::string Fault12 =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
    "<soap:Reason><soap:Text>Rejei\xC3\xA7\xC3\xA3o: CNPJ n\xC3\xA3o autorizado</soap:Text>"
    "</soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
const std::string Fault11 =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Server</faultcode>"
    "<faultstring>Server was unable to process request.</faultstring></s:Fault></s:Body></s:Envelope>";
const std::string FaultWithoutReason =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code>"
    "<soap:Value>soap:Receiver</soap:Value></soap:Code></soap:Fault></soap:Body></soap:Envelope>";
// What a proxy's login page or a server under maintenance puts where the answer should be.
const std::string HtmlPage =
    "<html><head><title>Acesso</title></head><body><form action=\"/login\"><p>Informe usu\xC3\xA1rio e senha "
    "do proxy</p></form></body></html>";
// A fault whose reason holds an entity that only HTML defines: XML cannot read it.
const std::string UnreadableFault =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Reason>"
    "<soap:Text>Servi\xC3\xA7o&nbsp;indispon\xC3\xADvel</soap:Text></soap:Reason></soap:Fault></soap:Body>"
    "</soap:Envelope>";
const std::string TruncatedSoap = Soap.substr(0, Soap.find("<cStat>"));
// An answer whose text speaks of a fault is no fault.
const std::string FaultInText = "<r><xMotivo>Fault: &lt;soap:Fault&gt;</xMotivo></r>";

const std::map<std::string, std::string> RequestCopies = {{"pfx-ped-sta.xml", Line(Request)},
                                                          {"pfx-ped-sta-soap.xml", Line(Envelope)}};
constexpr const char* NotUtf8Error =
    "A resposta do WebService https://127.0.0.1:1/ws/CteStatusServico.asmx não está codificada em UTF-8.";
// The request copies and both response copies of a reply refused for not being UTF-8, which hold
// its exact bytes.
std::map<std::string, std::string> NotUtf8Copies(const std::string& body) {
  auto files = RequestCopies;
  files["pfx-sta.xml"] = body;
  files["pfx-sta-soap.xml"] = body;
  return files;
}
// The refusal of a success reply that is no SOAP envelope, with what came.
std::string NotSoap(const std::string& what) {
  return "A resposta do WebService https://127.0.0.1:1/ws/CteStatusServico.asmx não é uma mensagem SOAP (" + what +
         ") e foi recusada.";
}
const std::string HtmlRefused = NotSoap("tipo de conteúdo \"text/html; charset=utf-8\"");
const std::string UnreadableFaultRefused = NotSoap("tipo de conteúdo \"application/soap+xml; charset=utf-8\"");
const std::string TruncatedRefused = NotSoap("sem tipo de conteúdo informado");
constexpr const char* TooLarge =
    "A resposta do WebService https://127.0.0.1:1/ws/CteStatusServico.asmx ultrapassa o limite de 4 MiB (4194304 bytes) "
    "e foi recusada.";
constexpr const char* DocumentType =
    "A resposta do WebService https://127.0.0.1:1/ws/CteStatusServico.asmx contém uma declaração de tipo de documento "
    "(<!DOCTYPE), que uma mensagem SOAP não pode ter, e foi recusada.";

INSTANTIATE_TEST_SUITE_P(
    Cases, WebServicesExchangeTest,
    ::testing::Values(
        ExchangeCase{"NoCopies", false, false, [](auto& f) { f.Reply(200, Soap); }, nullptr, Answer.c_str(), {}, "", ""},
        ExchangeCase{"MessageCopies", true, false, [](auto& f) { f.Reply(200, Soap); }, nullptr, Answer.c_str(),
                     {{"pfx-ped-sta.xml", Line(Request)}, {"pfx-sta.xml", Line(Answer)}}, "pfx-ped-sta.xml", "pfx-sta.xml"},
        ExchangeCase{"SoapCopies", false, true, [](auto& f) { f.Reply(200, Soap); }, nullptr, Answer.c_str(),
                     {{"pfx-ped-sta-soap.xml", Line(Envelope)}, {"pfx-sta-soap.xml", Line(Soap)}}, "pfx-ped-sta-soap.xml",
                     "pfx-sta-soap.xml"},
        ExchangeCase{"BothCopies", true, true, [](auto& f) { f.Reply(200, Soap); }, nullptr, Answer.c_str(),
                     {{"pfx-ped-sta.xml", Line(Request)},
                      {"pfx-sta.xml", Line(Answer)},
                      {"pfx-ped-sta-soap.xml", Line(Envelope)},
                      {"pfx-sta-soap.xml", Line(Soap)}},
                     "pfx-ped-sta-soap.xml", "pfx-sta-soap.xml"},
        // An escaped result is decoded one level: its own "&amp;" stays, so the copy is well-formed.
        ExchangeCase{"EscapedResult", true, true, [](auto& f) { f.Reply(200, EscapedSoap); }, nullptr, Answer.c_str(),
                     {{"pfx-ped-sta.xml", Line(Request)},
                      {"pfx-sta.xml", Line(Answer)},
                      {"pfx-ped-sta-soap.xml", Line(Envelope)},
                      {"pfx-sta-soap.xml", Line(EscapedSoap)}},
                     "pfx-ped-sta-soap.xml", "pfx-sta-soap.xml"},
        ExchangeCase{"AccentsFolded", false, false, [](auto& f) { f.Reply(200, Reply(AccentedAnswer)); }, nullptr,
                     "<r><xMotivo>Servico em Operacao</xMotivo></r>", {}, "", ""},
        ExchangeCase{"NoResultElement", false, false,
                     [](auto& f) {
                       f.Reply(200, "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body/>"
                                    "</soap:Envelope>");
                     },
                     nullptr, "", {}, "",
                     ""},
        ExchangeCase{"TransportFailure", true, false, [](auto& f) { f.Fail("Erro de comunicação com x: timed out"); },
                     "Erro de comunicação com x: timed out", nullptr, {{"pfx-ped-sta.xml", Line(Request)}}, "pfx-ped-sta.xml", ""},
        ExchangeCase{"HttpErrorWithFault", false, false,
                     [](auto& f) {
                       f.Reply(500,
                               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
                               "<soap:Reason><soap:Text>Rejei\xC3\xA7\xC3\xA3o: CNPJ n\xC3\xA3o autorizado</soap:Text>"
                               "</soap:Reason></soap:Fault></soap:Body></soap:Envelope>");
                     },
                     "O WebService respondeu com o status HTTP 500: Rejeição: CNPJ não autorizado", nullptr, {}, "", ""},
        ExchangeCase{"HttpErrorWithoutFault", false, false, [](auto& f) { f.Reply(503, "Service Unavailable"); },
                     "O WebService respondeu com o status HTTP 503.", nullptr, {}, "", ""},
        // A reply that is not UTF-8 is refused, its bytes saved exactly as they came.
        ExchangeCase{"NotUtf8", true, true, [](auto& f) { f.Reply(200, NotUtf8); }, NotUtf8Error, nullptr,
                     NotUtf8Copies(NotUtf8), "pfx-ped-sta-soap.xml", "pfx-sta-soap.xml"},
        ExchangeCase{"NotUtf8ButUtf16", true, true, [](auto& f) { f.Reply(200, Utf16Reply); }, NotUtf8Error,
                     nullptr, NotUtf8Copies(Utf16Reply), "pfx-ped-sta-soap.xml", "pfx-sta-soap.xml"},
        ExchangeCase{"NotUtf8ButCompressed", true, true, [](auto& f) { f.Reply(200, Compressed); }, NotUtf8Error,
                     nullptr, NotUtf8Copies(Compressed), "pfx-ped-sta-soap.xml", "pfx-sta-soap.xml"},
        // Nothing of a refused reply is kept: the request copies alone are on disk.
        ExchangeCase{"ReplyAtTheBound", false, false, [](auto& f) { f.Reply(200, AtTheBound); }, nullptr,
                     Answer.c_str(), {}, "", ""},
        ExchangeCase{"ReplyPastTheBound", true, true, [](auto& f) { f.Reply(200, PastTheBound); }, TooLarge, nullptr,
                     RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"ErrorReplyPastTheBound", true, true,
                     [](auto& f) { f.Reply(500, Fault12 + std::string(ZemoHttpTransport::MaxReplyBytes, ' ')); },
                     TooLarge, nullptr, RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"DocumentTypeInTheBody", true, true, [](auto& f) { f.Reply(200, Laughs); }, DocumentType, nullptr,
                     RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"DocumentTypeInTheEscapedResult", true, true, [](auto& f) { f.Reply(200, EscapedLocalFile); },
                     DocumentType, nullptr, RequestCopies, "pfx-ped-sta-soap.xml", ""},
        // XML spells the keyword in capitals, other readers in any case: every spelling is refused.
        ExchangeCase{"LowerCaseDocumentTypeInTheBody", true, true,
                     [](auto& f) { f.Reply(200, Spelled(Laughs, "doctype")); }, DocumentType, nullptr, RequestCopies,
                     "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"MixedCaseDocumentTypeInTheEscapedResult", true, true,
                     [](auto& f) { f.Reply(200, Spelled(EscapedLocalFile, "DocType")); }, DocumentType, nullptr,
                     RequestCopies, "pfx-ped-sta-soap.xml", ""},
        // A comment may come first: the "<!" that opens it says nothing of the ones after it.
        ExchangeCase{"DocumentTypeAfterACommentInTheBody", true, true, [](auto& f) { f.Reply(200, CommentedLaughs); },
                     DocumentType, nullptr, RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"DocumentTypeAfterACommentInTheEscapedResult", true, true,
                     [](auto& f) { f.Reply(200, CommentedEscapedLocalFile); }, DocumentType, nullptr, RequestCopies,
                     "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"DocumentTypeUnderAnErrorStatus", false, false, [](auto& f) { f.Reply(500, Laughs); },
                     DocumentType, nullptr, {}, "", ""},
        // A fault is a failure whatever the status it comes with.
        ExchangeCase{"Soap12FaultUnderSuccess", true, true, [](auto& f) { f.Reply(200, Fault12); },
                     "O WebService respondeu com o status HTTP 200 e uma falha SOAP: Rejeição: CNPJ não autorizado",
                     nullptr, RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"Soap11FaultUnderSuccess", false, false, [](auto& f) { f.Reply(202, Fault11); },
                     "O WebService respondeu com o status HTTP 202 e uma falha SOAP: Server was unable to process "
                     "request.",
                     nullptr, {}, "", ""},
        ExchangeCase{"FaultWithoutReasonUnderSuccess", false, false, [](auto& f) { f.Reply(200, FaultWithoutReason); },
                     "O WebService respondeu com o status HTTP 200 e uma falha SOAP sem motivo.", nullptr, {}, "", ""},
        // A success status over anything but a SOAP envelope is refused, saying what came; nothing of it is kept.
        ExchangeCase{"HtmlPageUnderSuccess", true, true,
                     [](auto& f) { f.Reply(200, HtmlPage, "text/html; charset=utf-8"); }, HtmlRefused.c_str(), nullptr,
                     RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"UnreadableFaultUnderSuccess", true, true, [](auto& f) { f.Reply(200, UnreadableFault); },
                     UnreadableFaultRefused.c_str(), nullptr, RequestCopies, "pfx-ped-sta-soap.xml", ""},
        ExchangeCase{"TruncatedEnvelopeUnderSuccess", false, false, [](auto& f) { f.Reply(200, TruncatedSoap, ""); },
                     TruncatedRefused.c_str(), nullptr, {}, "", ""},
        ExchangeCase{"FaultInTheAnswersText", false, false, [](auto& f) { f.Reply(200, Reply(FaultInText)); },
                     nullptr, FaultInText.c_str(), {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The signing certificate identifies the client too; one the connection cannot use (here, without
// its key) stops the call before the post, logged and raised.
TEST(WebServicesExchange, CertificateTheConnectionCannotUse) {
  TZemoCTe component;
  std::vector<std::string> logged;
  component.OnGerarLog = [&](const std::string& m) { logged.push_back(m); };
  TestClient client(component);
  const auto usable = zemotest::ClientCertificate();
  EXPECT_FALSE(client.ClientCertificateOf(*usable).Empty());
  EXPECT_TRUE(logged.empty());

  const ZemoCertificados::TCertificado withoutKey(X509_dup(usable->Certificado()), nullptr, {}, "sem-chave.pfx");
  std::string error;
  bool generalClass = false;
  try {
    client.ClientCertificateOf(withoutKey);
  } catch (const Exception& e) {
    error = e.Message();
    generalClass = typeid(e) == typeid(Exception);
  }
  const std::string text = "Erro OnBeforePost: o certificado " + usable->NumeroSerie() + " não pode ser usado na conexão";
  EXPECT_EQ(error, text);
  EXPECT_TRUE(generalClass);
  EXPECT_EQ(logged, std::vector<std::string>{"ERRO: " + text});
}

// The library's single-byte text becomes UTF-8 on the wire, and only there.
TEST(WebServicesExchange, RequestIsPostedAsUtf8) {
  TZemoCTe component;
  auto& settings = component.Configuracoes();
  zemotest::UseTestClient(settings);
  zemotest::FakeTransport fake;
  fake.Reply(200, Reply(Answer));
  TestClient client(component);
  client.TransportFactory = fake.Factory();
  client.RequestData = "<x>Opera\xE7\xE3o</x>";
  client.Exchange();
  ASSERT_EQ(fake.Posts().size(), 1u);
  EXPECT_NE(fake.Posts()[0].body.find("<x>Opera\xC3\xA7\xC3\xA3o</x>"), std::string::npos);
  EXPECT_EQ(client.RequestData, "<x>Opera\xE7\xE3o</x>");
}

TEST(WebServicesExchange, SummaryGoesToTheMessageHandlerOnlyWhenVisualizarIsSet) {
  struct Reporter : TWebServicesBase {
    using TWebServicesBase::Report;
    using TWebServicesBase::TWebServicesBase;
  };
  for (bool visualizar : {false, true}) {
    TZemoCTe component;
    component.Configuracoes().WebServices().Visualizar = visualizar;
    std::vector<std::string> shown, logged;
    component.ShowMessage = [&](const std::string& m) { shown.push_back(m); };
    component.OnGerarLog = [&](const std::string& m) { logged.push_back(m); };
    Reporter(component).Report("Status Código : 107");
    EXPECT_EQ(shown, visualizar ? std::vector<std::string>{"Status Código : 107"} : std::vector<std::string>{});
    EXPECT_EQ(logged, std::vector<std::string>{"Status Código : 107"});
  }
}

}  // namespace
