#include "services/HttpTransport.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/HttpsStub.h"
#include "tests/support/TestPki.h"

using namespace ZemoHttpTransport;
using zemotest::GetTestPki;
using zemotest::HttpsStub;
using zemotest::StubReply;

namespace {

constexpr const char* Action = "http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico/cteStatusServicoCT";
constexpr const char* Path = "/ws/ctestatusservico/CteStatusServico.asmx";
constexpr const char* Envelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><x>pedido</x></soap12:Body></soap12:Envelope>";
constexpr const char* Answer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
    "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><r>resposta</r></soap:Body></soap:Envelope>";
// "Rejeição: Certificado inválido" in UTF-8, as a server sends it.
constexpr const char* Fault12 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
    "<soap:Reason><soap:Text xml:lang=\"pt\">Rejei\xC3\xA7\xC3\xA3o: Certificado inv\xC3\xA1lido</soap:Text></soap:Reason>"
    "</soap:Fault></soap:Body></soap:Envelope>";

// The client's certificate and key as the certificate lookup would hand them over.
TClientCertificate TestClientCertificate() {
  const auto& pki = GetTestPki();
  std::unique_ptr<FILE, decltype(&fclose)> certFile(fopen(pki.clientCertPem.c_str(), "r"), fclose);
  std::unique_ptr<FILE, decltype(&fclose)> keyFile(fopen(pki.clientKeyPem.c_str(), "r"), fclose);
  EXPECT_TRUE(certFile && keyFile);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_X509(certFile.get(), nullptr, nullptr, nullptr), X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  EXPECT_TRUE(cert && key);
  return TClientCertificate(cert.get(), key.get());
}

HttpsStub::Options StubOptions(bool trustedServer, int maxConnections = 1) {
  const auto& pki = GetTestPki();
  HttpsStub::Options options;
  options.serverCert = trustedServer ? pki.serverCert : pki.untrustedServerCert;
  options.serverKey = trustedServer ? pki.serverKey : pki.untrustedServerKey;
  options.clientCa = pki.caCert;
  options.maxConnections = maxConnections;
  return options;
}

// The transport's own time-outs are kept: a post that should be answered must not be cut short by
// a loaded machine, and a hung one still ends well inside ctest's time-out.
TTransportOptions ClientOptions(bool withCertificate) {
  TTransportOptions options;
  options.CABundle = GetTestPki().caCert;
  if (withCertificate) options.ClientCertificate = TestClientCertificate();
  return options;
}

// The time-out of a post that should be answered.
const long Answered = TTransportOptions{}.TimeoutMs;
// The longest wait for a silent server: the time-out meant to fire is doubled up to this when it
// fired before the request was in.
constexpr long LongestSilenceMs = 40000;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// What one post gave: the reply, or the transport's error.
struct Outcome {
  std::optional<THttpReply> reply;
  std::string error;
};

Outcome PostTo(TCurlTransport& transport, const std::string& url) {
  Outcome outcome;
  try {
    outcome.reply = transport.Post(url, Action, Envelope);
  } catch (const ETransportError& e) {
    outcome.error = e.Message();
  }
  return outcome;
}

struct TlsCase {
  const char* name;
  bool trustedServer;
  bool clientCertificate;
  StubReply reply;
  long timeoutMs;  // of the post: Answered, or one meant to fire
  // Expected outcome: an error whose cause holds `errorPart`, or a reply with this status.
  const char* errorPart;
  long status;
  bool requestArrives;
};

void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }

class TransportTlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TransportTlsTest, PostsOverMutualTls) {
  const TlsCase& c = GetParam();
  std::optional<HttpsStub> stub;
  Outcome outcome;
  // A time-out meant to fire on a silent server counts from the start of the post: on a loaded
  // machine it can fire in the handshake, before the request is in, which shows nothing of the
  // silence; the post is then made again with twice the time.
  for (long timeoutMs = c.timeoutMs;; timeoutMs *= 2) {
    stub.emplace(StubOptions(c.trustedServer));
    stub->ReplyForAction(Action, c.reply);
    TTransportOptions options = ClientOptions(c.clientCertificate);
    options.TimeoutMs = timeoutMs;
    TCurlTransport transport(options);
    outcome = PostTo(transport, stub->Url(Path));
    stub->Wait();
    if (!c.reply.silent || !stub->Requests().empty() || 2 * timeoutMs > LongestSilenceMs) break;
  }
  const auto& [reply, error] = outcome;

  if (c.errorPart != nullptr) {
    ASSERT_FALSE(reply) << "status " << reply->Status;
    EXPECT_EQ(error.rfind("Erro de comunicação com " + stub->Url(Path) + ": ", 0), 0u) << error;
    EXPECT_NE(Lower(error).find(c.errorPart), std::string::npos) << error;
  } else {
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->Status, c.status);
    EXPECT_EQ(reply->Body, c.reply.body);
    EXPECT_EQ(reply->ContentType, c.reply.contentType);
  }

  const auto requests = stub->Requests();
  if (!c.requestArrives) {
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(stub->Failures().empty());
    return;
  }
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, Path);
  EXPECT_EQ(r.body, Envelope);
  EXPECT_EQ(r.clientSubject, GetTestPki().clientSubject);
  std::vector<std::string> names;
  for (const auto& [name, value] : r.headers) names.push_back(Lower(name));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"content-length", "content-type", "host", "soapaction"}));
  EXPECT_EQ(r.Header("Content-Type"), "application/soap+xml; charset=utf-8");
  EXPECT_EQ(r.Header("SOAPAction"), std::string("\"") + Action + "\"");
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(std::string(Envelope).size()));
}

const StubReply Ok{200, Answer, "application/soap+xml; charset=utf-8", false};
const StubReply Silent{200, "", "application/soap+xml; charset=utf-8", true};
const StubReply ServerFault{500, Fault12, "application/soap+xml; charset=utf-8", false};
// What a proxy or a server under maintenance may put in the place of an answer.
const StubReply HtmlPage{200, "<html><body>Em manuten\xC3\xA7\xC3\xA3o</body></html>", "text/html; charset=utf-8", false};
const StubReply Untyped{200, Answer, "", false};

INSTANTIATE_TEST_SUITE_P(Cases, TransportTlsTest,
                         ::testing::Values(TlsCase{"Good", true, true, Ok, Answered, nullptr, 200, true},
                                           // The cause depends on when the refusal reaches the client (an alert, a reset), so any.
                                           TlsCase{"NoClientCertificate", true, false, Ok, Answered, "", 0, false},
                                           TlsCase{"UntrustedServer", false, true, Ok, Answered, "certificate", 0, false},
                                           TlsCase{"SilentServer", true, true, Silent, 300, "timed out", 0, true},
                                           TlsCase{"Http500WithFault", true, true, ServerFault, Answered, nullptr, 500, true},
                                           TlsCase{"HtmlPage", true, true, HtmlPage, Answered, nullptr, 200, true},
                                           TlsCase{"NoContentType", true, true, Untyped, Answered, nullptr, 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BigReplyCase {
  const char* name;
  zemotest::StubFraming framing;
  std::size_t piece;   // bytes of the body's piece
  std::size_t repeat;  // pieces sent
  bool accepted;
};

void PrintTo(const BigReplyCase& c, std::ostream* os) { *os << c.name; }

class TransportBigReplyTest : public ::testing::TestWithParam<BigReplyCase> {};

// A body is taken up to the bound and no further, however it is delimited: past it the
// transfer ends, and what the server could still push is a fraction of a large body.
TEST_P(TransportBigReplyTest, BodyIsBounded) {
  const BigReplyCase& c = GetParam();
  HttpsStub stub(StubOptions(true));
  StubReply reply;
  reply.body = std::string(c.piece, 'x');
  reply.repeat = c.repeat;
  reply.framing = c.framing;
  stub.DefaultReply(reply);
  TCurlTransport transport(ClientOptions(true));
  const auto [received, error] = PostTo(transport, stub.Url(Path));
  stub.Wait();

  const std::size_t size = c.piece * c.repeat;
  if (c.accepted) {
    ASSERT_TRUE(received) << error;
    EXPECT_EQ(received->Status, 200);
    EXPECT_EQ(received->Body.size(), size);
    EXPECT_EQ(stub.BodyBytesSent(), size);
    return;
  }
  EXPECT_FALSE(received);
  EXPECT_EQ(error, "A resposta do WebService " + stub.Url(Path) + " ultrapassa o limite de 4 MiB (4194304 bytes) e foi recusada.");
  if (size > 8 * MaxReplyBytes) {
    EXPECT_LT(stub.BodyBytesSent(), size / 2);
    EXPECT_EQ(stub.Failures(), std::vector<std::string>{"reply cut short"});
  }
}

constexpr std::size_t KiB64 = 64 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportBigReplyTest,
    ::testing::Values(BigReplyCase{"AnnouncedAtTheBound", zemotest::StubFraming::Length, KiB64, 64, true},
                      BigReplyCase{"ChunkedAtTheBound", zemotest::StubFraming::Chunked, KiB64, 64, true},
                      BigReplyCase{"UnannouncedAtTheBound", zemotest::StubFraming::Close, KiB64, 64, true},
                      BigReplyCase{"AnnouncedPastTheBound", zemotest::StubFraming::Length, MaxReplyBytes + 1, 1, false},
                      BigReplyCase{"ChunkedPastTheBound", zemotest::StubFraming::Chunked, MaxReplyBytes + 1, 1, false},
                      BigReplyCase{"UnannouncedPastTheBound", zemotest::StubFraming::Close, MaxReplyBytes + 1, 1, false},
                      BigReplyCase{"AnnouncedHuge", zemotest::StubFraming::Length, KiB64, 1024, false},
                      BigReplyCase{"ChunkedHuge", zemotest::StubFraming::Chunked, KiB64, 1024, false},
                      BigReplyCase{"UnannouncedHuge", zemotest::StubFraming::Close, KiB64, 1024, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransportTest, ErrorStatusCarriesTheFaultReason) {
  HttpsStub stub(StubOptions(true));
  stub.DefaultReply(ServerFault);
  TCurlTransport transport(ClientOptions(true));
  const THttpReply reply = transport.Post(stub.Url(Path), Action, Envelope);
  EXPECT_EQ(reply.Status, 500);
  EXPECT_EQ(reply.FaultReason, "Rejeição: Certificado inválido");
}

// Sets environment variables for one test and puts back what was there.
class EnvironmentPatch {
 public:
  void Set(const char* name, const char* value) {
    const char* old = ::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value, 1);
  }
  ~EnvironmentPatch() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TransportTest, WithoutProxyHostTheEnvironmentsProxyIsIgnored) {
  // A second stub plays the proxy named by the environment: it must see no connection.
  HttpsStub proxy(StubOptions(true));
  EnvironmentPatch env;
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) env.Set(name, proxyUrl.c_str());
  env.Set("no_proxy", "");
  env.Set("NO_PROXY", "");

  HttpsStub stub(StubOptions(true));
  stub.DefaultReply(Ok);
  TCurlTransport transport(ClientOptions(true));
  EXPECT_EQ(transport.Post(stub.Url(Path), Action, Envelope).Status, 200);
  EXPECT_EQ(stub.Requests().size(), 1u);
  EXPECT_TRUE(proxy.Requests().empty());
  EXPECT_TRUE(proxy.Failures().empty());
}

TEST(TransportTest, ProxyHostRoutesThroughTheProxyAndItsPasswordStaysOut) {
  // The stub as proxy speaks TLS, so the client's plain CONNECT fails there: that failure shows
  // the connection went to the proxy, and the client's message must not carry the password.
  HttpsStub proxy(StubOptions(true));
  TTransportOptions options = ClientOptions(true);
  options.ProxyHost = "127.0.0.1";
  options.ProxyPort = std::to_string(proxy.Port());
  options.ProxyUser = "usuario";
  options.ProxyPass = "segredo-do-proxy";
  TCurlTransport transport(options);
  const std::string error = PostTo(transport, "https://127.0.0.1:9" + std::string(Path)).error;
  proxy.Wait();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find("segredo-do-proxy"), std::string::npos) << error;
  ASSERT_EQ(proxy.Failures().size(), 1u);
  EXPECT_NE(proxy.Failures()[0].find("handshake"), std::string::npos) << proxy.Failures()[0];
}

TEST(TransportTest, OnlyHttpsIsSpoken) {
  TCurlTransport transport(ClientOptions(true));
  for (const char* url : {"http://127.0.0.1:9/ws", "file:///etc/hostname", "ftp://127.0.0.1:9/x"}) {
    try {
      transport.Post(url, Action, Envelope);
      ADD_FAILURE() << url << " was posted";
    } catch (const ETransportError& e) {
      EXPECT_EQ(e.Message().rfind(std::string("Erro de comunicação com ") + url + ": ", 0), 0u) << e.Message();
    }
  }
}

struct FaultCase {
  const char* name;
  const char* body;
  bool mayBeFault;                    // worth parsing for a fault
  std::optional<std::string> fault;  // the fault's reason; none when no fault
};

TEST(TransportTest, SoapFault) {
  const std::vector<FaultCase> cases = {
      {"soap 1.2", Fault12, true, "Rejeição: Certificado inválido"},
      {"soap 1.1",
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Server</faultcode>"
       "<faultstring> Servidor indispon\xC3\xADvel </faultstring></s:Fault></s:Body></s:Envelope>",
       true, "Servidor indisponível"},
      {"soap 1.2 without a reason",
       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
       "<env:Code><env:Value>env:Sender</env:Value></env:Code></env:Fault></env:Body></env:Envelope>",
       true, ""},
      {"soap 1.1 empty and unprefixed",
       "<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Body><Fault/></Body></Envelope>", true, ""},
      {"no fault", Answer, false, std::nullopt},
      {"the word in a text", "<r><xMotivo>Fault tolerance: soap:Fault</xMotivo></r>", false, std::nullopt},
      {"a tag of another name", "<r><FaultCount>1</FaultCount></r>", false, std::nullopt},
      {"fault outside the soap namespace",
       "<Envelope><Body><Fault><Reason><Text>x</Text></Reason></Fault></Body></Envelope>", true, std::nullopt},
      {"not xml", "<html><body>502 Bad Gateway <Fault>", true, std::nullopt},
      {"empty", "", false, std::nullopt},
      // A body with a document type declaration is never parsed.
      {"entity from outside",
       "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><soap:Envelope "
       "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Reason><soap:Text>&x;"
       "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
       true, std::nullopt},
      {"internal entity",
       "<!DOCTYPE e [<!ENTITY x \"motivo\">]><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
       "<soap:Body><soap:Fault><soap:Reason><soap:Text>&x;</soap:Text></soap:Reason></soap:Fault></soap:Body>"
       "</soap:Envelope>",
       true, std::nullopt},
      {"entity from outside after a comment",
       "<!-- c --><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><soap:Envelope "
       "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Reason><soap:Text>&x;"
       "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
       true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MayBeSoapFault(c.body), c.mayBeFault);
    EXPECT_EQ(SoapFault(c.body), c.fault);
    EXPECT_EQ(SoapFaultReason(c.body), c.fault.value_or(""));
  }
}

// What counts as a SOAP answer: well-formed XML whose root is the Envelope of either version,
// whatever else it holds or lacks.
TEST(TransportTest, SoapEnvelope) {
  const struct {
    const char* name;
    std::string body;
    bool envelope;
  } rows[] = {
      {"soap 1.2", Answer, true},
      {"soap 1.1", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>", true},
      {"unprefixed", "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"/>", true},
      {"a fault", Fault12, true},
      {"blank lines before the declaration", std::string("\r\n \t\n") + Answer, true},
      {"byte-order mark", std::string("\xEF\xBB\xBF") + Answer, true},
      {"blanks after", std::string(Answer) + "\r\n  ", true},
      {"envelope of no namespace", "<Envelope><Body/></Envelope>", false},
      {"prefix never declared", "<soap:Envelope><soap:Body/></soap:Envelope>", false},
      {"envelope of another namespace", "<e:Envelope xmlns:e=\"http://example.com/soap-envelope\"/>", false},
      {"another root of the soap namespace", "<soap:Body xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>", false},
      {"html page", "<html><body><p>Servi\xC3\xA7o em manuten\xC3\xA7\xC3\xA3o</p></body></html>", false},
      {"entity only html defines",
       "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Reason>"
       "<soap:Text>Erro&nbsp;interno</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>",
       false},
      {"cut short", std::string(Answer).substr(0, std::string(Answer).size() - 1), false},
      {"something after the envelope", std::string(Answer) + "<r/>", false},
      {"plain text", "Service Unavailable", false},
      {"empty", "", false},
      {"blanks only", " \r\n", false},
      // Never parsed, so never an envelope, whatever follows it.
      {"document type", "<!DOCTYPE e><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>", false},
      {"document type after a comment",
       "<!-- c --><!DOCTYPE e><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"/>", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsSoapEnvelope(row.body), row.envelope) << row.name;
}

// A content type is the server's text: it reaches the message printable and bounded.
TEST(TransportTest, NotSoapReplyKeepsTheContentTypePrintable) {
  const std::string head = "A resposta do WebService https://h/ws não é uma mensagem SOAP (tipo de conteúdo \"";
  EXPECT_EQ(NotSoapReply("https://h/ws", "text/html\x1B]0;x\x07\xC3\xA9").Message(),
            head + "text/html ]0;x   \") e foi recusada.");
  EXPECT_EQ(NotSoapReply("https://h/ws", std::string(500, 'a')).Message(),
            head + std::string(120, 'a') + "...\") e foi recusada.");
}

}  // namespace
