#include "services/HttpTransport.h"

#include <curl/curl.h>
#include <libxml/tree.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/Text1252.h"
#include "services/XmlEngine.h"

namespace ZemoHttpTransport {

namespace {

constexpr std::string_view Soap12Namespace = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view Soap11Namespace = "http://schemas.xmlsoap.org/soap/envelope/";

void InitCurlOnce() {
  // curl_global_init is not safe to race with itself; every transport goes through here first.
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw ETransportError("Erro ao iniciar a biblioteca de comunicação.");
  });
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Appends one header to the list, keeping the list when curl has no memory for it.
void AddHeader(std::unique_ptr<curl_slist, SlistDeleter>& list, const std::string& header) {
  curl_slist* grown = curl_slist_append(list.get(), header.c_str());
  if (grown == nullptr) throw ETransportError("Erro ao montar os cabeçalhos da requisição.");
  list.release();
  list.reset(grown);
}

// Where curl writes the body: it is taken up to MaxReplyBytes; past that the write is refused,
// which makes curl abort the transfer at once.
struct BodySink {
  std::string& body;
  bool overflowed = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  const size_t bytes = size * count;
  if (bytes > MaxReplyBytes - sink.body.size()) {
    sink.overflowed = true;
    return 0;
  }
  sink.body.append(data, bytes);
  return bytes;
}

// Installs the client certificate into the TLS context curl is about to use, so that the key
// never leaves process memory (no file, no PEM copy handed to curl).
CURLcode InstallClientCertificate(CURL*, void* sslContext, void* certificate) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  const auto& cert = *static_cast<const TClientCertificate*>(certificate);
  if (SSL_CTX_use_certificate(ctx, cert.Certificate()) != 1) return CURLE_SSL_CERTPROBLEM;
  if (SSL_CTX_use_PrivateKey(ctx, cert.Key()) != 1) return CURLE_SSL_CERTPROBLEM;
  if (SSL_CTX_check_private_key(ctx) != 1) return CURLE_SSL_CERTPROBLEM;
  for (const auto& extra : cert.Chain())
    if (SSL_CTX_add1_chain_cert(ctx, extra.get()) != 1) return CURLE_SSL_CERTPROBLEM;
  // RSA-PSS is padded before the key sees it and needs the token's raw RSA; a token without it
  // signs PKCS#1 v1.5, which TLS 1.2 takes for the client's signature.
  if (cert.Pkcs1Only() && (SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1 ||
                           SSL_CTX_set1_client_sigalgs_list(ctx, "RSA+SHA256:RSA+SHA384:RSA+SHA512") != 1))
    return CURLE_SSL_CERTPROBLEM;
  return CURLE_OK;
}

// Text from the peer made fit for a message, as curl's causes are: every byte outside printable
// ASCII becomes a blank, and a text past `limit` is cut there.
std::string Printable(std::string_view text, std::size_t limit) {
  std::string out(text.substr(0, limit));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
  if (text.size() > limit) out += "...";
  return out;
}

template <class T>
void SetOption(CURL* curl, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) throw ETransportError(std::string("Erro ao configurar a comunicação: ") + curl_easy_strerror(code));
}

bool IsElement(const xmlNode* node, std::string_view localName) {
  return node->type == XML_ELEMENT_NODE && localName == reinterpret_cast<const char*>(node->name);
}

bool InSoapNamespace(const xmlNode* node) {
  if (node->ns == nullptr || node->ns->href == nullptr) return false;
  std::string_view href = reinterpret_cast<const char*>(node->ns->href);
  return href == Soap12Namespace || href == Soap11Namespace;
}

const xmlNode* FindFault(const xmlNode* node) {
  for (; node != nullptr; node = node->next) {
    if (IsElement(node, "Fault") && InSoapNamespace(node)) return node;
    if (const xmlNode* inner = FindFault(node->children)) return inner;
  }
  return nullptr;
}

const xmlNode* Child(const xmlNode* parent, std::string_view localName) {
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next)
    if (IsElement(c, localName)) return c;
  return nullptr;
}

std::string ContentOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return {};
  std::string utf8 = reinterpret_cast<const char*>(content);
  xmlFree(content);
  auto text = text1252::FromUtf8(utf8);
  if (!text) return {};
  std::string& s = *text;
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TClientCertificate::TClientCertificate(X509* certificate, EVP_PKEY* key, const std::vector<X509*>& chain) {
  if (certificate != nullptr && X509_up_ref(certificate) == 1) certificate_.reset(certificate, X509_free);
  if (key != nullptr && EVP_PKEY_up_ref(key) == 1) key_.reset(key, EVP_PKEY_free);
  for (X509* extra : chain)
    if (extra != nullptr && X509_up_ref(extra) == 1) chain_.emplace_back(extra, X509_free);
}

void TClientCertificate::SetTokenKey(bool pkcs1Only, std::function<std::string()> keyFailure) {
  pkcs1Only_ = pkcs1Only;
  keyFailure_ = std::move(keyFailure);
}

TCurlTransport::TCurlTransport(TTransportOptions options) : options_(std::move(options)) { InitCurlOnce(); }

THttpReply TCurlTransport::Post(const std::string& url, const std::string& soapAction, const std::string& body) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) throw ETransportError("Erro ao iniciar a comunicação com " + url);
  CURL* curl = handle.get();

  char errorText[CURL_ERROR_SIZE] = {};
  THttpReply reply;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  AddHeader(headers, "Content-Type: " + std::string(SoapContentType));
  AddHeader(headers, "SOAPAction: \"" + soapAction + "\"");
  // curl's own Accept and Expect headers are dropped: the request carries only ours.
  AddHeader(headers, "Accept:");
  AddHeader(headers, "Expect:");

  SetOption(curl, CURLOPT_ERRORBUFFER, errorText);
  SetOption(curl, CURLOPT_NOSIGNAL, 1L);
  SetOption(curl, CURLOPT_URL, url.c_str());
  // The certificate checks below only mean something over TLS: nothing else is spoken.
  SetOption(curl, CURLOPT_PROTOCOLS_STR, "https");
  SetOption(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(curl, CURLOPT_POST, 1L);
  SetOption(curl, CURLOPT_POSTFIELDS, body.data());
  SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  SetOption(curl, CURLOPT_HTTPHEADER, headers.get());
  BodySink sink{reply.Body};
  SetOption(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  SetOption(curl, CURLOPT_WRITEDATA, &sink);
  // An announced length past the bound ends the transfer before the body; a chunked or
  // unannounced one is stopped by the sink.
  SetOption(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes));

  SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.CABundle.empty()) {
    // The configured bundle is the whole trust: the system's folder of authorities is not added.
    SetOption(curl, CURLOPT_CAINFO, options_.CABundle.c_str());
    SetOption(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  if (!options_.ClientCertificate.Empty()) {
    SetOption(curl, CURLOPT_SSL_CTX_FUNCTION, InstallClientCertificate);
    SetOption(curl, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&options_.ClientCertificate));
  }

  if (options_.ProxyHost.empty()) {
    // An empty proxy text turns off the proxy variables of the environment as well.
    SetOption(curl, CURLOPT_PROXY, "");
  } else {
    const std::string proxy = options_.ProxyHost + ":" + options_.ProxyPort;
    SetOption(curl, CURLOPT_PROXY, proxy.c_str());
    SetOption(curl, CURLOPT_NOPROXY, "");
    SetOption(curl, CURLOPT_PROXYUSERNAME, options_.ProxyUser.c_str());
    SetOption(curl, CURLOPT_PROXYPASSWORD, options_.ProxyPass.c_str());
  }

  SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, options_.ConnectTimeoutMs);
  SetOption(curl, CURLOPT_TIMEOUT_MS, options_.TimeoutMs);

  options_.ClientCertificate.TakeKeyFailure();
  const CURLcode result = curl_easy_perform(curl);
  if (result == CURLE_FILESIZE_EXCEEDED || sink.overflowed) throw ReplyTooLarge(url);
  if (result != CURLE_OK) {
    // curl's texts are ASCII but may carry bytes from a peer; keep the message printable.
    const std::string text = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    std::string cause = Printable(text, text.size());
    // A handshake that failed on the client key's token is told by the token's reason first.
    const std::string token = options_.ClientCertificate.TakeKeyFailure();
    if (!token.empty()) cause = token + " (" + cause + ")";
    throw ETransportError("Erro de comunicação com " + url + ": " + cause);
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
  const char* contentType = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
    reply.ContentType = contentType;
  if (reply.Status < 200 || reply.Status > 299) reply.FaultReason = SoapFaultReason(reply.Body);
  return reply;
}

ETransportError ReplyTooLarge(const std::string& url) {
  return ETransportError("A resposta do WebService " + url + " ultrapassa o limite de " +
                         std::to_string(MaxReplyBytes / (1024 * 1024)) + " MiB (" + std::to_string(MaxReplyBytes) +
                         " bytes) e foi recusada.");
}

ETransportError NotSoapReply(const std::string& url, std::string_view contentType) {
  // A content type is tens of characters; what a server puts there is bounded in the message.
  constexpr std::size_t limit = 120;
  const std::string what = contentType.empty() ? "sem tipo de conteúdo informado"
                                               : "tipo de conteúdo \"" + Printable(contentType, limit) + "\"";
  return ETransportError("A resposta do WebService " + url + " não é uma mensagem SOAP (" + what + ") e foi recusada.");
}

bool MayBeSoapFault(std::string_view body) {
  constexpr std::string_view name = "Fault";
  for (std::size_t at = body.find(name); at != std::string_view::npos; at = body.find(name, at + 1)) {
    if (at == 0) continue;
    const char before = body[at - 1];
    const char after = at + name.size() < body.size() ? body[at + name.size()] : '\0';
    if ((before == '<' || before == ':') && (after == '>' || after == '/' || after == ' ' || after == '\t' ||
                                             after == '\r' || after == '\n'))
      return true;
  }
  return false;
}

std::optional<std::string> SoapFault(std::string_view body) {
  // A declaration could define entities whose expansion is the attack: such a body is not read.
  if (HasDocumentType(body)) return std::nullopt;
  // The reply is outside input: parsed without network, DTD or entity expansion.
  std::string error;
  const ZemoXmlEngine::DocPtr doc = ZemoXmlEngine::Parse(body, error);
  if (!doc) return std::nullopt;
  const xmlNode* fault = FindFault(xmlDocGetRootElement(doc.get()));
  if (fault == nullptr) return std::nullopt;
  std::string reason;
  if (const xmlNode* reasonNode = Child(fault, "Reason")) {
    if (const xmlNode* text = Child(reasonNode, "Text")) reason = ContentOf(text);
  } else if (const xmlNode* faultString = Child(fault, "faultstring")) {
    reason = ContentOf(faultString);
  }
  return reason;
}

std::string SoapFaultReason(std::string_view body) { return SoapFault(body).value_or(std::string()); }

bool IsSoapEnvelope(std::string_view body) {
  if (HasDocumentType(body)) return false;
  // Blanks before the XML declaration make the text ill-formed, yet say nothing against the
  // answer after them: they are left out rather than refuse it.
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  // The reply is outside input: parsed without network, DTD or entity expansion, and no larger
  // than the exchange lets a reply be (MaxReplyBytes).
  std::string error;
  const ZemoXmlEngine::DocPtr doc = ZemoXmlEngine::Parse(body.substr(start), error);
  if (!doc) return false;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  return root != nullptr && IsElement(root, "Envelope") && InSoapNamespace(root);
}

bool HasDocumentType(std::string_view text) {
  // XML spells the keyword in capitals only, but readers less strict than XML take it in any
  // case (HTML does), and the reply's copies may reach one of them: no spelling passes.
  constexpr std::string_view keyword = "DOCTYPE";
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
    const std::string_view next = text.substr(at + 2, keyword.size());
    if (next.size() == keyword.size() &&
        std::equal(next.begin(), next.end(), keyword.begin(), [&](char a, char b) { return upper(a) == b; }))
      return true;
  }
  return false;
}

}  // namespace ZemoHttpTransport
