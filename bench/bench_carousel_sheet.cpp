// The carousel sheet's preview refresh (ten slides at 808 pixels high and the four look tiles at
// 260, as the worker renders them; the goal is under 300 ms on two cores), beside a plain
// QPainter fill of the same pixels; and one hover frame of the create screen's 23 drawn format
// cards (the goal is under 8 ms of main thread), beside the same cards painted without art.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "templates/Formats.h"
#include "ui/home/CarouselSheetModel.h"
#include "ui/home/FormatArt.h"
#include "ui/home/FormatCard.h"
#include "ui/kit/Theme.h"

namespace {

using namespace pelmora;

int argc = 1;
char name[] = "bench_carousel_sheet";
char* argv[] = {name, nullptr};

QApplication& application() {
    static QApplication app{argc, argv};
    return app;
}

CarouselSheetModel::Look tenSlides() {
    CarouselSheetModel::Look look;
    for (int i = 0; i < 10; ++i)
        look.script.slides.push_back({Uuid::random(), "Point number " + std::to_string(i + 1),
                                      "A sentence that makes it concrete for the reader."});
    look.brand.handle = "@studio";
    return look;
}

void BM_PreviewRefreshTenSlides(benchmark::State& state) {
    application();
    const CarouselSheetModel::Look look = tenSlides();
    for (auto _ : state) {
        CarouselSheetModel::Previews previews = CarouselSheetModel::renderPreviews(look);
        benchmark::DoNotOptimize(previews.images.data());
    }
}

// The peer: the same pixels (ten 646 × 808 and four 208 × 260 pictures) filled by QPainter.
void BM_PlainFillOfThePreviewPixels(benchmark::State& state) {
    application();
    for (auto _ : state) {
        for (int i = 0; i < 14; ++i) {
            QImage image(i < 10 ? QSize(646, 808) : QSize(208, 260), QImage::Format_RGBA8888_Premultiplied);
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(30, 60, 200));
            benchmark::DoNotOptimize(image.bits());
        }
    }
}

// One frame of the create screen while the pointer moves: all 23 cards repainted, one of them
// mid-hover.
void BM_CreateOverlayHoverFrame(benchmark::State& state) {
    application();
    std::vector<std::unique_ptr<FormatCard>> cards;
    for (const FormatItem& item : FormatItem::all())
        cards.push_back(std::make_unique<FormatCard>(item, 160, [] {}));
    QImage frame(cards.front()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        for (const auto& card : cards) {
            frame.fill(Qt::transparent);
            card->render(&frame);
        }
        benchmark::DoNotOptimize(frame.bits());
    }
}

void BM_CardArtAlone23(benchmark::State& state) {
    application();
    QImage frame(QSize(248, 196), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        for (const FormatItem& item : FormatItem::all()) {
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            FormatArt::paint(p, QRectF(0, 0, 124, 98), item.art,
                             QSizeF(item.format.size.width, item.format.size.height));
        }
        benchmark::DoNotOptimize(frame.bits());
    }
}

}  // namespace

BENCHMARK(BM_PreviewRefreshTenSlides)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainFillOfThePreviewPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateOverlayHoverFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CardArtAlone23)->Unit(benchmark::kMillisecond)->UseRealTime();
