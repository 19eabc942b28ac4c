// Subject mattes and cut-outs: a cached matte as a behind-subject preview frame asks for it,
// a cache miss (one analysis), "Remove BG" of a 4000 x 3000 photo, and the cut-out of real
// 1080 x 1350 photos (a portrait, a cup), each beside its peer: the frame's own render without
// a matte, and OpenCV's GrabCut alone over the centre prior's rectangle at the cut's own size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <QGuiApplication>
#include <QImage>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/ImageFiles.h"
#include "render/BitmapRender.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"

namespace pelmora {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_subject_matte";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance()
                                      ? nullptr
                                      : new QGuiApplication(argc, argv);
    (void)app;
}

// A textured disc on a gradient, as a photo of a subject would show it.
QImage discPicture(int width, int height, unsigned seed) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> hue(0, 359);
    const double cx = width * 0.5, cy = height * 0.55, r = std::min(width, height) * 0.3;
    const int cell = std::max(4, width / 60);
    std::vector<QRgb> cells(std::size_t((width / cell + 1) * (height / cell + 1)));
    for (QRgb& c : cells) c = QColor::fromHsv(hue(random), 230, 240).rgb();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) {
                row[x] = cells[std::size_t((y / cell) * (width / cell + 1) + x / cell)];
            } else {
                const int v = 40 + (150 * x) / std::max(width - 1, 1);
                row[x] = qRgb(v / 2, v / 2 + 20, v);
            }
        }
    }
    return picture;
}

// The matte of a 720 x 1280 preview frame found in the cache, drawn as the frame's size.
void BM_CachedMatte720x1280(benchmark::State& state) {
    ensureApplication();
    cv::setNumThreads(2);
    const Image frame = Image::fromBitmap(discPicture(720, 1280, 1));
    const ImageRect rect = frame.extent();
    SubjectMatte::makeCachedMatte(frame, rect);  // the miss, before timing
    for (auto _ : state) {
        const std::optional<Image> matte = SubjectMatte::makeCachedMatte(frame, rect);
        benchmark::DoNotOptimize(matte);
    }
}
BENCHMARK(BM_CachedMatte720x1280)->Unit(benchmark::kMillisecond);

// Peer: the same frame rendered to the analysis buffer without any matte work.
void BM_FrameRenderOnly720x1280(benchmark::State& state) {
    ensureApplication();
    cv::setNumThreads(2);
    const Image frame = Image::fromBitmap(discPicture(720, 1280, 1));
    for (auto _ : state) {
        std::optional<QImage> bitmap = renderCGImage(
            frame.transformed(Affine::scale(576.0 / 720, 1024.0 / 1280)),
            ImageRect::make(0, 0, 576, 1024));
        benchmark::DoNotOptimize(bitmap);
    }
}
BENCHMARK(BM_FrameRenderOnly720x1280)->Unit(benchmark::kMillisecond);

// A miss: every frame differs, so every call analyses.
void BM_MatteMiss720x1280(benchmark::State& state) {
    ensureApplication();
    cv::setNumThreads(2);
    QImage picture = discPicture(720, 1280, 2);
    int step = 0;
    for (auto _ : state) {
        picture.setPixel(2 * (step % 300), 0, qRgb(step % 256, 0, 0));
        ++step;
        const Image frame = Image::fromBitmap(picture);
        const std::optional<Image> matte = SubjectMatte::makeCachedMatte(frame, frame.extent());
        benchmark::DoNotOptimize(matte);
    }
}
BENCHMARK(BM_MatteMiss720x1280)->Unit(benchmark::kMillisecond)->Iterations(10);

// "Remove BG": the mask PNG of a 4000 x 3000 photo read at most 4096 pixels long.
void BM_RemoveBackground4000x3000(benchmark::State& state) {
    ensureApplication();
    cv::setNumThreads(2);
    const QImage photo = discPicture(4000, 3000, 3);
    for (auto _ : state) {
        const std::optional<std::string> png = makeSubjectMaskPNG(photo, false);
        if (!png) state.SkipWithError("no subject");
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_RemoveBackground4000x3000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peer: OpenCV's GrabCut with its own rectangle over the photo reduced to 1024 pixels.
void BM_GrabCutPeer1024(benchmark::State& state) {
    cv::setNumThreads(2);
    const QImage photo = fitWithin(discPicture(4000, 3000, 3), 1024)
                             .convertToFormat(QImage::Format_RGB888);
    const cv::Mat rgb(photo.height(), photo.width(), CV_8UC3,
                      const_cast<uchar*>(photo.constBits()), std::size_t(photo.bytesPerLine()));
    const cv::Rect box(rgb.cols / 6, rgb.rows / 6, rgb.cols * 2 / 3, rgb.rows * 2 / 3);
    for (auto _ : state) {
        cv::Mat mask, background, foreground;
        cv::grabCut(rgb, mask, box, background, foreground, 3, cv::GC_INIT_WITH_RECT);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_GrabCutPeer1024)->Unit(benchmark::kMillisecond)->Iterations(3);

// A sample photo Debian ships (python3-skimage, python-matplotlib-data) at 1080 x 1350.
QImage photo1080x1350(const char* file) {
    QImage read(QString::fromUtf8(file));
    if (read.isNull()) return {};
    return read.scaled(1080, 1350, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

constexpr const char* kPortraitPhoto = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";
constexpr const char* kCupPhoto = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";

void cutOutPhoto(benchmark::State& state, const char* file) {
    ensureApplication();
    cv::setNumThreads(2);
    const QImage photo = photo1080x1350(file);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    for (auto _ : state) {
        const std::optional<QImage> cut = cutOutSubject(photo);
        if (!cut) state.SkipWithError("no subject");
        benchmark::DoNotOptimize(cut);
    }
}

// "Remove BG" of a portrait: faces, the person's seeds, GrabCut, the picture-sized mask.
void BM_CutOutPortrait1080x1350(benchmark::State& state) {
    cutOutPhoto(state, kPortraitPhoto);
}
BENCHMARK(BM_CutOutPortrait1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same for an object on a table: no face, the centre prior and saliency.
void BM_CutOutCup1080x1350(benchmark::State& state) {
    cutOutPhoto(state, kCupPhoto);
}
BENCHMARK(BM_CutOutCup1080x1350)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peer: OpenCV's GrabCut alone, three rounds over the centre prior's rectangle (4 % inside the
// frame) of the cup photo at the cut's own size, 256 pixels long.
void BM_GrabCutPriorPeer256(benchmark::State& state) {
    cv::setNumThreads(2);
    const QImage photo = photo1080x1350(kCupPhoto);
    if (photo.isNull()) {
        state.SkipWithError("the sample photo is not installed");
        return;
    }
    const QImage small = fitWithin(photo, 256).convertToFormat(QImage::Format_RGB888);
    const cv::Mat rgb(small.height(), small.width(), CV_8UC3,
                      const_cast<uchar*>(small.constBits()), std::size_t(small.bytesPerLine()));
    const int mx = int(std::lround(0.04 * rgb.cols)), my = int(std::lround(0.04 * rgb.rows));
    const cv::Rect prior(mx, my, rgb.cols - 2 * mx, rgb.rows - 2 * my);
    for (auto _ : state) {
        cv::Mat mask, background, foreground;
        cv::grabCut(rgb, mask, prior, background, foreground, 3, cv::GC_INIT_WITH_RECT);
        benchmark::DoNotOptimize(mask);
    }
}
BENCHMARK(BM_GrabCutPriorPeer256)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace pelmora
