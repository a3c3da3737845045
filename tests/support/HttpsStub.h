// A loopback HTTPS server for the transport and web-service tests: OpenSSL on a thread of the
// test process, listening on 127.0.0.1 at a free port, requiring a client certificate of the
// given CA. It answers canned replies chosen by SOAP action or path, records every request,
// serves a bounded number of connections (one request each) and ends when nothing happens for
// its idle time-out or when it is destroyed. It cannot reach any other host.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/types.h>

namespace zemotest {

// How a reply's body is delimited.
enum class StubFraming {
  Length,   // Content-Length announces it
  Chunked,  // Transfer-Encoding: chunked, no length announced
  Close,    // neither: the body ends when the connection closes
};

struct StubReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/soap+xml; charset=utf-8";  // no Content-Type header when empty
  bool silent = false;  // read the request, then never answer (until the client goes away)
  StubFraming framing = StubFraming::Length;
  std::size_t repeat = 1;  // the body is `body` this many times, sent piece by piece, never held whole
};

struct StubRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
  std::string clientSubject;  // "CN=..., OU=..., O=..., C=..." of the client certificate
  std::string tlsVersion;     // as OpenSSL names it: "TLSv1.3", "TLSv1.2"
  std::string clientSignature;  // how the client signed the handshake: "rsaEncryption" (PKCS#1 v1.5), "RSASSA-PSS"

  // The value of the first header of that name (case-insensitive); empty when absent.
  std::string Header(std::string_view name) const;
};

class HttpsStub {
 public:
  struct Options {
    std::string serverCert;  // PEM files of the server's certificate and key
    std::string serverKey;
    std::string clientCa;    // PEM file: the CA whose client certificates are accepted
    int maxConnections = 1;
    // Only there to end the stub of a hung test, so that the test fails with its own message
    // before ctest's time-out (300 s a test) kills it; no test finishes by it. It runs from the
    // start, between connections and within one, while the test may still be making its set-up
    // (keys, signatures, a software token: tens of seconds on a loaded machine), so it is kept far
    // above any of that.
    int idleTimeoutMs = 120000;
  };

  // Binds and starts serving at once; raises std::runtime_error when it cannot.
  explicit HttpsStub(Options options);
  // Stops serving, at once even in the middle of a connection, and joins the thread.
  ~HttpsStub();
  HttpsStub(const HttpsStub&) = delete;
  HttpsStub& operator=(const HttpsStub&) = delete;

  // The reply for a SOAP action (the header's value without its quotes), for a path, or for
  // anything else; an action match wins over a path match; no match gets a 404.
  void ReplyForAction(std::string action, StubReply reply);
  void ReplyForPath(std::string path, StubReply reply);
  void DefaultReply(StubReply reply);

  int Port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by the path.
  std::string Url(std::string_view path) const;

  // Waits until the stub has ended (bounded by the connection count and the idle time-out). A
  // test waits only once every connection it counted on was made: a stub left short of its count
  // ends by the idle time-out alone, or by its destruction.
  void Wait();
  std::vector<StubRequest> Requests() const;
  // Why connections were dropped (refused handshakes, unreadable requests, replies cut short),
  // in order.
  std::vector<std::string> Failures() const;
  // The body bytes of the stub's replies that TLS accepted to send, all connections together:
  // what the client can have received at most.
  std::size_t BodyBytesSent() const;

 private:
  void Run();
  void Serve(int fd);
  StubReply ReplyFor(const StubRequest& request) const;
  void Fail(std::string why);
  bool WaitReadable(int fd) const;
  // Writes all of `data`, counted in BodyBytesSent when it is `body`; false when the client has gone.
  bool WriteAll(SSL* ssl, std::string_view data, bool body = false);
  void SendReply(SSL* ssl, const StubReply& reply);

  Options options_;
  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  int connection_ = -1;  // the connection being served, under mutex_; -1 between connections
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, StubReply> byAction_;
  std::map<std::string, StubReply> byPath_;
  StubReply default_{404, "", "text/plain", false};
  std::vector<StubRequest> requests_;
  std::vector<std::string> failures_;
  std::size_t bodyBytesSent_ = 0;
  std::thread thread_;
};

}  // namespace zemotest
