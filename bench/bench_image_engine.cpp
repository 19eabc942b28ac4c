// The image engine on a portrait video frame (1080 x 1920): Gaussian blur, disc dilation and a
// rotate-and-scale beside the same OpenCV calls on the same float pixels; source-over and
// multiply to 8 bits beside QPainter's drawImage; a six-node page graph to 8 bits; a cold
// asset load of a 4000 x 3000 JPEG beside QImageReader alone; and the peak memory of a
// 19999 x 10000 render.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "model/Asset.h"
#include "platform/core/DataFolder.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/AssetImageCache.h"
#include "render/BitmapRender.h"
#include "storage/AssetFiles.h"

namespace {

using namespace pelmora;

// The blur, dilation, rotation and blend pairs all produce a frame of this size, so the two times
// of a pair compare directly. Inputs and image expressions are prepared before the timed loop,
// which then repeats the same work on unchanged input. kFrame is the rectangle handed to the
// engine's render calls in those benchmarks.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
const PixelRect kFrame{0, 0, kWidth, kHeight};

// Built on the first call and kept. Copying a cv::Mat copies only its header, so every caller
// shares one pixel buffer and must treat it as read-only; a write would change the input of later
// benchmarks.
cv::Mat floatFrame() {
    static const cv::Mat frame = [] {
        cv::Mat m(kHeight, kWidth, CV_32FC4);
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(1));
        cv::Mat alpha;
        cv::extractChannel(m, alpha, 3);
        std::vector<cv::Mat> channels;
        cv::split(m, channels);
        // Only the three colour channels are scaled; multiplying channel 3 too would square the
        // alpha. A colour of 0.8 under alpha 0.5 becomes 0.4, so no colour exceeds its alpha.
        for (int k = 0; k < 3; ++k) channels[k] = channels[k].mul(alpha);  // premultiplied
        cv::merge(channels, m);
        return m;
    }();
    return frame;
}

// The same seed gives the same picture in every run, and different seeds give the two layers of a
// blend different pixels.
QImage byteFrame(int seed) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t state = 2463534242u + seed;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // Alpha takes the low 7 bits, giving 128 to 255, and the colours take bits 8 to 31, so
            // no bit is used twice. A state of 0x80402010 gives alpha 128 + 16 = 144 and red,
            // green, blue 32, 64, 128 before premultiplying.
            const int a = 128 + (state & 127);
            row[x] = qPremultiply(qRgba(state >> 8 & 255, state >> 16 & 255, state >> 24, a));
        }
    }
    return image;
}

// The image expression is built by the caller as an argument, so its construction stays outside
// the timing. DoNotOptimize keeps the compiler from dropping a result that nothing else reads.
void renderFloat(benchmark::State& state, const Image& image) {
    cv::Mat out;
    renderPixels(image, kFrame, out);  // warm: buffers pooled
    for (auto _ : state) {
        renderPixels(image, kFrame, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_BlurSigma30_Ours(benchmark::State& state) {
    renderFloat(state, Image::fromPixels(floatFrame())
                           .gaussianBlurred(30)
                           .cropped(ImageRect::make(0, 0, kWidth, kHeight)));
}
void BM_BlurSigma30_OpenCV(benchmark::State& state) {
    const cv::Mat in = floatFrame();
    cv::Mat out;
    for (auto _ : state) {
        // The kernel spans three sigmas on each side of the centre: 2 * 90 + 1 = 181, odd as
        // OpenCV requires. The constant border counts pixels outside the frame as transparent
        // black, so the edges fade.
        cv::GaussianBlur(in, out, cv::Size(181, 181), 30, 30, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_DilateRadius20_Ours(benchmark::State& state) {
    renderFloat(state, Image::fromPixels(floatFrame()).morphology(20, true));
}
void BM_DilateRadius20_OpenCV(benchmark::State& state) {
    const cv::Mat in = floatFrame();
    // A radius of 20 needs 2 * 20 + 1 = 41 pixels across. The disc is made once, outside the timed
    // loop.
    const cv::Mat disc = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(41, 41));
    cv::Mat out;
    for (auto _ : state) {
        // The anchor {-1, -1} means the centre of the disc, applied in one pass. Dilation takes a
        // maximum per channel and no pixel is negative, so the zero border never wins over a real
        // pixel.
        cv::dilate(in, out, disc, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(out.data);
    }
}

// Turns and shrinks about the middle of the frame: (540, 960) moves to the origin, where rotation
// and scale leave it, and then back to (540, 960). The scale is not zero, so the map has the
// inverse that rotateScaleOpenCV dereferences.
const Affine kTurn = Affine::translation(-540, -960)
                         .then(Affine::rotation(0.2))
                         .then(Affine::scale(0.9, 0.9))
                         .then(Affine::translation(540, 960));

void BM_RotateScale_Ours(benchmark::State& state) {
    renderFloat(state, Image::fromPixels(floatFrame()).transformed(kTurn));
}
void rotateScaleOpenCV(benchmark::State& state, int interpolation) {
    const cv::Mat in = floatFrame();
    // The same map from output pixels to input pixels (rows counted downward).
    const Affine m = *kTurn.inverted();
    // Pixel (column u, row v) has its centre at x = u + 0.5, y = 1919.5 - v in the upward space of
    // the Affine; ax and ay are that centre for u = v = 0.
    const double ax = 0.5, ay = kHeight - 0.5;
    // Substituting x = u + ax and y = ay - v into m flips the sign of c in the first row. Turning
    // the resulting y back into a row, ay - y, flips b but leaves d positive. With an identity m
    // the last column is 0.5 - 0.5 = 0 and ay - ay = 0, so pixels map to themselves.
    const cv::Matx23d map(m.a, -m.c, m.a * ax + m.c * ay + m.tx - 0.5, -m.b, m.d,
                          ay - (m.b * ax + m.d * ay + m.ty));
    cv::Mat out;
    for (auto _ : state) {
        // The matrix already leads from output to input. Without WARP_INVERSE_MAP, OpenCV would
        // invert it first and turn the picture the other way.
        cv::warpAffine(in, out, cv::Mat(map), in.size(), interpolation | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
void BM_RotateScale_OpenCV(benchmark::State& state) {
    rotateScaleOpenCV(state, cv::INTER_LINEAR);
}
// High-quality sampling at a scale of 0.9 is bicubic.
void BM_RotateScaleHighQuality_Ours(benchmark::State& state) {
    renderFloat(state, Image::fromPixels(floatFrame()).transformed(kTurn, Sampling::highQuality));
}
void BM_RotateScaleHighQuality_OpenCV(benchmark::State& state) {
    rotateScaleOpenCV(state, cv::INTER_CUBIC);
}

void blendOurs(benchmark::State& state, BlendOp op) {
    const Image top = Image::fromBitmap(byteFrame(1));
    const Image bottom = Image::fromBitmap(byteFrame(2));
    const Image blended = top.blended(op, bottom);
    QImage out(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // An untimed first render, as in renderFloat. The bgra order matches how
    // Format_ARGB32_Premultiplied lies in memory on a little-endian machine.
    renderBytes(blended, kFrame, out.bits(), out.bytesPerLine(), ByteOrder::bgra);
    for (auto _ : state) {
        renderBytes(blended, kFrame, out.bits(), out.bytesPerLine(), ByteOrder::bgra);
        benchmark::DoNotOptimize(out.bits());
    }
}
void blendQPainter(benchmark::State& state, QPainter::CompositionMode mode) {
    const QImage top = byteFrame(1);
    const QImage bottom = byteFrame(2);
    QImage out(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // drawImage blends into out itself, so the bottom layer has to be restored each time, or
        // the next pass would blend onto the previous result. Both images share size and format,
        // hence the same stride, so one memcpy suffices. The copy is part of the measured time.
        std::memcpy(out.bits(), bottom.constBits(), bottom.sizeInBytes());
        QPainter painter(&out);
        painter.setCompositionMode(mode);
        painter.drawImage(0, 0, top);
        // Ends painting before the pixels of out are touched again; the painter's setup and end
        // are timed too.
        painter.end();
        benchmark::DoNotOptimize(out.bits());
    }
}
void BM_SourceOver_Ours(benchmark::State& s) {
    blendOurs(s, BlendOp::sourceOver);
}
void BM_SourceOver_QPainter(benchmark::State& s) {
    blendQPainter(s, QPainter::CompositionMode_SourceOver);
}
void BM_Multiply_Ours(benchmark::State& s) {
    blendOurs(s, BlendOp::multiply);
}
void BM_Multiply_QPainter(benchmark::State& s) {
    blendQPainter(s, QPainter::CompositionMode_Multiply);
}

// A page: a gradient background, a picture turned and scaled onto it with multiply, a tinted
// copy of it over that, cropped to the page.
Image sixNodePage(double width, double height) {
    // Static, so the source is generated and halved from 1080 x 1920 once, however many pages are
    // built.
    static const QImage picture = byteFrame(3).scaled(540, 960);
    const Image background = Image::linearGradient({0, 0}, {width, height}, {0.9f, 0.2f, 0.3f, 1},
                                                   {0.1f, 0.3f, 0.9f, 1});  // 1
    // The picture is scaled in proportion to the page: on 1080 x 1920 the factors are about 1.54
    // and 1.6, on 19999 x 10000 about 28.6 and 8.3. The result is used twice below, once for the
    // tint and once for the multiply.
    const Image layer =
        Image::fromBitmap(picture)  // 2
            .transformed(Affine::rotation(0.1)
                             .then(Affine::scale(width / 700, height / 1200))
                             .then(Affine::translation(width * 0.1, height * 0.1)));  // 3
    ColorMatrix tint;
    tint.r = {0.8f, 0.1f, 0, 0};
    // Alpha is multiplied by 0.6, so the page below shows through the tinted copy.
    tint.a = {0, 0, 0, 0.6f};
    return layer
        .colorMatrix(tint)                                   // 4
        .over(layer.blended(BlendOp::multiply, background))  // 5, 6
        .cropped(ImageRect::make(0, 0, width, height));
}

void BM_SixNodePageTo8Bits(benchmark::State& state) {
    const Image page = sixNodePage(kWidth, kHeight);
    // The format and ByteOrder::rgba must name the same byte layout; change them together.
    QImage out(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
    renderBytes(page, kFrame, out.bits(), out.bytesPerLine(), ByteOrder::rgba);
    for (auto _ : state) {
        renderBytes(page, kFrame, out.bits(), out.bytesPerLine(), ByteOrder::rgba);
        benchmark::DoNotOptimize(out.bits());
    }
}

const std::filesystem::path& largeJpeg() {
    // The initializer runs once per process, so the file is written once and both load benchmarks
    // read the same JPEG.
    static const std::filesystem::path path = [] {
        // The variable is set before fixedDataFolder() is called, so that a folder derived from it
        // lies under the temporary directory. The last argument, 1, replaces a value already
        // present in the environment.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "pelmora-bench-engine";
        ::setenv("PELMORA_HOME", folder.c_str(), 1);
        const std::filesystem::path media = fixedDataFolder() / "Media";
        std::filesystem::create_directories(media);
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QLinearGradient(0, 0, 4000, 3000));
        // The remainders keep hues within 0 to 359 and top-left corners inside the picture: i =
        // 199 gives hue 313 at (3383, 2771). Parts of an ellipse beyond the edge are clipped.
        for (int i = 0; i < 200; ++i) {
            painter.setPen(QColor::fromHsv(i * 7 % 360, 200, 200));
            painter.drawEllipse(i * 17 % 4000, i * 29 % 3000, 300, 200);
        }
        painter.end();
        const std::filesystem::path file = media / "large.jpg";
        image.save(QString::fromStdString(file.string()), "JPEG", 90);
        return file;
    }();
    return path;
}

void BM_ColdAssetLoad4000x3000_Ours(benchmark::State& state) {
    // largeJpeg() runs here first, so the environment variable and the file are in place before
    // AssetFiles is used on the next line.
    Asset asset = Asset::make(AssetKind::image, "Large", largeJpeg().filename().string());
    AssetFiles::shared().replace({asset});
    for (auto _ : state) {
        // Without this, loads after the first could be answered from the cache. Only the cache
        // inside the process is emptied; the operating system may still hold the file's pages.
        assetImageCache().removeAll();
        benchmark::DoNotOptimize(loadAssetImage(asset.id, 4000));
    }
}
void BM_ColdAssetLoad4000x3000_QImageReader(benchmark::State& state) {
    const QString path = QString::fromStdString(largeJpeg().string());
    for (auto _ : state) {
        // A fresh reader for each pass, because read() has already consumed the image of the
        // previous one.
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read());
    }
}

// This is the highest resident size the process has reached so far, not its current use, so it
// never falls. Linux reports ru_maxrss in KiB.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Render19999x10000PeakMemory(benchmark::State& state) {
    const Image page = sixNodePage(19999, 10000);
    // Taken after the page is built, so the picture and expression are not counted. The rise
    // covers only memory above the earlier peak: if the process had reached 900 MiB before and
    // this render needs 800, it reads 0.
    const long before = peakResidentKiB();
    for (auto _ : state) {
        const std::optional<QImage> bitmap = renderCGImage(page);
        benchmark::DoNotOptimize(bitmap);
    }
    state.counters["peak_rise_MiB"] = double(peakResidentKiB() - before) / 1024;
    // Four bytes per pixel make about 763 MiB, the yardstick for the rise above.
    state.counters["output_MiB"] = 19999.0 * 10000 * 4 / (1 << 20);
}

// UseRealTime judges by elapsed time, which also covers work done on other threads; the default
// CPU time counts the calling thread alone.
BENCHMARK(BM_BlurSigma30_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurSigma30_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DilateRadius20_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DilateRadius20_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateScale_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateScale_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateScaleHighQuality_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotateScaleHighQuality_OpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SourceOver_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same function registered again, under its own name, to report the CPU time of all threads
// together. Beside the elapsed time it shows how much work was spread over cores.
BENCHMARK(BM_SourceOver_Ours)
    ->Name("BM_SourceOver_Ours_ProcessCPU")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SourceOver_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Multiply_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Multiply_QPainter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SixNodePageTo8Bits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SixNodePageTo8Bits)
    ->Name("BM_SixNodePageTo8Bits_ProcessCPU")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ColdAssetLoad4000x3000_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdAssetLoad4000x3000_QImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough, since a peak already reached would not rise again for the same render.
BENCHMARK(BM_Render19999x10000PeakMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
