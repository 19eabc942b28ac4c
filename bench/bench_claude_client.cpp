// One language model request of an agent-sized body (1 MB of conversation) over loopback:
// `ClaudeClient::send` on the direct path (the body's rewriting and encoding, the transfer
// on the event loop, the completion, the reply's reading) against a bare libcurl POST of the
// same body's pre-encoded bytes, both to the same cpp-httplib server. Run under
// scripts/with-keyring.sh (the client's account reads the keyring when made).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "cloud/ClaudeClient.h"
#include "model/CompactJson.h"
#include "platform/net/Endpoints.h"
#include "support/LoopbackBench.h"

namespace {

using namespace pelmora;
using nlohmann::json;

// BM_ClaudeSend1MB compares the joined text blocks with "Done.", so the text here and that check
// must change together.
const std::string kReply =
    R"({"id":"msg_1","type":"message","role":"assistant","content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})";

// Both request benchmarks share this one server, built on first use and kept until the process
// ends. Its route answers 400 to a body under 1,000,000 bytes, so a cut-off upload cannot pass as
// a fast one.
bench::LoopbackServer& server() {
    static bench::LoopbackServer s([](httplib::Server& routes) {
        routes.Post("/v1/messages", [](const httplib::Request& req, httplib::Response& res) {
            if (req.body.size() < 1'000'000) res.status = 400;
            res.set_content(kReply, "application/json");
        });
    });
    return s;
}

QCoreApplication& app() {
    return bench::benchApplication();
}

// A conversation of tool results and turns, about 1 MB once encoded.
json agentBody() {
    // The loop measures the encoded list before adding each turn, so the list alone passes the
    // server's minimum. A line has 72 bytes, so 223 of them make a text of 16,056; the quotes and
    // newline in each line need escaping, which brings it to 16,725 encoded, and about 60 turns
    // are enough.
    json messages = json::array();
    std::string line =
        "Clip 12 starts at 00:01:04.200, the speaker says \"so here is the trick\"\n";
    for (int turn = 0; messages.dump().size() < 1'000'000; ++turn) {
        std::string text;
        while (text.size() < 16'000) text += line;
        messages.push_back({{"role", turn % 2 ? "assistant" : "user"},
                            {"content", json::array({{{"type", "text"}, {"text", text}}})}});
    }
    return {{"max_tokens", 16000}, {"system", "You edit videos."}, {"messages", messages}};
}

void BM_ClaudeSend1MB(benchmark::State& state) {
    app();
    ::setenv(Endpoints::anthropicVariable, server().url().c_str(), 1);
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/pelmora-bench-XXXXXX";
    ::mkdtemp(folder);
    // Each object is built from earlier ones, so the order of these declarations matters. They are
    // destroyed in reverse, the client first.
    UserDefaults defaults(std::string(folder) + "/defaults.json");
    AppSettings settings(defaults);
    HttpClient http;
    AccountCenter account(settings, defaults, http);
    ClaudeClient client(settings, account, http);
    const json body = agentBody();
    const ClaudeClient::Configuration configuration{"sk-bench", "claude-opus-5"};
    for (auto _ : state) {
        // The callback refers to this iteration's loop and flag, which stay alive because exec()
        // blocks until quit(). This relies on the completion arriving from the running event loop:
        // a quit() made before exec() has no effect, and the wait would not end.
        QEventLoop loop;
        bool ok = false;
        client.send(body, configuration, nullptr, [&](Outcome<json> r) {
            ok = r.ok() && ClaudeClient::joinTextBlocks(r.get()) == "Done.";
            loop.quit();
        });
        loop.exec();
        if (!ok) state.SkipWithError("request failed");
    }
    // Counts the body as built here, without what the client adds to it.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.dump().size()));
    std::filesystem::remove_all(folder);
}
// Wall time is what counts here, since much of a request is spent waiting on the server's thread,
// which this thread's CPU time would leave out.
BENCHMARK(BM_ClaudeSend1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The encoding alone: our writer against the library's own `dump()`.
void BM_EncodeAgentBody_Ours(benchmark::State& state) {
    const json body = agentBody();
    for (auto _ : state) benchmark::DoNotOptimize(compactJson(body));
}
BENCHMARK(BM_EncodeAgentBody_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeAgentBody_Dump(benchmark::State& state) {
    const json body = agentBody();
    for (auto _ : state) benchmark::DoNotOptimize(body.dump());
}
BENCHMARK(BM_EncodeAgentBody_Dump)->Unit(benchmark::kMillisecond)->UseRealTime();

// The length count that comes before a streamed body's first byte, with the body in the
// core's own caches, and (as in a request, where sending it pushes it out) beyond them.
void BM_MeasureAgentBody(benchmark::State& state) {
    const json body = agentBody();
    const json model = "claude-opus-5";
    // The member holds a pointer, so the model is a named value that outlives every text built
    // from it.
    const JsonMember members[] = {{"model", &model}};
    const bool fromSharedCache = state.range(0) != 0;
    std::vector<char> other(fromSharedCache ? 8 << 20 : 0);
    for (auto _ : state) {
        if (fromSharedCache) {
            state.PauseTiming();
            // One write in every 64 bytes touches each usual cache line of the 8 MiB, 131,072
            // writes in all, and so displaces the body. The clock is paused meanwhile, and
            // ClobberMemory keeps the compiler from dropping writes that nothing reads.
            for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(i);
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        CompactJsonText text(body, members);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_MeasureAgentBody)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// libcurl may deliver one reply in several pieces, so each is appended. Returning any count other
// than the bytes received would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_BareCurlPost1MB(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    json prepared = agentBody();
    // These members are added and encoded before the timed loop, leaving only the transfer and the
    // reply's parsing to be measured.
    prepared["model"] = "claude-opus-5";
    prepared["fallbacks"] = "default";
    const std::string bytes = prepared.dump();
    const std::string url = server().url() + "/v1/messages";
    curl_slist* headers = nullptr;
    // The empty "Expect:" removes the header libcurl may add to a large POST, and with it the wait
    // for a 100 Continue reply.
    for (const char* h :
         {"Content-Type: application/json", "x-api-key: sk-bench", "anthropic-version: 2023-06-01",
          "anthropic-beta: server-side-fallback-2026-07-01", "Expect:"})
        headers = curl_slist_append(headers, h);
    std::string answer;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy these bytes, so the string must outlive every transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 600'000L);
    for (auto _ : state) {
        // The callback only appends, so the previous reply has to go first. The handle is kept
        // across iterations, which lets libcurl reuse its connection.
        answer.clear();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("request failed");
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // With exceptions off, malformed JSON gives a discarded value, which is not an object and
        // so counts as refused below.
        auto parsed = json::parse(answer, nullptr, false);
        if (status != 200 || !parsed.is_object()) state.SkipWithError("refused");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_BareCurlPost1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
