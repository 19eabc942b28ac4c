#pragma once
// The language model provider's Messages service on 127.0.0.1: keeps each request's head and
// body, and answers with the scripted reply.

#include <mutex>
#include <string>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class Provider {
public:
    Provider()
        : server_([this](const RawHttpServer::Request&) {
              std::lock_guard lock(mutex_);
              return answer_;
          }) {}
    void answer(int status, const std::string& body) {
        std::lock_guard lock(mutex_);
        answer_ = RawHttpServer::reply(status, body);
    }
    std::string url() const { return server_.url(); }
    RawHttpServer::Request last() { return server_.requests().back(); }
    std::size_t count() { return server_.requests().size(); }

private:
    std::mutex mutex_;
    std::string answer_ = RawHttpServer::reply(200, "{}");
    RawHttpServer server_;
};

}  // namespace pelmora::testing
