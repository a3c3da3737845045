// A transport that never leaves the process: it records every post, with the options the client
// configured for it, and answers from a script of replies and failures, in order.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "services/HttpTransport.h"

namespace zemotest {

class FakeTransport {
 public:
  struct Post {
    std::string url;
    std::string soapAction;
    std::string body;
    ZemoHttpTransport::TTransportOptions options;
  };

  // Appends a reply, of the SOAP content type unless another is given (empty: none given); an
  // error status gets the fault reason the real transport would read.
  void Reply(long status, std::string body,
             std::string contentType = std::string(ZemoHttpTransport::SoapContentType)) {
    ZemoHttpTransport::THttpReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ContentType = std::move(contentType);
    if (status < 200 || status > 299) reply.FaultReason = ZemoHttpTransport::SoapFaultReason(reply.Body);
    script_.emplace_back(std::move(reply));
  }
  // Appends a failure: that post raises ETransportError with the message.
  void Fail(std::string message) { script_.emplace_back(std::move(message)); }

  // A factory whose transports post here; the fake must outlive them.
  ZemoHttpTransport::TTransportFactory Factory() {
    return [this](const ZemoHttpTransport::TTransportOptions& options) {
      return std::unique_ptr<ZemoHttpTransport::THttpTransport>(new Client(*this, options));
    };
  }

  const std::vector<Post>& Posts() const { return posts_; }

 private:
  class Client : public ZemoHttpTransport::THttpTransport {
   public:
    Client(FakeTransport& fake, ZemoHttpTransport::TTransportOptions options) : fake_(fake), options_(std::move(options)) {}
    ZemoHttpTransport::THttpReply Post(const std::string& url, const std::string& soapAction,
                                       const std::string& body) override {
      fake_.posts_.push_back({url, soapAction, body, options_});
      if (fake_.script_.empty()) throw ZemoHttpTransport::ETransportError("Erro de comunicação com " + url + ": no scripted reply");
      auto next = std::move(fake_.script_.front());
      fake_.script_.pop_front();
      if (auto* message = std::get_if<std::string>(&next)) throw ZemoHttpTransport::ETransportError(*message);
      return std::get<ZemoHttpTransport::THttpReply>(std::move(next));
    }

   private:
    FakeTransport& fake_;
    ZemoHttpTransport::TTransportOptions options_;
  };

  std::deque<std::variant<ZemoHttpTransport::THttpReply, std::string>> script_;
  std::vector<Post> posts_;
};

}  // namespace zemotest
