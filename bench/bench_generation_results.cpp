// A 60 MB clip result of a generation job fetched over loopback and saved into the media
// library (the transfer on the event loop writing into the library file as it comes, the size
// cap, the check of the answer, the fsync, the rename and the probe), against a bare libcurl download of the same file into memory from the
// same cpp-httplib server; the download alone beside it too. Each reports the peak resident memory of its runs ("peakMB").

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QEventLoop>

#include "cloud/GenerationCenter.h"
#include "cloud/ResultDownload.h"
#include "support/LoopbackBench.h"

namespace {

using namespace pelmora;

constexpr std::size_t kClipBytes = 60 * 1024 * 1024;

const std::string& clip() {
    static const std::string bytes = [] {
        std::string b(kClipBytes, '\0');
        std::mt19937 random(5);
        for (std::size_t i = 0; i < b.size(); i += 4) {
            const std::uint32_t r = random();
            b.replace(i, 4, reinterpret_cast<const char*>(&r), 4);
        }
        return b;
    }();
    return bytes;
}

bench::LoopbackServer& server() {
    static bench::LoopbackServer s([](httplib::Server& routes) {
        routes.Get("/files/clip.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(clip(), "video/mp4");
        });
    });
    return s;
}

// The peak resident memory since the last reset, in megabytes; resets it for the next runs.
double takePeakMB() {
    double kb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) kb = std::atof(line.c_str() + 6);
    std::ofstream("/proc/self/clear_refs") << "5";
    return kb / 1024;
}

// The job's steps: the download alone, or the download and the save.
void fetchClip(benchmark::State& state, bool save) {
    bench::benchApplication();
    clip();
    const std::string url = server().url() + "/files/clip.mp4";
    char folder[] = "/tmp/pelmora-bench-XXXXXX";
    ::mkdtemp(folder);
    ::setenv("PELMORA_HOME", folder, 1);
    UserDefaults defaults(std::string(folder) + "/defaults.json");
    AppSettings settings(defaults);
    HttpClient http;
    AccountCenter account(settings, defaults, http);
    MediaLibrary library;
    TimerScheduler scheduler;
    GenerationCenter center(library, settings, account, http, scheduler);
    takePeakMB();
    for (auto _ : state) {
        QEventLoop loop;
        if (save) {
            // Written into the library while it downloads, then flushed, renamed and probed.
            std::optional<TaskResult<Asset>> saved;
            startTask<Asset>(downloadResultIntoLibrary(&library, &http, url, "Clip", "mp4",
                                                       AssetKind::video,
                                                       AssetOrigin::generated("Kling 3", "clip"), {}),
                             [&](TaskResult<Asset> r) {
                                 saved = std::move(r);
                                 loop.quit();
                             });
            if (!saved) loop.exec();
            if (saved->failed()) {
                state.SkipWithError("not saved");
                break;
            }
            state.PauseTiming();
            std::filesystem::remove(*MediaLibrary::makeAssetURL(std::get<1>(saved->outcome)));
            state.ResumeTiming();
            continue;
        }
        std::optional<TaskResult<std::string>> fetched;
        startTask<std::string>(center.fetchResult(url), [&](TaskResult<std::string> r) {
            fetched = std::move(r);
            loop.quit();
        });
        if (!fetched) loop.exec();
        if (fetched->failed()) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.counters["peakMB"] = takePeakMB();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kClipBytes));
    std::filesystem::remove_all(folder);
}
void BM_FetchAndSaveClip60MB(benchmark::State& state) {
    fetchClip(state, true);
}
BENCHMARK(BM_FetchAndSaveClip60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchClip60MB(benchmark::State& state) {
    fetchClip(state, false);
}
BENCHMARK(BM_FetchClip60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_BareCurlDownload60MB(benchmark::State& state) {
    clip();
    const std::string url = server().url() + "/files/clip.mp4";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    takePeakMB();
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 600'000L);
        if (curl_easy_perform(easy) != CURLE_OK || body.size() != kClipBytes)
            state.SkipWithError("download failed");
        curl_easy_cleanup(easy);
        benchmark::DoNotOptimize(body);
    }
    state.counters["peakMB"] = takePeakMB();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kClipBytes));
}
BENCHMARK(BM_BareCurlDownload60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
