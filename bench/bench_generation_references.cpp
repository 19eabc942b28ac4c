// Reference pictures and data URLs of the generation centre's cloud route:
// - shrinking a 12 MP photograph-like JPEG to at most 4,000,000 bytes, beside OpenCV decoding it,
//   resizing it to 2048 px by area and encoding it as JPEG at quality 90 (the first size fits);
// - decoding the Base64 payload of a 30 MB data URL, beside OpenSSL's EVP_DecodeBlock.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cloud/GenerationCenter.h"
#include "platform/net/Base64.h"
#include "support/LoopbackBench.h"
#include "support/PhotoJpeg.h"

namespace {

using namespace pelmora;

// The photograph every reference benchmark shrinks, made once.
const std::string& photo() {
    // The static is filled on the first call, and both shrink benchmarks call this before their
    // loops, so making the picture is never timed.
    static const std::string bytes = [] {
        bench::benchApplication();
        return bench::photoJpeg(11);
    }();
    return bytes;
}

void BM_ShrinkReference12MP(benchmark::State& state) {
    const std::string& data = photo();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::optional<std::string> jpeg = GenerationCenter::shrinkReference(data);
        if (!jpeg) state.SkipWithError("no JPEG");
        // SkipWithError marks the run as failed but does not leave the loop body, so the next line
        // still has to handle an empty result and records 0.
        size = jpeg ? jpeg->size() : 0;
    }
    state.counters["bytes"] = double(size);
    state.counters["source"] = double(data.size());
}
BENCHMARK(BM_ShrinkReference12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVShrink12MP(benchmark::State& state) {
    const std::string& data = photo();
    // A one-row matrix header over the string's own bytes, with no copy. The constructor takes a
    // non-const pointer, but imdecode only reads, and the static string outlives the matrix.
    const cv::Mat encoded(1, int(data.size()), CV_8UC1, const_cast<char*>(data.data()));
    std::vector<uchar> out;
    for (auto _ : state) {
        const cv::Mat picture = cv::imdecode(encoded, cv::IMREAD_COLOR);
        // The longer side becomes 2048: a 4000 x 3000 picture gives 2048 / 4000 = 0.512, so 2048 x
        // 1536. The empty Size below makes resize use these factors.
        const double scale = 2048.0 / std::max(picture.cols, picture.rows);
        cv::Mat smaller;
        cv::resize(picture, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
        cv::imencode(".jpg", smaller, out, {cv::IMWRITE_JPEG_QUALITY, 90});
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_OpenCVShrink12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& payload30MB() {
    static const std::string text = [] {
        // The length is a multiple of 3, so the Base64 text is 10,000,000 groups of four
        // characters without padding. The fixed seed gives the same payload in every run.
        std::string bytes(30'000'000, '\0');
        std::mt19937 random(3);
        for (char& c : bytes) c = char(random());
        return encodeBase64(bytes);
    }();
    return text;
}

void BM_DecodeDataURL30MB(benchmark::State& state) {
    const std::string url = "data:image/png;base64," + payload30MB();
    for (auto _ : state) {
        // Finding the comma is timed too, but it stops at index 21, before the payload. The
        // string_view then passes the rest on without copying it.
        const std::size_t comma = url.find(',');
        std::optional<std::string> bytes = decodeBase64(std::string_view(url).substr(comma + 1));
        benchmark::DoNotOptimize(bytes);
    }
    // Counts Base64 characters read, not bytes decoded, as the OpenSSL benchmark does, so the two
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * std::int64_t(payload30MB().size()));
}
BENCHMARK(BM_DecodeDataURL30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSSLDecodeBlock30MB(benchmark::State& state) {
    const std::string& text = payload30MB();
    for (auto _ : state) {
        // Four characters decode to three bytes, so 40,000,000 become 30,000,000. EVP_DecodeBlock
        // writes into the caller's buffer, so it is allocated at full size first, inside the timed
        // loop.
        std::string out(text.size() / 4 * 3, '\0');
        const int n =
            EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_OpenSSLDecodeBlock30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
