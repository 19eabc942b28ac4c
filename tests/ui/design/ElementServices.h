/*
 * The constructor registers all routes and starts the server, whose threads then run the handlers
 * while the test thread changes what they answer. The three searches all pass through one helper
 * that logs the request, waits out any delay or hold, and hands back the query from which the
 * handler builds numbered JSON hits. Icon drawings and served files are logged too but are not
 * held. One mutex guards the log, holds, delays and files, and one condition variable wakes the
 * sleeping handlers; hit counts are atomics outside that lock.
 */
#pragma once
// One stand-in on 127.0.0.1 for the three services the elements panel searches: the icon
// search ("/search", answering icons named after the query in the sets asked for, and drawing
// each as SVG at "/<set>/<name>.svg"), the image search ("/v1/images/") and the community
// library ("/api/v1/studio/elements"), plus files the test serves ("/files/<name>"). It counts
// every request by path, keeps each query, and can hold the answers to one query until
// released, or delay answers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HttpTestServer.h"

namespace pelmora::testing {

class ElementServices {
public:
    struct File {
        int status = 200;
        std::string body;
        std::string type = "image/png";
        std::chrono::milliseconds delay{0};
    };
    struct Received {
        std::string path;
        std::string target;  // as sent
        std::map<std::string, std::string> params;  // decoded
    };

    ElementServices() {
        auto& s = server_.server();
        // A held or delayed answer blocks its worker thread for the whole wait. One submission
        // sends four searches, so holding one query while a second one runs already needs eight
        // threads, before the tiles' pictures ask for theirs.
        s.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // Before the icon pictures' route, which would take "/files/<name>.svg" too.
        s.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Logged before the lookup, so a request that ends in 404 is counted as well.
            record(req);
            File file;
            {
                std::lock_guard lock(mutex_);
                const auto found = files_.find(req.matches[1].str());
                if (found == files_.end()) {
                    res.status = 404;
                    res.set_content("<html>Not found</html>", "text/html");
                    return;
                }
                // Copied out under the lock, so the delay below can run without it and a later
                // serve() of the same name cannot change this answer.
                file = found->second;
            }
            if (file.delay.count() > 0) {
                std::unique_lock lock(mutex_);
                // The predicate looks only at stopping_, so release() wakes this wait but does not
                // shorten it; only the destructor does.
                released_.wait_for(lock, file.delay, [this] { return stopping_; });
            }
            res.status = file.status;
            res.set_content(file.body, file.type);
        });
        s.Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string query = take(req);
            const std::string prefixes = req.get_param_value("prefixes");
            // Both icon searches use this path and differ in their sets. The plain icon list
            // contains "fluent" but not "fluent-emoji", so the longer name tells them apart.
            const bool illustrations = prefixes.find("fluent-emoji") != std::string::npos;
            nlohmann::json icons = nlohmann::json::array();
            // The hits and the licence entry must use the same set name. "light bulb" with a count
            // of 2 gives "mdi:light-bulb-1" and "mdi:light-bulb-2", with the licence under "mdi".
            const std::string set = illustrations ? "noto" : "mdi";
            for (int i = 1; i <= (illustrations ? illustrationCount.load() : iconCount.load()); ++i)
                icons.push_back(set + ":" + slug(query) + "-" + std::to_string(i));
            res.set_content(nlohmann::json{{"icons", icons},
                                           {"collections", {{set, {{"license", {{"title", "Open"}}}}}}}}
                                .dump(),
                            "application/json");
        });
        s.Get(R"(/([a-z-]+)/([^/]+)\.svg)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            // Requests with color=#ffffff get a white circle and the others an orange one, which
            // lets a test tell icons from illustrations in a screenshot.
            const bool white = req.get_param_value("color") == "#ffffff";
            res.set_content(svgIcon(white ? "#ffffff" : "#ff8800"), "image/svg+xml");
        });
        s.Get("/v1/images/", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string query = take(req);
            nlohmann::json results = nlohmann::json::array();
            // The hits share one picture address, which answers 404 until the test serves
            // "photo.png".
            for (int i = 1; i <= photoCount; ++i)
                results.push_back({{"id", slug(query) + "-" + std::to_string(i)},
                                   {"url", url() + "/files/photo.png"},
                                   {"title", query + " photo " + std::to_string(i)},
                                   {"creator", "Ann"},
                                   {"license", "by"},
                                   {"license_version", "4.0"},
                                   {"foreign_landing_url", "https://example.org/p"},
                                   {"width", 64},
                                   {"height", 32}});
            res.set_content(nlohmann::json{{"results", results}}.dump(), "application/json");
        });
        s.Get("/api/v1/studio/elements", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string query = take(req);
            nlohmann::json elements = nlohmann::json::array();
            // The address has no extension, so the kind of picture can only be learned from what
            // is served as "community".
            for (int i = 1; i <= communityCount; ++i)
                elements.push_back({{"id", slug(query) + "-" + std::to_string(i)},
                                    {"url", url() + "/files/community"},
                                    {"prompt", query + " sticker"},
                                    {"author", "Bo"}});
            res.set_content(nlohmann::json{{"elements", elements}}.dump(), "application/json");
        });
        server_.start();
    }
    ~ElementServices() {
        {
            // Waiters are woken before the server is stopped; otherwise a sleeping handler would
            // keep its thread for the rest of its delay or of the 20 seconds.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            held_.clear();
        }
        released_.notify_all();
        server_.stop();
    }

    std::string url() const { return server_.url(); }

    // Answers to searches of `query` wait until `release` (or 20 s).
    void hold(const std::string& query) {
        std::lock_guard lock(mutex_);
        held_.insert({query, true});
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            // Frees all held queries at once, not just the latest.
            held_.clear();
        }
        released_.notify_all();
    }
    // Every search answer waits this long first (a different time per service path).
    void delay(const std::string& path, std::chrono::milliseconds wait) {
        std::lock_guard lock(mutex_);
        delays_[path] = wait;
    }
    void serve(const std::string& name, File file) {
        std::lock_guard lock(mutex_);
        files_[name] = std::move(file);
    }

    std::vector<Received> received() {
        // Returns a copy, since server threads may append while the caller reads.
        std::lock_guard lock(mutex_);
        return received_;
    }
    int count(const std::string& path) {
        int n = 0;
        // Locks through received(), so it must not be called with mutex_ held: the mutex is not
        // recursive.
        for (const Received& r : received())
            if (r.path == path) ++n;
        return n;
    }
    int searches() { return count("/search") + count("/v1/images/") + count("/api/v1/studio/elements"); }

    static std::string svgIcon(const std::string& colour) {
        // The circle covers about 55 % of the picture (radius 10 in a 24 by 24 box), or some 8900
        // pixels at 128 by 128.
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 24 24">)"
               R"(<circle cx="12" cy="12" r="10" fill=")" + colour + R"("/></svg>)";
    }

    // How many hits each search answers (read by the server's threads).
    std::atomic<int> illustrationCount{2};
    std::atomic<int> iconCount{2};
    std::atomic<int> photoCount{2};
    std::atomic<int> communityCount{1};

private:
    static std::string slug(const std::string& text) {
        std::string out;
        for (char c : text) out.push_back(c == ' ' ? '-' : c);
        return out;
    }
    void record(const httplib::Request& req) {
        Received r{req.path, req.target, {}};
        // A parameter sent twice keeps its last value.
        for (const auto& [key, value] : req.params) r.params[key] = value;
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(r));
    }
    // Records the search and waits while its query is held; answers its query.
    std::string take(const httplib::Request& req) {
        // Logged before any waiting, so a test can see through the counts that a held request has
        // arrived.
        record(req);
        const std::string query =
            req.has_param("query") ? req.get_param_value("query") : req.get_param_value("q");
        // The path's delay runs first, then the hold. After 20 seconds the answer goes out anyway,
        // so a test that ends early without release() does not block for good.
        std::unique_lock lock(mutex_);
        const auto wait = delays_.find(req.path);
        if (wait != delays_.end())
            released_.wait_for(lock, wait->second, [this] { return stopping_; });
        released_.wait_for(lock, std::chrono::seconds(20),
                           [&] { return stopping_ || !held_.count(query); });
        return query;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, bool> held_;
    std::map<std::string, std::chrono::milliseconds> delays_;
    std::map<std::string, File> files_;
    std::vector<Received> received_;
    bool stopping_ = false;
    // Declared last and so destroyed first, while the mutex and maps its handlers use still exist.
    HttpTestServer server_;
};

}  // namespace pelmora::testing
