/*
 * Plays both sides of a sign-in and an upload from fields that a test fills in beforehand. The
 * handlers run on the server's threads, so each holds mutex_ while it records the request and
 * picks its reply. An upload takes two requests: the POST appends an Upload and returns a session
 * address ending in its number, and the PUT to that address finds the entry again by that number
 * and adds the hash and size of the body. The constructor registers the routes, starts the server
 * and then publishes its address in four environment variables.
 */
#pragma once
// Google's token service, YouTube's channels and videos interfaces and its resumable upload, on
// 127.0.0.1, with the environment pointing the application at it while it lives. Records what
// it was sent; answers as the test sets it.

#include <openssl/sha.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "support/HttpTestServer.h"

namespace pelmora::testing {

// Writes two lowercase digits a byte, high half first, so 0xAF gives "af" and the result has 64
// characters. The length comes from the view, so zero bytes in a video are hashed like the rest.
inline std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

class YouTubeTestServer {
public:
    // The POST fills headers and metadata; the other members keep their defaults until the PUT for
    // the same number arrives, so a refused start leaves bodySize at 0.
    struct Upload {
        std::map<std::string, std::string> headers;
        std::string metadata;
        std::string bodySHA;
        std::size_t bodySize = 0;
        bool putHadToken = false;
    };

    YouTubeTestServer() {
        auto& s = http_.server();
        s.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            tokenForms.push_back(req.params);
            tokenBodies.push_back(req.body);
            res.status = tokenStatus;
            res.set_content(tokenAnswer, "application/json");
        });
        s.Get("/youtube/v3/channels", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            channelTokens.push_back(req.get_header_value("Authorization"));
            res.set_content(channelAnswer, "application/json");
        });
        s.Get("/youtube/v3/videos", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            statusQueries.push_back(req.get_param_value("id"));
            std::string items;
            // The added comma ends the last id too, so the loop needs no special case: "v0,v1"
            // becomes "v0,v1," and yields v0, then v1.
            std::string ids = req.get_param_value("id") + ",";
            for (std::size_t at = 0, comma; (comma = ids.find(',', at)) != std::string::npos; at = comma + 1) {
                const std::string id = ids.substr(at, comma - at);
                auto known = videos.find(id);
                // An id the test has not put in videos is left out of items without an error.
                if (known == videos.end()) continue;
                if (!items.empty()) items += ",";
                items += known->second;
            }
            res.set_content("{\"items\":[" + items + "]}", "application/json");
        });
        s.Post("/upload/youtube/v3/videos", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            Upload upload;
            for (const auto& [name, value] : req.headers) upload.headers[name] = value;
            upload.metadata = req.body;
            uploads.push_back(upload);
            // Taken after the push, so the first upload is number 1. A refused start uses up its
            // number as well, which keeps startAnswers and putAnswers on one count.
            const std::size_t n = uploads.size();
            if (startAnswers.count(n)) {
                res.status = startAnswers[n].first;
                res.set_content(startAnswers[n].second, "application/json");
                return;
            }
            res.status = 200;
            res.set_header("Location", sessionBase.empty() ? url() + "/session/" + std::to_string(n)
                                                           : sessionBase + std::to_string(n));
        });
        s.Put(R"(/session/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            const std::size_t n = std::stoul(req.matches[1]);
            // The zero test must come before the n - 1 below, which would wrap around for an
            // unsigned number.
            if (n == 0 || n > uploads.size()) {
                res.status = 404;
                return;
            }
            Upload& upload = uploads[n - 1];
            upload.bodySHA = sha256Hex(req.body);
            upload.bodySize = req.body.size();
            upload.putHadToken = req.has_header("Authorization");
            // Checked after the body is recorded, so a test can still see what arrived when the
            // answer is a failure.
            if (putAnswers.count(n)) {
                res.status = putAnswers[n].first;
                res.set_content(putAnswers[n].second, "text/plain");
                return;
            }
            res.status = 201;
            res.set_content("{\"id\":\"video" + std::to_string(n) + "\"}", "application/json");
        });
        // One request a connection: stopping never waits for an idle kept connection.
        s.set_keep_alive_max_count(1);
        // The routes are in place before the start, and the variables follow it because they carry
        // the running server's address.
        http_.start();
        auth_.emplace(Endpoints::googleAuthVariable, http_.url());
        token_.emplace(Endpoints::googleTokenVariable, http_.url());
        api_.emplace(Endpoints::youtubeAPIVariable, http_.url());
        upload_.emplace(Endpoints::youtubeUploadVariable, http_.url());
    }

    std::string url() const { return http_.url(); }

    std::mutex mutex_;
    int tokenStatus = 200;
    std::string tokenAnswer =
        R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3599})";
    std::string channelAnswer = R"({"items":[{"snippet":{"title":"Tips Channel"}}]})";
    std::vector<std::multimap<std::string, std::string>> tokenForms;
    std::vector<std::string> tokenBodies;
    std::vector<std::string> channelTokens;
    std::vector<std::string> statusQueries;
    std::map<std::string, std::string> videos;  // id to its item's JSON
    std::vector<Upload> uploads;
    // Answers by the upload's number (from 1): status and body.
    std::map<std::size_t, std::pair<int, std::string>> startAnswers;
    std::map<std::size_t, std::pair<int, std::string>> putAnswers;
    // Where the session addresses point, the number appended (this server's own when empty).
    std::string sessionBase;

private:
    // Declared after the records and the mutex, so it is destroyed before them; the environment
    // variables below are restored earlier still.
    HttpTestServer http_;
    std::optional<ScopedEnvironment> auth_, token_, api_, upload_;
};

}  // namespace pelmora::testing
