// 200 sequential cloud requests over loopback through the whole frame (headers, the transfer
// on the event loop, the completion, the JSON answer), against a bare libcurl handle that reuses
// its connection, both to the same cpp-httplib server. Run under scripts/with-keyring.sh (the
// frame's session is signed in once through the keyring).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "cloud/AccountCenter.h"
#include "model/Json.h"
#include "platform/net/Base64.h"
#include "state/Keychain.h"
#include "support/LoopbackBench.h"

namespace {

using namespace pelmora;

// One iteration covers this many requests, so a reported 40 ms would mean 0.2 ms per request.
constexpr int kRequests = 200;
const std::string kAnswer = R"({"wallet":{"totalCredits":1234,"currency":"credits"}})";

// The server is built on the first call and kept until exit, so both benchmarks talk to the same
// instance and port whichever of them runs first.
bench::LoopbackServer& server() {
    static bench::LoopbackServer s([](httplib::Server& routes) {
        routes.Get("/api/v1/video/wallet", [](const httplib::Request& req, httplib::Response& res) {
            // The token must match the accessToken of the session built below and the header that
            // the bare curl handle sends.
            if (req.get_header_value("Authorization") != "Bearer tok") res.status = 401;
            res.set_content(kAnswer, "application/json");
        });
    });
    return s;
}

QCoreApplication& app() {
    return bench::benchApplication();
}

void BM_CloudFrame200Requests(benchmark::State& state) {
    app();
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/pelmora-bench-XXXXXX";
    ::mkdtemp(folder);
    UserDefaults defaults(std::string(folder) + "/defaults.json");
    AppSettings settings(defaults);
    // The address is set before the account exists, so the sign-in below already uses the loopback
    // server.
    settings.setCloudURL(server().url());
    HttpClient http;
    AccountCenter account(settings, defaults, http);
    {
        std::string session = encodeBase64(R"({"accessToken":"tok","refreshToken":"r"})");
        QEventLoop loop;
        // quit() only ends a loop that is already running, so the completion has to arrive from
        // within exec(); the same holds for each request below.
        account.signIn(session, nullptr, [&](bool) { loop.quit(); });
        loop.exec();
    }
    // An error set before the loop makes it run zero times, so control still reaches the sign-out
    // and the folder's removal.
    if (!account.isSignedIn()) state.SkipWithError("not signed in");
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            QEventLoop loop;
            bool ok = false;
            account.request("api/v1/video/wallet", "GET", std::nullopt, std::nullopt, nullptr,
                            [&](Outcome<nlohmann::json> r) {
                                ok = r.ok();
                                loop.quit();
                            });
            loop.exec();
            if (!ok) state.SkipWithError("request failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    account.signOut();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CloudFrame200Requests)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl may deliver one body in several pieces, so they are appended. Returning anything but the
// full byte count would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_BareCurl200Requests(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The open connection belongs to this handle, so keeping one handle for the whole run is what
    // lets later requests skip the connect.
    CURL* easy = curl_easy_init();
    const std::string url = server().url() + "/api/v1/video/wallet";
    curl_slist* headers = nullptr;
    // A name with nothing after its colon, as in "Expect:", tells libcurl to leave that header
    // out.
    for (const char* h : {"Authorization: Bearer tok", "X-Video-Source-App: pelmora",
                          "User-Agent: Pelmora-Mac/3", "Expect:"})
        headers = curl_slist_append(headers, h);
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 60'000L);
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            // Without this, answers would pile up in one string and the parse would see several
            // documents.
            body.clear();
            if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
            auto parsed = nlohmann::json::parse(body, nullptr, false);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    // libcurl keeps only a pointer to the list, so it is freed after the last transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurl200Requests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
