// The montage side panels' hot paths: a hovered transition tile's frame at 320 × 180 through
// the composition's stills, beside QPainter blending two cached page pictures; the names group
// of block previews rendered cold (empty scene cache) and warm; and a media grid of 2,000
// assets, its first layout and paint and a scroll frame, beside a QListView with a painting
// delegate. Run pinned to two cores: taskset -c 0,1 bench_montage_panels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "blocks/BlockPreview.h"
#include "blocks/BlockSceneCache.h"
#include "model/BlockContent.h"
#include "ui/montage/TransitionSamples.h"
#include "ui/shell/AdaptiveGrid.h"
#include "ui/shell/UploadTile.h"
#include "video/CompositionStills.h"

namespace pelmora {
namespace {

// Needed before a benchmark touches a widget, picture or painter, and cheap to repeat: the static
// application is built on the first call and later calls find it ready. The argument count and
// array are static as well, because QApplication keeps referring to them for as long as it lives.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench_montage_panels";
    static char* argv[] = {name, nullptr};
    // Has to come before the application is built, since Qt picks its platform plugin then. A
    // platform already set in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

void BM_TransitionHoverFrame(benchmark::State& state) {
    ensureApplication();
    const TransitionKind kind = TransitionKind::dissolve;
    const Project& sample = TransitionSamples::sample(kind);
    double now = 0;
    for (auto _ : state) {
        const auto picture = CompositionBuilder::renderStill(
            sample, TransitionSamples::hoverTime(kind, now), TransitionSamples::previewSide);
        benchmark::DoNotOptimize(picture);
        // The hover clock is counted, not read: each round moves it on by 1/30 s, so the times
        // asked for don't depend on how long a render takes.
        now += 1.0 / 30;
    }
}
BENCHMARK(BM_TransitionHoverFrame)->Unit(benchmark::kMillisecond);

// The peer: two page pictures cached once, blended by QPainter into a reused bitmap.
void BM_TransitionHoverPeerBlend(benchmark::State& state) {
    ensureApplication();
    const Project& sample = TransitionSamples::sample(TransitionKind::dissolve);
    // Both stills are rendered ahead of the loop, so only the blend is timed.
    const QImage a = *CompositionBuilder::renderStill(sample, 0.5, 320);
    const QImage b = *CompositionBuilder::renderStill(sample, 2.5, 320);
    QImage out(a.size(), QImage::Format_RGBA8888_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        QPainter p(&out);
        // Source mode replaces every pixel with the first picture, so the reused bitmap needs no
        // clearing and nothing of the previous round shows through.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, a);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The sine keeps the opacity between 0 and 1: it starts at 0.5 and is nearly 1 when t
        // reaches 1.6.
        p.setOpacity(0.5 + 0.5 * std::sin(t));
        p.drawImage(0, 0, b);
        p.end();
        benchmark::DoNotOptimize(out.constBits());
        t += 0.1;
    }
}
BENCHMARK(BM_TransitionHoverPeerBlend)->Unit(benchmark::kMillisecond);

std::vector<BlockContent> namesGroup() {
    std::vector<BlockContent> blocks;
    for (BlockKind kind : allCases<BlockKind>()) {
        // Going through every kind and keeping those of the group means a kind added to it later
        // is measured too.
        if (getGroup(kind) != BlockKindGroup::names) continue;
        BlockContent block;
        block.kind = kind;
        blocks.push_back(block);
    }
    return blocks;
}

void BM_NamesPreviewsCold(benchmark::State& state) {
    ensureApplication();
    const std::vector<BlockContent> blocks = namesGroup();
    for (auto _ : state) {
        // Copying the blocks stays out of the measured time; the clock runs again just before the
        // renders.
        state.PauseTiming();
        // A new unit per round makes every scene a miss.
        std::vector<BlockContent> fresh = blocks;
        for (BlockContent& block : fresh) block.unit = 1 + 1e-6 * double(state.iterations());
        state.ResumeTiming();
        for (const BlockContent& block : fresh) benchmark::DoNotOptimize(Blocks::renderPreview(block));
    }
}
BENCHMARK(BM_NamesPreviewsCold)->Unit(benchmark::kMillisecond);

void BM_NamesPreviewsWarm(benchmark::State& state) {
    ensureApplication();
    const std::vector<BlockContent> blocks = namesGroup();
    // An untimed pass over the very blocks the loop renders, so the first timed round doesn't pay
    // for building their scenes.
    for (const BlockContent& block : blocks) Blocks::renderPreview(block);
    for (auto _ : state) {
        for (const BlockContent& block : blocks) benchmark::DoNotOptimize(Blocks::renderPreview(block));
    }
}
BENCHMARK(BM_NamesPreviewsWarm)->Unit(benchmark::kMillisecond);

std::vector<Asset> manyAssets() {
    std::vector<Asset> assets;
    for (int i = 0; i < 2000; ++i) {
        Asset asset = Asset::make(AssetKind::video, "clip " + std::to_string(i), "none.mp4");
        asset.duration = i;
        assets.push_back(asset);
    }
    return assets;
}

// The scroll area lives inside the loop, so each round times building 2,000 tiles, laying them
// out, painting and also destroying them.
void BM_MediaGridFirstPaint(benchmark::State& state) {
    ensureApplication();
    const std::vector<Asset> assets = manyAssets();
    for (auto _ : state) {
        QScrollArea area;
        area.resize(302, 700);
        auto* content = new QWidget;
        AdaptiveGrid* grid = AdaptiveGrid::fixed(2, {8, 8}, content);
        for (const Asset& asset : assets) grid->addWidget(new UploadTile(asset, content));
        // The scroll area takes ownership of the content here, and the tiles go with it as its
        // children.
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.show();
        benchmark::DoNotOptimize(area.grab());
    }
}
BENCHMARK(BM_MediaGridFirstPaint)->Unit(benchmark::kMillisecond);

void BM_MediaGridScrollFrame(benchmark::State& state) {
    ensureApplication();
    const std::vector<Asset> assets = manyAssets();
    QScrollArea area;
    area.resize(302, 700);
    auto* content = new QWidget;
    AdaptiveGrid* grid = AdaptiveGrid::fixed(2, {8, 8}, content);
    for (const Asset& asset : assets) grid->addWidget(new UploadTile(asset, content));
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.show();
    // Takes the first layout and paint out of the timed frames.
    area.grab();
    int step = 0;
    for (auto _ : state) {
        // The position moves on by 37 a frame and wraps before the end: with a maximum of 1000,
        // step 27 gives 999 and step 28 gives 36. The lower bound of 1 avoids a remainder by zero
        // when there is nothing to scroll.
        area.verticalScrollBar()->setValue((step++ * 37) % std::max(1, area.verticalScrollBar()->maximum()));
        benchmark::DoNotOptimize(area.grab());
    }
}
BENCHMARK(BM_MediaGridScrollFrame)->Unit(benchmark::kMillisecond);

// The peer: a QListView in icon mode with a delegate painting a tile per row.
class TileDelegate : public QStyledItemDelegate {
public:
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->fillRect(option.rect.adjusted(2, 2, -2, -2), QColor(40, 44, 60));
        p->drawText(option.rect, Qt::AlignBottom | Qt::AlignLeft, index.data().toString());
    }
    // The same size for every index, which the view's uniform item sizes rely on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {147, 104}; }
};

void BM_MediaListViewPeer(benchmark::State& state) {
    ensureApplication();
    QStandardItemModel model;
    for (int i = 0; i < 2000; ++i) model.appendRow(new QStandardItem(QString::number(i)));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    TileDelegate delegate;
    // The view owns neither the delegate nor the model, so both stay on the stack until the
    // function ends.
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(302, 700);
    view.show();
    view.grab();
    int step = 0;
    for (auto _ : state) {
        // The same stepping rule as the grid's scroll frame, to keep the two comparable.
        view.verticalScrollBar()->setValue((step++ * 37) % std::max(1, view.verticalScrollBar()->maximum()));
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_MediaListViewPeer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
