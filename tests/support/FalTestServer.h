/*
 * Scripts a job queue over HTTP: a POST hands out an id with status and result addresses built
 * from the server's own URL, and the client then polls those. The routes run on the server's
 * threads while the test sets answers and reads the log from its own, so both sides take one mutex
 * around the shared state. Scripts and files can be changed while the server runs, and a change
 * shows in the next matching request.
 */
#pragma once
// A stand-in for the generation service's queue on 127.0.0.1: it takes submissions to any
// model path, answers status requests from a script, gives a result object, and serves files
// made by the test. It records every request (method, path, headers, body).

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class FalTestServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/json";
    };
    struct Received {
        std::string method, path, body;
        httplib::Headers headers;
        // The name matches in any letter case, as httplib's header map compares it; an absent
        // header gives "".
        std::string header(const std::string& name) const {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    FalTestServer() {
        auto& s = server_.server();
        // One request per connection, so no idle kept-alive connection occupies a worker thread.
        s.set_keep_alive_max_count(1);
        // 512 MiB; httplib refuses a larger body itself, so such a request does not reach the log.
        s.set_payload_max_length(512 * 1024 * 1024);
        s.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            const auto file = files_.find(req.matches[1].str());
            if (file == files_.end()) return reply(res, {404, R"({"detail":"Not found"})"});
            reply(res, file->second);
        });
        s.Get(R"(/requests/([^/]+)/status)",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  record(req);
                  // Looked up with find, because operator[] would create an empty script for the
                  // job and hide the shared one.
                  const auto own = jobStatuses_.find(req.matches[1].str());
                  // Jobs without a script of their own draw from the same shared one, so a poll
                  // for one of them moves it on for the others.
                  std::deque<Answer>& script = own != jobStatuses_.end() ? own->second : statuses_;
                  if (script.empty()) return reply(res, {200, R"({"status":"IN_PROGRESS"})"});
                  // Copied before the pop, which destroys the front element. With IN_QUEUE,
                  // COMPLETED the first poll gets IN_QUEUE and each later one COMPLETED.
                  const Answer a = script.front();
                  if (script.size() > 1) script.pop_front();
                  reply(res, a);
              });
        // The id may hold no slash, so a path ending in /status does not match here. The same
        // result goes to any id, whatever its status script says.
        s.Get(R"(/requests/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            reply(res, result_);
        });
        s.Post(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            // An answer set by the test uses up no id: after a refused submission, the first
            // accepted one is still r1.
            if (submitAnswer_) return reply(res, *submitAnswer_);
            const std::string id = "r" + std::to_string(++jobs_);
            reply(res, {200, nlohmann::json{{"request_id", id},
                                            {"status_url", url() + "/requests/" + id + "/status"},
                                            {"response_url", url() + "/requests/" + id}}
                                 .dump()});
        });
        // Started after the routes are registered, since requests can arrive as soon as it
        // listens.
        server_.start();
    }

    // The queue's base, as PELMORA_FAL_URL names it.
    std::string url() const { return server_.url(); }
    // The address of a file served by `serve`.
    std::string fileURL(const std::string& name) const { return url() + "/files/" + name; }

    // Status answers given in order; the last one keeps being given.
    void setStatuses(std::vector<Answer> answers) {
        std::lock_guard lock(mutex_);
        statuses_.assign(answers.begin(), answers.end());
    }
    // Shorthand: statuses by name, as JSON objects.
    void setStatusNames(const std::vector<std::string>& names) {
        std::vector<Answer> answers;
        for (const auto& n : names) answers.push_back({200, nlohmann::json{{"status", n}}.dump()});
        // Called without the lock held: setStatuses takes the mutex, which is not recursive.
        setStatuses(std::move(answers));
    }
    // Status names for one job ("r1" is the first submission's), given in order like
    // `setStatusNames`, ahead of the shared script.
    void setJobStatusNames(const std::string& job, const std::vector<std::string>& names) {
        std::lock_guard lock(mutex_);
        std::deque<Answer>& script = jobStatuses_[job];
        // An empty list leaves an empty script, which answers IN_PROGRESS rather than falling back
        // to the shared one.
        script.clear();
        for (const auto& n : names) script.push_back({200, nlohmann::json{{"status", n}}.dump()});
    }
    void setResult(Answer a) {
        std::lock_guard lock(mutex_);
        result_ = std::move(a);
    }
    void setResultJSON(const nlohmann::json& j) { setResult({200, j.dump()}); }
    void setSubmitAnswer(std::optional<Answer> a) {
        std::lock_guard lock(mutex_);
        submitAnswer_ = std::move(a);
    }
    void serve(const std::string& name, std::string bytes, std::string type) {
        std::lock_guard lock(mutex_);
        files_[name] = {200, std::move(bytes), std::move(type)};
    }

    std::vector<Received> requests() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // The submissions (POST requests) received.
    std::vector<Received> submissions() {
        std::vector<Received> out;
        for (auto& r : requests())
            if (r.method == "POST") out.push_back(r);
        return out;
    }
    // Counts requests of any method by substring: "/requests/r1" also counts its status polls, and
    // those of r10.
    int count(const std::string& pathPart) {
        int n = 0;
        for (auto& r : requests())
            if (r.path.find(pathPart) != std::string::npos) ++n;
        return n;
    }

private:
    // The caller holds the mutex.
    void record(const httplib::Request& req) {
        received_.push_back({req.method, req.path, req.body, req.headers});
    }
    static void reply(httplib::Response& res, const Answer& a) {
        res.status = a.status;
        res.set_content(a.body, a.type);
    }

    std::mutex mutex_;
    std::vector<Received> received_;
    std::deque<Answer> statuses_;
    std::map<std::string, std::deque<Answer>> jobStatuses_;
    Answer result_{200, "{}"};
    std::optional<Answer> submitAnswer_;
    std::map<std::string, Answer> files_;
    int jobs_ = 0;
    // Declared last so that it is destroyed first: its threads are joined before the state the
    // routes use goes away.
    HttpTestServer server_;
};

}  // namespace pelmora::testing
