// The HTTPS transport of the web services (namespace ZemoHttpTransport): one SOAP post to one
// URL, answered by the status, the body and the SOAP fault's reason. THttpTransport is the seam
// the service clients post through; TCurlTransport is the real one (libcurl over OpenSSL).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "foundation/Exceptions.h"

namespace ZemoHttpTransport {

// The one content type every request carries.
inline constexpr std::string_view SoapContentType = "application/soap+xml; charset=utf-8";

// The most bytes of a reply's body that are taken: the authorities' largest answers are tens of
// kilobytes, so anything near this is no answer of theirs, and a larger one is not received.
inline constexpr std::size_t MaxReplyBytes = 4 * 1024 * 1024;

// No HTTP reply arrived (connection refused, TLS failure such as an untrusted server, a refused
// client certificate or the client key's token gone, time-out, bad URL, a body past
// MaxReplyBytes), or the one that arrived is refused before its content is taken (an error
// status, a SOAP fault, a document type declaration, not UTF-8, no SOAP envelope). The message
// names the URL or the status and the cause, never a secret.
class ETransportError : public Exception {
  using Exception::Exception;
};

// The error of a reply from `url` whose body is longer than MaxReplyBytes.
ETransportError ReplyTooLarge(const std::string& url);
// The error of a success reply from `url` whose body is no SOAP envelope (IsSoapEnvelope), naming
// what came: its content type, printable and cut short, or that none was given.
ETransportError NotSoapReply(const std::string& url, std::string_view contentType);

// What came back from one post.
struct THttpReply {
  long Status = 0;          // the HTTP status code
  std::string Body;         // the body's bytes as received (UTF-8 on the wire)
  std::string ContentType;  // the Content-Type header's value as received; empty when none was given
  std::string FaultReason;  // with an error status, the SOAP fault's reason text (Windows-1252), if any
};

// A client certificate with its private key (and the chain certificates sent with it); the key is
// held in memory, or is a handle of a key that stays on a token. Copies share the OpenSSL objects.
class TClientCertificate {
 public:
  TClientCertificate() = default;
  // Takes a reference of its own to each object; the caller keeps its references.
  TClientCertificate(X509* certificate, EVP_PKEY* key, const std::vector<X509*>& chain = {});

  bool Empty() const { return !certificate_ || !key_; }
  X509* Certificate() const { return certificate_.get(); }
  EVP_PKEY* Key() const { return key_.get(); }
  const std::vector<std::shared_ptr<X509>>& Chain() const { return chain_; }

  // For a key on a token. `pkcs1Only`: the token signs with PKCS#1 v1.5 padding only, so the
  // handshake is made in TLS 1.2 with rsa_pkcs1 signatures (TLS 1.3 signs with RSA-PSS alone).
  // `keyFailure` returns, and forgets, what went wrong on the token when this thread last used
  // the key (empty when nothing did); it names the token, never a PIN.
  void SetTokenKey(bool pkcs1Only, std::function<std::string()> keyFailure);
  bool Pkcs1Only() const { return pkcs1Only_; }
  // What went wrong on the key's token in its last use on this thread; empty for a key in memory.
  std::string TakeKeyFailure() const { return keyFailure_ ? keyFailure_() : std::string(); }

 private:
  std::shared_ptr<X509> certificate_;
  std::shared_ptr<EVP_PKEY> key_;
  std::vector<std::shared_ptr<X509>> chain_;
  bool pkcs1Only_ = false;
  std::function<std::string()> keyFailure_;
};

// How a TCurlTransport connects.
struct TTransportOptions {
  // PEM file of the authorities trusted for the server's certificate; the system's bundle when
  // empty. Peer and host name are always verified.
  std::string CABundle;
  TClientCertificate ClientCertificate;  // sent when the server asks; none when empty
  // With ProxyHost empty no proxy is used at all (not even one named by the environment).
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;                 // secret: never put in a message
  long ConnectTimeoutMs = 30000;         // for the connection and the TLS handshake
  long TimeoutMs = 120000;               // for the whole post, reply included
};

class THttpTransport {
 public:
  virtual ~THttpTransport() = default;
  // Posts `body` (UTF-8) to `url` with the SOAP content type and `soapAction`; returns whatever
  // HTTP reply arrives, error statuses included; raises ETransportError when none arrives.
  // TCurlTransport stops receiving a body past MaxReplyBytes and raises ReplyTooLarge.
  virtual THttpReply Post(const std::string& url, const std::string& soapAction, const std::string& body) = 0;
};

// Makes the transport of one exchange from the options the client configured.
using TTransportFactory = std::function<std::unique_ptr<THttpTransport>(const TTransportOptions&)>;

class TCurlTransport : public THttpTransport {
 public:
  explicit TCurlTransport(TTransportOptions options);
  THttpReply Post(const std::string& url, const std::string& soapAction, const std::string& body) override;

 private:
  TTransportOptions options_;
};

// True when `body` holds a tag named "Fault" (with or without a prefix): only such a body can be
// a SOAP fault, so that no other is parsed to find out.
bool MayBeSoapFault(std::string_view body);
// The SOAP 1.2 or 1.1 fault of `body` (UTF-8): its reason text (Fault/Reason/Text or
// faultstring) as Windows-1252, empty when it gives none; nullopt when the body is no
// well-formed XML holding a Fault element of either SOAP namespace, or carries a document type
// declaration (never parsed).
std::optional<std::string> SoapFault(std::string_view body);
// The reason text of SoapFault; empty when there is no fault or it gives no reason.
std::string SoapFaultReason(std::string_view body);

// True when `body` (UTF-8) is well-formed XML, blanks before it aside, whose root element is the
// Envelope of SOAP 1.2 or 1.1; false for anything else, a body carrying a document type
// declaration included (never parsed).
bool IsSoapEnvelope(std::string_view body);

// True when the text carries a document type declaration ("<!DOCTYPE", in any letter case), which
// no SOAP message may hold.
bool HasDocumentType(std::string_view text);

}  // namespace ZemoHttpTransport
