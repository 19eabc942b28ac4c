// The factory in Release:
//   (a) FactoryVideo: one factory video (a 4 s hook cut from a 1080 x 1920 camera-like movie
//       with sound, the hook text over it, 1080 x 1920 H.264 with AAC) made from its recipe and
//       exported as the render run does, beside the ffmpeg command line making the same cut
//       (same start and length, scaled to 1080 x 1920, libx264 at the same preset "fast",
//       AAC). Counters: seconds per video of each and ours over ffmpeg's (goal: at most 1.5).
//   (b) Upload: a 1 GiB movie sent with YouTube's resumable protocol to a loopback server that
//       reads and drops the body, beside `curl --upload-file` of the same file to the same
//       server. Counters: seconds of each, ours over curl's (goal: at most 1.5), and how much
//       the resident memory grew during ours in MiB (goal: under 64).
// Sources are made on first use in a folder of their own and kept for later runs.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "factory/FactoryBatch.h"
#include "factory/YouTubeUploader.h"
#include "platform/core/DataFolder.h"
#include "platform/net/Endpoints.h"
#include "storage/AssetFiles.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

std::filesystem::path benchFolder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelmora-bench-factory";
    std::filesystem::create_directories(folder);
    return folder;
}

void runCommand(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Hook {
    Asset asset;
    std::filesystem::path path;
};

const Hook& hook() {
    static const Hook made = [] {
        ::setenv("PELMORA_HOME", (benchFolder() / "home").c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        Hook h;
        h.path = media / "hook.mp4";
        if (!std::filesystem::exists(h.path))
            runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1080x1920:rate=30:duration=10 "
                       "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 "
                       "-preset veryfast -crf 20 -pix_fmt yuv420p -c:a aac '" + h.path.string() + "'");
        h.asset = Asset::make(AssetKind::video, "hook", "hook.mp4");
        h.asset.pixelWidth = 1080;
        h.asset.pixelHeight = 1920;
        h.asset.duration = 10;
        h.asset.hasAudio = true;
        AssetFiles::shared().replace({h.asset});
        return h;
    }();
    return made;
}

void FactoryVideo(benchmark::State& state) {
    const Hook& source = hook();
    FactoryBatch batch = FactoryBatch::makeNew();
    batch.hookStart = 2;
    batch.hookDuration = 4;
    const std::filesystem::path ours = benchFolder() / "ours.mp4";
    const std::filesystem::path theirs = benchFolder() / "ffmpeg.mp4";
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        oursTotal += secondsOf([&] {
            const Project project = FactoryBatch::makeProject(batch, source.asset, std::nullopt,
                                                              std::nullopt, 0);
            ExportSettings settings;
            MontagePlayer::exportMovie(project, settings, ours, {});
        });
        theirsTotal += secondsOf([&] {
            runCommand("ffmpeg -nostdin -v error -y -ss 2 -t 4 -i '" + source.path.string() +
                       "' -vf scale=1080:1920 -c:v libx264 -preset fast -crf 18 -pix_fmt yuv420p "
                       "-c:a aac -b:a 192k '" + theirs.string() + "'");
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["ffmpeg_s"] = theirsTotal / n;
    state.counters["ours_over_ffmpeg"] = oursTotal / theirsTotal;
}
BENCHMARK(FactoryVideo)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// A server that answers the resumable start with a session address and reads and drops every
// PUT body: enough of YouTube for the sender's speed and memory.
class DrainServer {
public:
    DrainServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    ~DrainServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        std::vector<char> buffer(1 << 20);
        while (!stop_) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::string head;
            std::size_t length = 0;
            bool expectContinue = false;
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer.data(), 1, 0);
                if (n <= 0) break;
                head.push_back(buffer[0]);
            }
            for (std::string name : {"Content-Length: ", "content-length: "})
                if (auto at = head.find(name); at != std::string::npos)
                    length = std::stoull(head.substr(at + name.size()));
            expectContinue = head.find("100-continue") != std::string::npos;
            if (expectContinue) {
                const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
                ::send(client, go.data(), go.size(), MSG_NOSIGNAL);
            }
            std::size_t read = 0;
            while (read < length) {
                const ssize_t n = ::recv(client, buffer.data(), std::min(buffer.size(), length - read), 0);
                if (n <= 0) break;
                read += static_cast<std::size_t>(n);
            }
            std::string answer;
            if (head.starts_with("POST")) {
                answer = "HTTP/1.1 200 OK\r\nLocation: " + url() +
                         "/session/1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                const std::string body = "{\"id\":\"bench\"}";
                answer = "HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
            }
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return 0;
}

void Upload(benchmark::State& state) {
    const std::filesystem::path movie = benchFolder() / "gigabyte.mp4";
    if (!std::filesystem::exists(movie) || std::filesystem::file_size(movie) != (1ull << 30))
        runCommand("head -c 1073741824 /dev/urandom > '" + movie.string() + "'");
    DrainServer server;
    ::setenv(Endpoints::youtubeUploadVariable, server.url().c_str(), 1);
    int argc = 1;
    char name[] = "bench_factory";
    char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
    double oursTotal = 0, curlTotal = 0, growth = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        long peak = before;
        oursTotal += secondsOf([&] {
            bool done = false;
            startTask<std::string>(YouTubeUploader::upload(movie, {"t", "d", {}, std::nullopt, false}, "token"),
                      [&](TaskResult<std::string> r) {
                          if (r.failed()) std::fprintf(stderr, "upload failed\n");
                          done = true;
                      });
            while (!done) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                peak = std::max(peak, residentKiB());
            }
        });
        growth = std::max(growth, (peak - before) / 1024.0);
        curlTotal += secondsOf([&] {
            runCommand("curl -s -o /dev/null --upload-file '" + movie.string() + "' " +
                       server.url() + "/session/1");
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursTotal / n;
    state.counters["curl_s"] = curlTotal / n;
    state.counters["ours_over_curl"] = oursTotal / curlTotal;
    state.counters["memory_growth_MiB"] = growth;
}
BENCHMARK(Upload)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace pelmora
