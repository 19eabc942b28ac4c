#pragma once
// A stand-in for the cloud service on 127.0.0.1, speaking its interface: the wallet, the token
// refresh (with rotating refresh tokens: each refresh token works once), uploads and the
// connect page's probe. Tests change its answers and read what it received.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Base64.h"
#include "support/HttpTestServer.h"

namespace pelmora::testing {

// base64url without padding, as tokens travel.
inline std::string base64url(const std::string& bytes) {
    std::string t = encodeBase64(bytes);
    std::replace(t.begin(), t.end(), '+', '-');
    std::replace(t.begin(), t.end(), '/', '_');
    t.erase(std::remove(t.begin(), t.end(), '='), t.end());
    return t;
}

// An access token in the three-part dotted form, its payload holding `email` when given.
inline std::string accessToken(const std::string& id, std::optional<std::string> email = {}) {
    nlohmann::json payload = {{"sub", id}};
    if (email) payload["email"] = *email;
    return base64url(R"({"alg":"none"})") + "." + base64url(payload.dump()) + "." + id;
}

// A session token as the sign-in page hands it out.
inline std::string sessionToken(const std::string& access, const std::string& refresh) {
    return base64url(nlohmann::json{{"accessToken", access}, {"refreshToken", refresh}}.dump());
}

class CloudTestServer {
    std::mutex mutex_;
    template <class F>
    auto locked(F f) {
        std::lock_guard lock(mutex_);
        return f();
    }

public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    struct Upload {
        std::string authorization;
        std::string contentType;                      // of the request
        std::string body;                             // raw bytes
        std::string fileName, fileType, fileContent;  // as cpp-httplib's multipart parser read them
    };

    // `access` and `refresh` are the session the server accepts at first.
    CloudTestServer(std::string access, std::string refresh)
        : access_(std::move(access)), refresh_(std::move(refresh)) {
        auto& s = server_.server();
        // Connections end with each answer, and the answer says so ("Connection: close"), so
        // stopping never waits for an idle client and no client reuses a dropped connection.
        // The wait for a request stays the library's: a zero wait drops connections whose
        // request is a few milliseconds late, which a loaded machine often is.
        s.set_keep_alive_max_count(1);
        s.Get("/api/v1/video/wallet", [this](const httplib::Request& req, httplib::Response& res) {
            const int answering = ++walletsAnswering_;
            for (int most = mostWalletsAtOnce_;
                 answering > most && !mostWalletsAtOnce_.compare_exchange_weak(most, answering);) {
            }
            struct Leave {
                std::atomic<int>& count;
                ~Leave() { --count; }
            } leave{walletsAnswering_};
            if (const int delay = walletDelayMs_)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            std::lock_guard lock(mutex_);
            walletAuthorizations_.push_back(req.get_header_value("Authorization"));
            if (walletAnswer_) return reply(res, *walletAnswer_);
            if (!authorized(req))
                return reply(res, {401, R"({"error":{"message":"Token expired"}})"});
            reply(res, {200, nlohmann::json{{"wallet", {{"totalCredits", credits_}}}}.dump()});
        });
        s.Post("/api/v1/creator/refresh", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++refreshCount_;
            refreshBodies_.push_back(req.body);
            refreshHadAuthorization_ = refreshHadAuthorization_ || req.has_header("Authorization");
            if (refreshAnswer_) return reply(res, *refreshAnswer_);
            const auto body = nlohmann::json::parse(req.body, nullptr, false);
            if (!body.is_object() || body.value("refreshToken", "") != refresh_)
                return reply(res, {401, R"({"error":"refresh token refused"})"});
            ++generation_;
            access_ = "access+/=" + std::to_string(generation_);
            refresh_ = "refresh?>" + std::to_string(generation_);
            reply(
                res,
                {200, nlohmann::json{{"accessToken", access_}, {"refreshToken", refresh_}}.dump()});
        });
        s.Post("/api/v1/studio/uploads",
               [this](const httplib::Request& req, httplib::Response& res) {
                   std::lock_guard lock(mutex_);
                   Upload u{req.get_header_value("Authorization"),
                            req.get_header_value("Content-Type"), req.body};
                   if (req.has_file("file")) {
                       const auto f = req.get_file_value("file");
                       u.fileName = f.filename;
                       u.fileType = f.content_type;
                       u.fileContent = f.content;
                   }
                   uploads_.push_back(u);
                   if (!authorized(req)) return reply(res, {401, "{}"});
                   if (uploadAnswer_) return reply(res, *uploadAnswer_);
                   reply(res, {201, R"({"asset":{"url":"https://cdn.test/a.png"}})"});
               });
        auto custom = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            if (!authorized(req))
                return reply(res, {401, R"({"error":{"message":"Token expired"}})"});
            const auto it = answers_.find(req.path);
            reply(res, it != answers_.end() ? it->second : Answer{200, R"({"ok":true})"});
        };
        s.Get(R"(/api/v1/test/.*)", custom);
        s.Post(R"(/api/v1/test/.*)", custom);
        s.Put(R"(/api/v1/test/.*)", custom);
        s.Delete(R"(/api/v1/test/.*)", custom);
        s.Post("/api/v1/studio/claude", custom);
        // Cloud generation jobs: the creating answer, then the scripted statuses in order (the
        // last one repeats).
        s.Post("/api/v1/studio/jobs", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            if (!authorized(req))
                return reply(res, {401, R"({"error":{"message":"Token expired"}})"});
            reply(res, jobAnswer_);
        });
        s.Get(R"(/api/v1/studio/jobs/(.+))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  record(req);
                  if (!authorized(req))
                      return reply(res, {401, R"({"error":{"message":"Token expired"}})"});
                  if (jobStatuses_.empty()) return reply(res, {200, R"({"job":{}})"});
                  const Answer a = jobStatuses_.front();
                  if (jobStatuses_.size() > 1) jobStatuses_.erase(jobStatuses_.begin());
                  reply(res, a);
              });
        // The community library: its search (no account needed) and its uploads, one asset each.
        s.Get("/api/v1/studio/elements", [this](const httplib::Request& req,
                                                httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            reply(res, elementsAnswer_);
        });
        s.Post("/api/v1/studio/elements", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
            std::unique_lock lock(mutex_);
            record(req);
            ++elementUploadsArrived_;
            elementsChanged_.notify_all();
            elementsChanged_.wait(lock, [&] { return !holdingElementUploads_; });
            if (!authorized(req))
                return reply(res, {401, R"({"error":{"message":"Token expired"}})"});
            if (failingElementKeys_.count(req.get_header_value("Idempotency-Key")))
                return reply(res, {500, R"({"error":{"message":"Upload failed"}})"});
            reply(res, {201, R"({"element":{"id":"e1"}})"});
        });
        s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.method != "HEAD" || req.path != "/app/connect")
                return httplib::Server::HandlerResponse::Unhandled;
            std::lock_guard lock(mutex_);
            ++probes_;
            probeUserAgent_ = req.get_header_value("User-Agent");
            res.status = probeStatus_;
            return httplib::Server::HandlerResponse::Handled;
        });
        server_.start();
    }

    ~CloudTestServer() { holdElementUploads(false); }

    std::string url() const { return server_.url(); }
    void stop() {
        holdElementUploads(false);
        server_.stop();
    }

    struct Received {
        std::string method, path, body, authorization, idempotencyKey;
        httplib::Headers headers;
        std::string target;  // path and query as sent
    };

    // --- What the server answers ---
    void setCredits(nlohmann::json credits) {
        locked([&] { credits_ = std::move(credits); });
    }
    // Each wallet answer waits this long first, so reads asked for together would overlap.
    void setWalletDelay(int milliseconds) { walletDelayMs_ = milliseconds; }
    void setWalletAnswer(std::optional<Answer> a) {
        locked([&] { walletAnswer_ = std::move(a); });
    }
    void setRefreshAnswer(std::optional<Answer> a) {
        locked([&] { refreshAnswer_ = std::move(a); });
    }
    void setUploadAnswer(std::optional<Answer> a) {
        locked([&] { uploadAnswer_ = std::move(a); });
    }
    void setAnswer(const std::string& path, Answer a) {
        locked([&] { answers_[path] = std::move(a); });
    }
    void setJobAnswer(Answer a) {
        locked([&] { jobAnswer_ = std::move(a); });
    }
    void setJobStatuses(std::vector<Answer> answers) {
        locked([&] { jobStatuses_ = std::move(answers); });
    }
    void setProbeStatus(int status) {
        locked([&] { probeStatus_ = status; });
    }
    // The answer of the community search.
    void setElementsAnswer(Answer a) {
        locked([&] { elementsAnswer_ = std::move(a); });
    }
    // Element uploads with these idempotency keys fail with 500.
    void failElementUploads(std::set<std::string> keys) {
        locked([&] { failingElementKeys_ = std::move(keys); });
    }
    // While held, element uploads arrive (and are recorded) but get no answer.
    void holdElementUploads(bool hold) {
        std::lock_guard lock(mutex_);
        holdingElementUploads_ = hold;
        elementsChanged_.notify_all();
    }
    int elementUploadsArrived() {
        return locked([&] { return elementUploadsArrived_; });
    }
    // The element uploads received, in order.
    std::vector<Received> elementUploads() {
        return locked([&] {
            std::vector<Received> out;
            for (const Received& r : requests_)
                if (r.method == "POST" && r.path == "/api/v1/studio/elements") out.push_back(r);
            return out;
        });
    }
    // Makes the current access token expire: requests get 401 until a refresh.
    void expireAccess() {
        locked([&] { access_ = "expired-" + access_; });
    }
    // Accepts exactly this access token from now on.
    void setAccess(std::string a) {
        locked([&] { access_ = std::move(a); });
    }

    // --- What it received ---
    std::string access() {
        return locked([&] { return access_; });
    }
    std::string refresh() {
        return locked([&] { return refresh_; });
    }
    int refreshCount() {
        return locked([&] { return refreshCount_; });
    }
    std::vector<std::string> refreshBodies() {
        return locked([&] { return refreshBodies_; });
    }
    bool refreshHadAuthorization() {
        return locked([&] { return refreshHadAuthorization_; });
    }
    // The most wallet reads the server was answering at one time.
    int mostWalletReadsAtOnce() const { return mostWalletsAtOnce_; }
    std::vector<std::string> walletAuthorizations() {
        return locked([&] { return walletAuthorizations_; });
    }
    std::vector<Upload> uploads() {
        return locked([&] { return uploads_; });
    }
    std::vector<Received> requests() {
        return locked([&] { return requests_; });
    }
    int probes() {
        return locked([&] { return probes_; });
    }
    std::string probeUserAgent() {
        return locked([&] { return probeUserAgent_; });
    }

private:
    void record(const httplib::Request& req) {
        requests_.push_back({req.method, req.path, req.body, req.get_header_value("Authorization"),
                             req.get_header_value("Idempotency-Key"), req.headers, req.target});
    }
    bool authorized(const httplib::Request& req) const {
        return req.get_header_value("Authorization") == "Bearer " + access_;
    }
    static void reply(httplib::Response& res, const Answer& a) {
        res.status = a.status;
        if (!a.body.empty()) res.set_content(a.body, "application/json");
    }

    std::string access_, refresh_;
    int generation_ = 0;
    nlohmann::json credits_ = 0;
    std::optional<Answer> walletAnswer_, refreshAnswer_, uploadAnswer_;
    std::map<std::string, Answer> answers_;
    Answer jobAnswer_{200, R"({"job":{"id":"job-1","status":"queued"}})"};
    std::vector<Answer> jobStatuses_;
    Answer elementsAnswer_{200, R"({"elements":[]})"};
    std::set<std::string> failingElementKeys_;
    bool holdingElementUploads_ = false;
    int elementUploadsArrived_ = 0;
    std::condition_variable elementsChanged_;
    int probeStatus_ = 200;
    int refreshCount_ = 0;
    std::vector<std::string> refreshBodies_;
    bool refreshHadAuthorization_ = false;
    std::vector<std::string> walletAuthorizations_;
    std::atomic<int> walletDelayMs_{0}, walletsAnswering_{0}, mostWalletsAtOnce_{0};
    std::vector<Upload> uploads_;
    std::vector<Received> requests_;
    int probes_ = 0;
    std::string probeUserAgent_;
    HttpTestServer server_;
};

}  // namespace pelmora::testing
