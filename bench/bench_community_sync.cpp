// The community library's sync of 20 photographs of 12 MP (4000 x 3000 JPEG) to a loopback
// cloud stand-in: each picture decoded, reduced to 768 and 256 px, encoded as PNG, written as
// Base64 into its JSON body and posted; beside OpenCV decoding the same files, resizing them by
// area (INTER_AREA) to 768 and 256 px and encoding both as PNG. Run under
// scripts/with-keyring.sh (the account signs in once through the keyring).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cloud/AccountCenter.h"
#include "cloud/CommunityLibrary.h"
#include "platform/net/Base64.h"
#include "state/MediaLibrary.h"
#include "support/CpuSeconds.h"
#include "support/LoopbackBench.h"
#include "support/PhotoJpeg.h"
#include "support/SideBySide.h"
#include "support/WorkFolder.h"

namespace {

using namespace pelmora;

// The benchmark drives one Setup that is built on first use and shared by its iterations. Inside
// an iteration it hands the same assets to the community library and runs the Qt event loop until
// syncing stops, then gives the stored files to OpenCV and times that separately. Only the first
// time becomes the iteration time; both sides' wall and CPU times are summed in one SideBySide.
// Construction order matters: the data folder variable comes first, the server must exist before
// its address goes into the settings, and sign-in must finish before anything is enqueued.
constexpr int kPictures = 20;

bench::WorkFolder& work() {
    static bench::WorkFolder folder("pelmora-community-bench");
    return folder;
}

// Later services are built from references to earlier ones, so the objects must stay alive
// together. `assets` and `files` run in parallel: index i in both is the same picture.
// `bytesPosted` is atomic because the HTTP server's handler adds to it while the benchmark thread
// resets and reads it.
struct Setup {
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AccountCenter> account;
    std::unique_ptr<MediaLibrary> library;
    std::unique_ptr<CommunityLibrary> community;
    std::unique_ptr<bench::LoopbackServer> server;
    std::vector<Asset> assets;
    std::vector<std::filesystem::path> files;
    std::atomic<std::size_t> bytesPosted{0};
};

Setup& setup() {
    // Made once and never released: the server's handlers refer to it.
    static Setup* const s = [] {
        auto* made = new Setup;
        ::setenv("PELMORA_HOME", (work().path / "home").c_str(), 1);
        bench::benchApplication();
        made->server = std::make_unique<bench::LoopbackServer>([made](httplib::Server& routes) {
            routes.Get("/api/v1/video/wallet", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"wallet":{"totalCredits":10}})", "application/json");
            });
            routes.Post("/api/v1/studio/elements",
                        [made](const httplib::Request& req, httplib::Response& res) {
                            // Counts the request body as received, so Base64 growth and the JSON
                            // around it are included, but not the HTTP headers.
                            made->bytesPosted += req.body.size();
                            res.status = 201;
                            res.set_content(R"({"element":{"id":"e"}})", "application/json");
                        });
        });
        made->defaults = std::make_unique<UserDefaults>(work().path / "defaults.json");
        made->settings = std::make_unique<AppSettings>(*made->defaults);
        // The address can only be read from a server that exists, and it must be in the settings
        // before the account signs in.
        made->settings->setCloudURL(made->server->url());
        made->http = std::make_unique<HttpClient>();
        made->account =
            std::make_unique<AccountCenter>(*made->settings, *made->defaults, *made->http);
        made->library = std::make_unique<MediaLibrary>();
        made->community = std::make_unique<CommunityLibrary>(*made->library, *made->account);
        {
            // Sign-in answers through a callback, so a local event loop holds the setup here until
            // it arrives. The result is ignored at this point; the benchmark checks isSignedIn()
            // itself.
            QEventLoop loop;
            made->account->signIn(encodeBase64(R"({"accessToken":"tok","refreshToken":"r"})"),
                                  nullptr, [&](bool) { loop.quit(); });
            loop.exec();
        }
        // One JPEG is encoded and its bytes are added twenty times under different titles, so each
        // picture costs the same to decode.
        const std::string jpeg = bench::photoJpeg(7);
        for (int i = 0; i < kPictures; ++i) {
            std::optional<Asset> asset =
                made->library->addData(jpeg, AssetKind::image, "Photo " + std::to_string(i + 1),
                                       "jpg", AssetOrigin::imported(), {"photo"});
            // With a picture missing the two sides would no longer do equal work, so the program
            // stops.
            if (!asset) std::abort();
            // The path has to be taken before the next line moves the asset away.
            made->files.push_back(*MediaLibrary::makeAssetURL(*asset));
            made->assets.push_back(std::move(*asset));
        }
        return made;
    }();
    return *s;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// OpenCV's side: decode, area resize to each size, PNG.
std::size_t openCVPictures(const std::vector<std::filesystem::path>& files) {
    std::size_t bytes = 0;
    std::vector<uchar> png;
    for (const auto& file : files) {
        const cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
        for (const int side : {CommunityLibrary::pictureSize, CommunityLibrary::thumbnailSize}) {
            // Scaling by the longer side keeps the proportions: 4000 x 3000 at 768 gives 0.192 and
            // 768 x 576, at 256 it gives 0.064 and 256 x 192. The empty cv::Size makes resize work
            // out the dimensions from these factors.
            const double scale = double(side) / std::max(picture.cols, picture.rows);
            cv::Mat smaller;
            cv::resize(picture, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
            cv::imencode(".png", smaller, png);
            bytes += png.size();
        }
    }
    return bytes;
}

void BM_CommunitySync20Photos12MPVsOpenCV(benchmark::State& state) {
    Setup& s = setup();
    if (!s.account->isSignedIn()) {
        state.SkipWithError("not signed in (run under scripts/with-keyring.sh)");
        return;
    }
    bench::SideBySide totals;
    std::size_t peerBytes = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter reported at the end is the volume of the last
        // sync, not the sum of them.
        s.bytesPosted = 0;
        double cpu = bench::processCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        // Waiting for events blocks the thread instead of spinning, which keeps idle waiting out
        // of the CPU figure.
        s.community->enqueue(s.assets);
        while (s.community->isSyncing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ours = secondsSince(start);
        totals.oursCpu += bench::processCpuSeconds() - cpu;
        // Syncing can also stop with entries still queued; such a run did less work than the peer
        // and is reported as an error.
        if (!s.community->queued().empty()) state.SkipWithError("uploads failed");

        cpu = bench::processCpuSeconds();
        start = std::chrono::steady_clock::now();
        peerBytes = openCVPictures(s.files);
        const double peer = secondsSince(start);
        totals.peerCpu += bench::processCpuSeconds() - cpu;
        totals.ours += ours;
        totals.peer += peer;
        state.SetIterationTime(ours);
    }
    totals.report(state);
    state.counters["posted_MB"] = double(s.bytesPosted) / 1e6;
    state.counters["peer_png_MB"] = double(peerBytes) / 1e6;
}
// Manual time is needed because the loop body also contains the OpenCV side, which must not count
// as ours.
BENCHMARK(BM_CommunitySync20Photos12MPVsOpenCV)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
