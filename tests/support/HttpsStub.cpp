/*
 * Runs a TLS server on a background thread that accepts loopback connections up to a set count,
 * reads one HTTP request from each, records it and writes back a canned reply. The constructor
 * loads the certificates, binds a port the system picks, opens a wake-up pipe and starts Run. Run
 * waits on the listening socket and the pipe, and hands each accepted socket to Serve. Serve does
 * the handshake, parses the head and body, picks a reply through ReplyFor and writes it with
 * SendReply. The reply maps, recorded requests, failures, byte count and current connection are
 * shared with the test thread under mutex_.
 */
#include "tests/support/HttpsStub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zemotest {

namespace {

// Caps both the bytes read for one request and the announced Content-Length; past it the
// connection is dropped with a failure.
constexpr std::size_t MaxRequestBytes = 16 * 1024 * 1024;

// Drains the calling thread's whole OpenSSL error queue, joining reasons with "; ", so the message
// carries every queued reason and the queue starts empty for the next call.
std::string OpenSslError() {
  std::string text;
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text.empty() ? "no OpenSSL reason" : text;
}

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips spaces and tabs at both ends; all-blank input gives an empty string. Example: "  12\t"
// has first 2 and last 3, so substr(2, 2) gives "12".
std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// The subject as the certificate lookup reports it: most specific part first, ", " between.
std::string SubjectText(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // RFC 2253 escaping, except for high bytes so UTF-8 names stay readable, with ", " separators,
  // reversed order so CN comes first, and short field names.
  const unsigned long flags = (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC |
                              XN_FLAG_DN_REV | XN_FLAG_FN_SN;
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, flags);
  char* data = nullptr;
  // The memory BIO's data has no terminator, so the string is built from the pointer and the
  // returned size.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// Only the statuses the tests use get their standard phrase; any other status still gets a
// well-formed status line.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// Linear scan, first match wins, so a repeated header yields the value received first.
std::string StubRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualNoCase(n, name)) return v;
  return {};
}

HttpsStub::HttpsStub(Options options) : options_(std::move(options)) {
  // A client that hangs up while the stub writes must not kill the test process.
  ::signal(SIGPIPE, SIG_IGN);

  ctx_ = SSL_CTX_new(TLS_server_method());
  if (ctx_ == nullptr) throw std::runtime_error("stub: SSL_CTX_new: " + OpenSslError());
  // The steps short-circuit: the first failing one stops the chain and leaves its reason on the
  // error queue for OpenSslError.
  const bool loaded = SSL_CTX_use_certificate_chain_file(ctx_, options_.serverCert.c_str()) == 1 &&
                      SSL_CTX_use_PrivateKey_file(ctx_, options_.serverKey.c_str(), SSL_FILETYPE_PEM) == 1 &&
                      SSL_CTX_check_private_key(ctx_) == 1 &&
                      SSL_CTX_load_verify_locations(ctx_, options_.clientCa.c_str(), nullptr) == 1;
  if (!loaded) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error("stub: server certificate or CA: " + OpenSslError());
  }
  // Sends the accepted CA's name in the certificate request; FAIL_IF_NO_PEER_CERT makes the
  // handshake fail when the client presents no certificate.
  SSL_CTX_set_client_CA_list(ctx_, SSL_load_client_CA_file(options_.clientCa.c_str()));
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);

  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  // getsockname overwrites address and length with the bound address, which carries the chosen
  // port.
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    // errno is read before close, which could change it.
    const std::string why = std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    SSL_CTX_free(ctx_);
    throw std::runtime_error("stub: cannot listen on 127.0.0.1: " + why);
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once every member Run uses is set.
  thread_ = std::thread([this] { Run(); });
}

HttpsStub::~HttpsStub() {
  stopping_ = true;
  // The byte in the pipe makes the poll in WaitReadable return; it is never read, so every later
  // wait also ends at once.
  [[maybe_unused]] const auto ignored = ::write(wake_[1], "x", 1);
  {
    // The wake-up reaches the waits for a connection or a request, not a read or a write blocked
    // inside one, which would otherwise hold the thread until the idle time-out.
    std::lock_guard lock(mutex_);
    // shutdown, not close, because Run still owns the descriptor and closes it itself.
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
  }
  // Descriptors and the context are released only after the join, since Run may still be polling
  // or using them.
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  SSL_CTX_free(ctx_);
}

// A later call for the same action replaces the earlier reply; the lock guards against ReplyFor
// reading on the server thread.
void HttpsStub::ReplyForAction(std::string action, StubReply reply) {
  std::lock_guard lock(mutex_);
  byAction_[std::move(action)] = std::move(reply);
}

void HttpsStub::ReplyForPath(std::string path, StubReply reply) {
  std::lock_guard lock(mutex_);
  byPath_[std::move(path)] = std::move(reply);
}

void HttpsStub::DefaultReply(StubReply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

// port_ is set before the thread starts and never changes, so no lock is taken.
std::string HttpsStub::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpsStub::Wait() {
  // The joinable check lets Wait and then the destructor both run without a second join.
  if (thread_.joinable()) thread_.join();
}

std::vector<StubRequest> HttpsStub::Requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read it while the server thread keeps appending.
  return requests_;
}

std::vector<std::string> HttpsStub::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

std::size_t HttpsStub::BodyBytesSent() const {
  std::lock_guard lock(mutex_);
  return bodyBytesSent_;
}

void HttpsStub::Fail(std::string why) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(why));
}

bool HttpsStub::WaitReadable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int ready = ::poll(fds, 2, options_.idleTimeoutMs);
  // True only when fd has data, a hang-up or an error and the wake pipe is quiet; a time-out (0),
  // a poll error (-1) or a stop all give false.
  return ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && (fds[1].revents & POLLIN) == 0;
}

void HttpsStub::Run() {
  // Each pass serves one accepted connection; the thread ends after maxConnections, a stop, an
  // idle time-out or a failed accept.
  for (int served = 0; served < options_.maxConnections && !stopping_; ++served) {
    if (!WaitReadable(listenFd_)) return;  // idle time-out or stop
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard lock(mutex_);
      connection_ = fd;
    }
    // Checked once the destructor can see the connection: a stop that came before is not missed.
    if (!stopping_) {
      // Every blocking read and write of the connection is bounded too.
      timeval limit{options_.idleTimeoutMs / 1000, (options_.idleTimeoutMs % 1000) * 1000};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      Serve(fd);
    }
    {
      std::lock_guard lock(mutex_);
      connection_ = -1;
    }
    ::close(fd);
  }
}

void HttpsStub::Serve(int fd) {
  // The unique_ptr frees the SSL on every early return; the socket itself is closed by Run.
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx_), SSL_free);
  if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) return Fail("SSL_new: " + OpenSslError());
  // Clears stale errors so a handshake failure reports only SSL_accept's reasons.
  ERR_clear_error();
  if (SSL_accept(ssl.get()) != 1) return Fail("handshake: " + OpenSslError());

  StubRequest request;
  if (X509* peer = SSL_get0_peer_certificate(ssl.get())) request.clientSubject = SubjectText(peer);
  request.tlsVersion = SSL_get_version(ssl.get());
  int signature = NID_undef;
  // clientSignature stays empty when OpenSSL reports no peer signature type.
  if (SSL_get_peer_signature_type_nid(ssl.get(), &signature) == 1) request.clientSignature = OBJ_nid2sn(signature);

  // Head first, then as many body bytes as Content-Length announces.
  std::string data;
  char buffer[16384];
  std::size_t headEnd = std::string::npos;
  std::size_t contentLength = 0;
  for (;;) {
    // Ends once the head, its blank line and the body are all in: head ending at 100 with
    // Content-Length 50 needs 154 bytes.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) break;
    const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    // Zero or less means the client closed, the read timed out or TLS failed.
    if (n <= 0) return Fail("request cut short after " + std::to_string(data.size()) + " bytes");
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > MaxRequestBytes) return Fail("request too large");
    // The head is parsed once; after that headEnd is set and later reads only collect body bytes.
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      std::string_view head(data.data(), headEnd);
      std::size_t lineEnd = head.find("\r\n");
      const std::string_view requestLine = head.substr(0, lineEnd);
      const auto space1 = requestLine.find(' ');
      const auto space2 = requestLine.find(' ', space1 + 1);
      if (space1 == std::string_view::npos || space2 == std::string_view::npos) return Fail("bad request line");
      request.method = std::string(requestLine.substr(0, space1));
      request.path = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
      while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return Fail("bad header line");
        request.headers.emplace_back(std::string(line.substr(0, colon)), Trim(line.substr(colon + 1)));
      }
      const std::string length = request.Header("Content-Length");
      // At most nine digits keeps the value below 10^9, so stol cannot overflow; signs and spaces
      // are rejected, and an empty value means no body.
      if (length.size() > 9 || !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail("bad Content-Length");
      contentLength = length.empty() ? 0 : static_cast<std::size_t>(std::stol(length));
      if (contentLength > MaxRequestBytes) return Fail("request too large");
    }
  }
  // Exactly contentLength bytes are kept; any surplus read past them is dropped.
  request.body = data.substr(headEnd + 4, contentLength);
  const StubReply reply = ReplyFor(request);
  {
    std::lock_guard lock(mutex_);
    // Recorded before any reply byte is sent, so a client that got a reply finds its request in
    // Requests.
    requests_.push_back(request);
  }

  if (reply.silent) {
    // Hold the connection until the client gives up (or the stub stops or idles out).
    while (WaitReadable(fd) && SSL_read(ssl.get(), buffer, sizeof buffer) > 0) {
    }
    return;
  }
  SendReply(ssl.get(), reply);
}

bool HttpsStub::WriteAll(SSL* ssl, std::string_view data, bool body) {
  while (!data.empty()) {
    // At most 64 KiB per call keeps the int cast in range; a partial write advances the view and
    // the loop retries.
    const int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 16)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
    // Counted per write, so a reply cut short still shows how much went out.
    if (body) {
      std::lock_guard lock(mutex_);
      bodyBytesSent_ += static_cast<std::size_t>(n);
    }
  }
  return true;
}

void HttpsStub::SendReply(SSL* ssl, const StubReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.empty()) head += "Content-Type: " + reply.contentType + "\r\n";
  if (reply.framing == StubFraming::Length)
    head += "Content-Length: " + std::to_string(reply.body.size() * reply.repeat) + "\r\n";
  if (reply.framing == StubFraming::Chunked) head += "Transfer-Encoding: chunked\r\n";
  head += "Connection: close\r\n\r\n";
  if (!WriteAll(ssl, head)) return Fail("reply cut short");

  std::string chunkHead;
  if (reply.framing == StubFraming::Chunked) {
    char size[32];
    // Every chunk is one copy of the body, its size in hex: 300 bytes give "12c\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", reply.body.size());
    chunkHead = size;
  }
  // An empty body sends nothing, since a zero-size chunk would end a chunked stream early.
  for (std::size_t i = 0; i < reply.repeat && !reply.body.empty(); ++i) {
    const bool written = (chunkHead.empty() || WriteAll(ssl, chunkHead)) && WriteAll(ssl, reply.body, true) &&
                         (chunkHead.empty() || WriteAll(ssl, "\r\n"));
    if (!written) return Fail("reply cut short");
  }
  if (reply.framing == StubFraming::Chunked && !WriteAll(ssl, "0\r\n\r\n")) return Fail("reply cut short");
  // Sends close_notify; Run then closes the socket.
  SSL_shutdown(ssl);
}

StubReply HttpsStub::ReplyFor(const StubRequest& request) const {
  std::string action = request.Header("SOAPAction");
  // Strips one pair of surrounding quotes: "\"A\"" becomes A.
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"') action = action.substr(1, action.size() - 2);
  std::lock_guard lock(mutex_);
  // Action beats path, and either beats the default, a 404 unless DefaultReply replaced it.
  if (auto it = byAction_.find(action); it != byAction_.end()) return it->second;
  if (auto it = byPath_.find(request.path); it != byPath_.end()) return it->second;
  return default_;
}

}  // namespace zemotest
