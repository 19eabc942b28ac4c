// The "paint" group: on the demo design page's first picture, turned 12° and mirrored, a red
// brush stroke shown from its live raster and as a still, and a mask brush band shown as the
// mask overlay (never committed); then one brush stroke timed four ways on a phone-sized
// picture: a still of the whole bitmap per move, the live raster, and painting alone.

#include <cmath>
#include <memory>
#include <optional>

#include <QPointer>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/PerfSampling.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ShotSizeOverride.h"
#include "automation/TestPicture.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerSettings.h"
#include "render/ImageEncoders.h"
#include "render/LiveRaster.h"
#include "render/RasterSession.h"
#include "state/MediaLibrary.h"
#include "ui/design/DesignCanvas.h"

namespace pelmora {

namespace Shots {

Point liveStrokePoint(const Rect& frame, int i) {
    const double s = 1 - static_cast<double>(i) / 40;
    return Point{frame.midX() + s * (frame.minX() - frame.midX()) * 0.9,
                 frame.midY() + s * (frame.minY() - frame.midY()) * 0.9};
}

Point maskStrokePoint(const Rect& frame, int i) {
    return Point{frame.minX() + static_cast<double>(i) / 40 * frame.size.width, frame.midY()};
}

namespace {

BrushSettings redPaintBrush() {
    BrushSettings brush;
    brush.size = 40;
    brush.hardness = 0.9;
    brush.opacity = 1.0;
    brush.color = RGBA{1.0, 0.1, 0.2, 1.0};
    return brush;
}

BrushSettings maskPaintBrush() {
    BrushSettings brush;
    brush.size = 120;
    brush.hardness = 0.7;
    brush.opacity = 1.0;
    brush.color = RGBA{96.0 / 255, 165.0 / 255, 250.0 / 255, 1.0};
    return brush;
}

// The design canvas of the window the run shoots, redrawn after each timed move.
QPointer<QWidget> findDesignCanvas(const ShotSession& session) {
    QWidget* window = findMainWindow(&session);
    return window ? QPointer<QWidget>(window->findChild<DesignCanvas*>()) : QPointer<QWidget>();
}

// The three live shots on the turned layer; nothing painted is kept.
Task<void> runLivePaintScenes(std::shared_ptr<ShotSession> session,
                              std::shared_ptr<ProjectEditor> editor, Uuid layerID) {
    const std::optional<Layer> turned = editor->getCurrentDesign().findLayer(layerID);
    if (!turned) co_return;
    std::unique_ptr<RasterSession> pixels = RasterSession::make(
        *turned, RasterSession::Target::pixels, std::nullopt, true, std::nullopt, std::nullopt);
    if (!pixels || !pixels->live()) co_return;
    const Rect frame = turned->frame;
    for (int i = 0; i <= 40; ++i)
        pixels->strokeTo(redPaintBrush(), CanvasTool::brush, false, RetouchOptions{},
                         liveStrokePoint(frame, i));
    editor->setRasterPreview(RasterPreview{layerID, nullptr, pixels->live(), false});
    pixels->live()->refresh();
    {
        auto shot = snapWindow(session, "20-paint-live", 1.2);
        co_await shot;
    }

    std::optional<QImage> still = pixels->makeImage();
    editor->setRasterPreview(RasterPreview{
        layerID, still ? std::make_shared<const QImage>(std::move(*still)) : nullptr, nullptr,
        false});
    {
        auto shot = snapWindow(session, "21-paint-still", 1.2);
        co_await shot;
    }

    std::unique_ptr<RasterSession> mask = RasterSession::make(
        *turned, RasterSession::Target::mask, std::nullopt, true, std::nullopt, std::nullopt);
    if (mask && mask->live()) {
        for (int i = 0; i <= 40; ++i)
            mask->strokeTo(maskPaintBrush(), CanvasTool::maskBrush, false, RetouchOptions{},
                           maskStrokePoint(frame, i));
        editor->setRasterPreview(RasterPreview{layerID, nullptr, mask->live(), true});
        mask->live()->refresh();
        auto shot = snapWindow(session, "22-mask-live", 1.2);
        co_await shot;
    }
    mask.reset();
    editor->setRasterPreview(std::nullopt);
}

// A phone-sized picture covering the page (4:3, as wide as PELMORA_SHOT_PAINT_SIDE says when
// it names 64 to 4032 pixels), one stroke timed four ways, one PERF line.
Task<void> runPaintPerfScene(std::shared_ptr<ShotSession> session,
                             std::shared_ptr<ProjectEditor> editor) {
    const int width = shotSizeOverride("PELMORA_SHOT_PAINT_SIDE", 64, 4032).value_or(4032);
    const int height = width * 3 / 4;
    const std::optional<std::string> png = encodePNG(drawTestPicture(width, height, 1));
    if (!png) co_return;
    const std::optional<Asset> asset = session->app().getLibrary().addData(
        *png, AssetKind::image, "Phone photo", "png", AssetOrigin::imported(), {});
    if (!asset) co_return;
    const Uuid id = editor->addImageLayer(*asset, std::nullopt, true).id;
    {
        auto settle = UITest::wait(session->clock(), 1.0);
        co_await settle;
    }
    const std::optional<Layer> layer = editor->getCurrentDesign().findLayer(id);
    if (!layer) co_return;
    const QPointer<QWidget> canvas = findDesignCanvas(*session);
    const std::pair<bool, bool> runs[] = {{true, true}, {false, true}, {true, true}, {true, false}};
    double figures[4] = {};
    for (int run = 0; run < 4; ++run) {
        auto timing = paintStroke(session, runs[run].first, runs[run].second, *layer, editor, id,
                                  layer->frame, canvas);
        figures[run] = co_await timing;
    }
    session->print(fmt::format("PERF paint {}x{}: {:.1f} ms per move before, {:.1f} ms live, "
                               "{:.1f} ms of it painting (sleep of 2 ms included)",
                               width, height, figures[1], figures[2], figures[3]));
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runPaintScenes(std::shared_ptr<ShotSession> session, Project project) {
    AppModel& app = session->app();
    app.openEditor(std::move(project));
    {
        auto settle = UITest::wait(session->clock(), 1.5);
        co_await settle;
    }
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;
    const Design& page = editor->getCurrentDesign();
    const std::optional<Layer> picture =
        firstImageLayer(std::vector<Layer>(page.layers.begin(), page.layers.end()));
    if (!picture) co_return;
    setLayerFields(*editor, picture->id, tiltedAndMirrored(), "shot");
    editor->setSelection({picture->id});
    editor->setShowsPro(true);
    editor->setTool(CanvasTool::brush);
    {
        auto live = runLivePaintScenes(session, editor, picture->id);
        co_await live;
    }
    {
        auto timing = runPaintPerfScene(session, editor);
        co_await timing;
    }
    editor->setShowsPro(false);
    editor->setTool(CanvasTool::move);
}

Task<void> runPaintGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> demo) {
    auto scenes = runPaintScenes(session, demo->designProject);
    co_await scenes;
}

}  // namespace Shots

}  // namespace pelmora
