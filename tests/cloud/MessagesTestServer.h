#pragma once
// The language model provider's Messages service on 127.0.0.1: keeps each request's head and
// body, and answers with the scripted reply, or with scripted replies in turn.

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class Provider {
public:
    Provider()
        : server_([this](const RawHttpServer::Request&) {
              std::lock_guard lock(mutex_);
              if (turns_.empty()) return answer_;
              std::string next = std::move(turns_.front());
              turns_.pop_front();
              return next;
          }) {}
    // Every request from now on gets this answer.
    void answer(int status, const std::string& body) {
        std::lock_guard lock(mutex_);
        turns_.clear();
        answer_ = RawHttpServer::reply(status, body);
    }
    // The next requests get these answers in order; later ones get the last.
    void answerInTurn(const std::vector<std::pair<int, std::string>>& answers) {
        std::lock_guard lock(mutex_);
        turns_.clear();
        for (const auto& [status, body] : answers) turns_.push_back(RawHttpServer::reply(status, body));
        if (!turns_.empty()) answer_ = turns_.back();
    }
    std::string url() const { return server_.url(); }
    RawHttpServer::Request last() { return server_.requests().back(); }
    std::vector<RawHttpServer::Request> requests() { return server_.requests(); }
    std::size_t count() { return server_.requests().size(); }

private:
    std::mutex mutex_;
    std::string answer_ = RawHttpServer::reply(200, "{}");
    std::deque<std::string> turns_;
    RawHttpServer server_;
};

}  // namespace pelmora::testing
