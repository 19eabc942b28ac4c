#pragma once
// A stand-in for the public audio search service on 127.0.0.1: "/v1/audio/" answers the
// results the test sets (and records each query), "/files/<name>" serves what the test put
// there with its status and type. PELMORA_OPENVERSE_URL names `url()`.

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class OpenverseTestServer {
public:
    struct File {
        int status = 200;
        std::string body;
        std::string type = "audio/mpeg";
    };

    OpenverseTestServer() {
        auto& s = server_.server();
        s.Get("/v1/audio/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            queries_.push_back(req.has_param("q") ? req.get_param_value("q") : std::string());
            res.set_content(nlohmann::json{{"results", results_}}.dump(), "application/json");
        });
        s.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++fileRequests_;
            const auto found = files_.find(req.matches[1].str());
            if (found == files_.end()) {
                res.status = 404;
                res.set_content("Not found", "text/plain");
                return;
            }
            res.status = found->second.status;
            res.set_content(found->second.body, found->second.type);
        });
        server_.start();
    }

    std::string url() const { return server_.url(); }
    std::string fileURL(const std::string& name) const { return url() + "/files/" + name; }

    void serve(const std::string& name, File file) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(file);
    }
    // `count` sounds titled "Sound 1" … by "Author n" under CC BY 4.0, each at a file address.
    void setSounds(int count) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 1; i <= count; ++i) {
            list.push_back({{"id", "s" + std::to_string(i)},
                            {"title", "Sound " + std::to_string(i)},
                            {"url", fileURL("sound-" + std::to_string(i) + ".mp3")},
                            {"creator", "Author " + std::to_string(i)},
                            {"license", "by"},
                            {"license_version", "4.0"},
                            {"foreign_landing_url", "https://example.org/s" + std::to_string(i)}});
        }
        std::lock_guard lock(mutex_);
        results_ = std::move(list);
    }
    // The requests for files answered so far.
    int fileRequests() {
        std::lock_guard lock(mutex_);
        return fileRequests_;
    }
    std::vector<std::string> queries() {
        std::lock_guard lock(mutex_);
        return queries_;
    }

private:
    std::mutex mutex_;
    nlohmann::json results_ = nlohmann::json::array();
    std::map<std::string, File> files_;
    std::vector<std::string> queries_;
    int fileRequests_ = 0;
    HttpTestServer server_;
};

}  // namespace pelmora::testing
