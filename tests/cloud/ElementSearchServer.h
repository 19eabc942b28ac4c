#pragma once
// Stand-ins on 127.0.0.1 for the two public search services: the icon search ("/search") and
// the image and audio search ("/v1/images/", "/v1/audio/"). Each answers a body the test sets
// and keeps every request's raw target and headers.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class ElementSearchServer {
public:
    struct Received {
        std::string target;  // as sent: path and percent-encoded query
        httplib::Headers headers;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    ElementSearchServer() {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            received_.push_back({req.target, req.headers});
            const auto it = answers_.find(req.path);
            const Answer a = it != answers_.end() ? it->second : Answer{200, "{}"};
            res.status = a.status;
            res.set_content(a.body, a.contentType);
        };
        // One request per connection, so stopping never waits on an idle kept connection.
        server_.server().set_keep_alive_max_count(1);
        server_.server().Get("/search", serve);
        server_.server().Get("/v1/images/", serve);
        server_.server().Get("/v1/audio/", serve);
        server_.start();
    }

    // The root address, ending in "/" as the services' roots do.
    std::string url() const { return server_.url() + "/"; }

    void setAnswer(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<Received> received_;
    HttpTestServer server_;
};

}  // namespace pelmora::testing
