#include <gtest/gtest.h>

#include "support/EventLoopWait.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "editor/ProToolJobs.h"
#include "render/ImageEncoders.h"
#include "appmodel/SelectionActions.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

class RasterToolJobsTest : public LayerPageTest {
protected:
    // An opaque 40 x 20 picture: red left half, blue right half.
    Uuid addPicture() {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) image.setPixelColor(x, y, Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return app->getLibrary()
            .addData(std::string_view(bytes.constData(), bytes.size()), AssetKind::image, "Pic",
                     "png", AssetOrigin::imported(), {})
            ->id;
    }
    ProjectEditor& openPhoto() {
        Layer layer = box("Photo", {{0, 0}, {40, 20}});
        layer.content = imageOf(addPicture());
        photoID = layer.id;
        return openPage({100, 100}, {layer});
    }
    // Selects the rectangle of the photo's picture.
    static PixelSelection select(ProjectEditor& editor, const Uuid& layerID, QRect area) {
        QImage mask(40, 20, QImage::Format_Grayscale8);
        mask.fill(0);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) mask.scanLine(y)[x] = 255;
        editor.setSelectionMask(mask, layerID, SelectionMode::replace);
        return *editor.getPixelSelection();
    }
    Layer photo(const ProjectEditor& editor) const { return *editor.getCurrentDesign().findLayer(photoID); }
    static QImage shown(const Layer& layer) {
        const auto url = AssetFiles::shared().lookupURL(layer.content.get<LayerContent::Image>()->assetID);
        return url ? QImage(QString::fromStdString(url->string())).convertToFormat(QImage::Format_ARGB32)
                   : QImage();
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }

    Uuid photoID;
};

TEST_F(RasterToolJobsTest, EraseIsOneUndoableEdit) {
    ProjectEditor& editor = openPhoto();
    SelectionActions bar(editor, app->getGenerator());
    std::vector<bool> busy;
    bar.setBusyObserver([&](bool now) { busy.push_back(now); });
    const Layer before = photo(editor);
    bool finished = false;
    bar.erase(before, select(editor, photoID, {0, 0, 10, 20}), [&] { finished = true; });
    EXPECT_TRUE(bar.isBusy());
    drainBackgroundWork();
    ASSERT_TRUE(finished);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Erase selection"});
    const QImage erased = shown(photo(editor));
    EXPECT_EQ(qAlpha(erased.pixel(5, 10)), 0);
    EXPECT_EQ(qAlpha(erased.pixel(15, 10)), 255);
    EXPECT_EQ(photo(editor).content.get<LayerContent::Image>()->originalAssetID,
              before.content.get<LayerContent::Image>()->assetID);
    editor.undo();
    EXPECT_EQ(photo(editor), before);
}

TEST_F(RasterToolJobsTest, FillWithNothingAroundFailsAfterBusyEnds) {
    ProjectEditor& editor = openPhoto();
    SelectionActions bar(editor, app->getGenerator());
    std::optional<bool> busyAtToast;
    QObject::connect(app.operator->(), &AppModel::toastChanged, [&] {
        if (app->getToast()) busyAtToast = bar.isBusy();
    });
    const Project before = editor.getProject();
    bar.contentAwareFill(photo(editor), select(editor, photoID, {0, 0, 40, 20}));
    drainBackgroundWork();
    EXPECT_EQ(toastText(), "Not enough picture around the selection to fill it.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_EQ(busyAtToast, false);
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(RasterToolJobsTest, FillTakesTheBrushColourOfItsTaskAndTheBucketFills) {
    ProjectEditor& editor = openPhoto();
    SelectionActions bar(editor, app->getGenerator());
    select(editor, photoID, {0, 0, 10, 10});
    bool filled = false;
    bar.fill([&] { filled = true; });
    BrushSettings brush = editor.getBrush();
    brush.color = {0, 1, 0, 1};  // changed right after the press
    editor.setBrush(brush);
    drainBackgroundWork();
    ASSERT_TRUE(filled);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Fill"});
    EXPECT_EQ(QColor(shown(photo(editor)).pixel(3, 3)), QColor(Qt::green));
    EXPECT_TRUE(editor.getPixelSelection());  // kept

    // The bucket fills the red region, limited to the selection on the same layer.
    ProToolJobs overlay(editor);
    brush.color = {1, 1, 1, 1};
    editor.setBrush(brush);
    select(editor, photoID, {0, 10, 40, 10});
    std::optional<bool> bucket;
    overlay.paintBucket(photo(editor), {15, 15}, [&](bool changed) { bucket = changed; });
    drainBackgroundWork();
    ASSERT_EQ(bucket, true);
    EXPECT_EQ(editor.getHistory().applied.back(), "Paint bucket");
    const QImage after = shown(photo(editor));
    EXPECT_EQ(QColor(after.pixel(15, 15)), QColor(Qt::white));
    EXPECT_EQ(QColor(after.pixel(15, 5)), QColor(Qt::red));    // outside the selection
    EXPECT_EQ(QColor(after.pixel(30, 15)), QColor(Qt::blue));  // another colour
}

TEST_F(RasterToolJobsTest, LiquifyHoldDabsOnlyWhileResting) {
    ProjectEditor& editor = openPhoto();
    ProToolJobs overlay(editor);
    int dabs = 0;
    overlay.startHold([&] { ++dabs; });  // forward mode: no hold
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(dabs, 0);

    editor.setLiquifyMode(LiquifyMode::twirl);
    overlay.startHold([&] { ++dabs; });
    clock.advance(std::chrono::milliseconds(30));
    EXPECT_EQ(dabs, 0);
    clock.advance(std::chrono::milliseconds(4));
    EXPECT_EQ(dabs, 1);
    clock.advance(std::chrono::milliseconds(33));
    EXPECT_EQ(dabs, 2);
    overlay.startHold([&] { ++dabs; });  // the pointer moved: a new hold, first dab 33 ms on
    clock.advance(std::chrono::milliseconds(32));
    EXPECT_EQ(dabs, 2);
    overlay.cancelHold();  // released
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(dabs, 2);
    EXPECT_FALSE(overlay.isHolding());
}

TEST_F(RasterToolJobsTest, StrokesCommitAndStaleOrLateResultsChangeNothing) {
    ProjectEditor& editor = openPhoto();
    ProToolJobs overlay(editor);
    QImage painted(40, 20, QImage::Format_RGBA8888_Premultiplied);
    painted.fill(Qt::yellow);
    const Layer start = photo(editor);
    const Uuid base = start.content.get<LayerContent::Image>()->assetID;
    std::optional<bool> committed;
    overlay.commitStroke({photoID, RasterSession::Target::pixels, base, painted}, "Brush",
                         [&](bool changed) { committed = changed; });
    drainBackgroundWork();
    ASSERT_EQ(committed, true);
    EXPECT_EQ(QColor(shown(photo(editor)).pixel(30, 10)), QColor(Qt::yellow));

    // A stroke begun on the picture shown before is not laid over the newer one.
    committed.reset();
    overlay.commitStroke({photoID, RasterSession::Target::pixels, base, painted}, "Brush",
                         [&](bool changed) { committed = changed; });
    drainBackgroundWork();
    EXPECT_EQ(committed, false);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Brush"});

    // The mask brush makes the layer's mask.
    QImage mask(40, 20, QImage::Format_Grayscale8);
    mask.fill(200);
    overlay.commitStroke({photoID, RasterSession::Target::mask, std::nullopt, mask},
                         std::string(ProToolJobs::maskStrokeName));
    drainBackgroundWork();
    EXPECT_TRUE(photo(editor).mask);
    EXPECT_EQ(editor.getHistory().applied.back(), "Paint the mask");

    // An erase whose editor closed before it ended: nothing stored, nothing shown.
    {
        SelectionActions bar(editor, app->getGenerator());
        bar.erase(photo(editor), select(editor, photoID, {0, 0, 5, 5}));
    }
    const std::size_t assets = app->getLibrary().assets().size();
    app->closeEditor();
    app->setToast(std::nullopt);
    drainBackgroundWork();
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
    EXPECT_EQ(toastText(), "");
}

// Holds each picture's encoding until the test lets that picture go, as a slow encoder would;
// pictures are told apart by the colour of their top-left pixel.
class HeldEncoder {
public:
    ProToolJobs::Encoder encoder() {
        return [state = state_](const QImage& image) -> std::optional<std::string> {
            const QRgb key = image.pixel(0, 0);
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->released.count(key) > 0; });
            return encodePNG(image);
        };
    }
    void release(QColor colour) {
        std::lock_guard lock(state_->mutex);
        QImage probe(1, 1, QImage::Format_RGBA8888_Premultiplied);
        probe.fill(colour);
        state_->released.insert(probe.pixel(0, 0));
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<QRgb> released;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(RasterToolJobsTest, StrokesBegunWhileOthersCommitAreAllKeptInOrder) {
    ProjectEditor& editor = openPhoto();
    ProToolJobs overlay(editor);
    HeldEncoder held;
    overlay.setEncoder(held.encoder());
    const std::optional<Uuid> start = ProToolJobs::shownAsset(photo(editor), RasterSession::Target::pixels);
    // Three strokes, each begun on the picture the one before it left: stroke i paints its
    // colour at (0, 0) (the encoder's key) and at column 10 + 5 i.
    const QColor colours[3] = {Qt::green, Qt::yellow, Qt::cyan};
    QImage picture = shown(photo(editor)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        ProToolJobs::PendingStroke stroke{photoID, RasterSession::Target::pixels, start, {}};
        if (i > 0) {
            const std::optional<ProToolJobs::Continuation> pending =
                overlay.pendingImage(photo(editor), RasterSession::Target::pixels);
            ASSERT_TRUE(pending) << i;
            picture = pending->image.copy();
            stroke.after = pending->after;
        }
        picture.setPixelColor(0, 0, colours[i]);
        for (int y = 0; y < 20; ++y) picture.setPixelColor(10 + 5 * i, y, colours[i]);
        stroke.image = picture;
        stroke.tool = "brush";
        overlay.commitStroke(stroke, "Brush");
    }
    EXPECT_EQ(overlay.queuedStrokes(), 3u);
    // Let go out of order: the last first, then the first, then the second.
    held.release(colours[2]);
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(editor.getHistory().applied.empty());
    held.release(colours[0]);
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getHistory().applied.size() == 1; }));
    // A stroke begun now continues the newest one still on its way.
    const std::optional<ProToolJobs::Continuation> newest =
        overlay.pendingImage(photo(editor), RasterSession::Target::pixels);
    ASSERT_TRUE(newest);
    EXPECT_EQ(QColor(newest->image.pixel(0, 0)), QColor(colours[2]));
    held.release(colours[1]);
    drainBackgroundWork();
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Brush", "Brush", "Brush"}));
    const QImage after = shown(photo(editor));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(QColor(after.pixel(10 + 5 * i, 10)), QColor(colours[i])) << i;
    EXPECT_EQ(QColor(after.pixel(30, 10)), QColor(Qt::blue));
    // Once the layer shows the last picture, a new stroke reads the stored asset.
    EXPECT_FALSE(overlay.pendingImage(photo(editor), RasterSession::Target::pixels));
    EXPECT_EQ(overlay.queuedStrokes(), 0u);
    // The stored pictures are the tool's: "Retouch", edited with "brush".
    const std::optional<Asset> asset = app->getLibrary().findAsset(
        photo(editor).content.get<LayerContent::Image>()->assetID);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "Retouch");
    EXPECT_EQ(asset->origin, AssetOrigin::edited("brush"));
}

TEST_F(RasterToolJobsTest, AStrokeOverAnUndonePictureIsDroppedWithItsPreview) {
    ProjectEditor& editor = openPhoto();
    ProToolJobs overlay(editor);
    HeldEncoder held;
    overlay.setEncoder(held.encoder());
    const std::optional<Uuid> start = ProToolJobs::shownAsset(photo(editor), RasterSession::Target::pixels);
    QImage painted(40, 20, QImage::Format_RGBA8888_Premultiplied);
    painted.fill(Qt::green);
    const RasterPreview preview{photoID, std::make_shared<const QImage>(painted), nullptr, false};
    editor.setRasterPreview(preview);
    ProToolJobs::PendingStroke stroke{photoID, RasterSession::Target::pixels, start, painted};
    stroke.tool = "brush";
    stroke.preview = preview;
    std::optional<bool> committed;
    overlay.commitStroke(stroke, "Brush", [&](bool changed) { committed = changed; });
    // Meanwhile the picture changes under it (another tool's edit).
    editor.updateLayer(photoID, "Flip", [](Layer& layer) {
        ImageContent image = *layer.content.get<LayerContent::Image>();
        image.assetID = Uuid::random();
        layer.content = LayerContent::image(image);
    });
    EXPECT_FALSE(overlay.pendingImage(photo(editor), RasterSession::Target::pixels));
    held.release(Qt::green);
    drainBackgroundWork();
    EXPECT_EQ(committed, false);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Flip"});
    EXPECT_FALSE(editor.getRasterPreview());
}

// A long series of strokes keeps the media folder bounded: each stroke's picture stays while
// an undo entry, the project or its file on disk needs it, superseded ones go once nothing
// does (undone strokes replaced by a new one, entries past the undo limit), and closing leaves
// only the picture shown. One undo still takes one stroke back.
TEST_F(RasterToolJobsTest, StrokeSeriesKeepTheMediaFolderBoundedAndUndoable) {
    ProjectEditor& editor = openPhoto();
    ProToolJobs overlay(editor);
    const std::filesystem::path media = MediaLibrary::storageRoot() / "Media";
    const auto files = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(media)) count += entry.is_regular_file();
        return count;
    };
    const std::size_t start = files();
    const std::size_t assets = app->getLibrary().assets().size();
    const auto saveNow = [&] {
        std::optional<bool> written;
        editor.save([&](bool done) { written = done; });
        ASSERT_TRUE(testing::runEventsUntil([&] { return written.has_value(); }));
        ASSERT_EQ(written, true);
    };
    // Stroke i paints column i % 40 in a colour of its own, over the picture shown.
    const auto colourOf = [](int i) { return QColor::fromHsv((i * 37) % 360, 255, 255).rgb(); };
    const auto stroke = [&](int i) {
        QImage picture = shown(photo(editor)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < 20; ++y) picture.setPixelColor(i % 40, y, QColor(colourOf(i)));
        ProToolJobs::PendingStroke pending{photoID, RasterSession::Target::pixels,
                                           ProToolJobs::shownAsset(photo(editor), RasterSession::Target::pixels),
                                           picture};
        pending.tool = "brush";
        std::optional<bool> committed;
        overlay.commitStroke(pending, "Brush", [&](bool changed) { committed = changed; });
        drainBackgroundWork();
        ASSERT_EQ(committed, true) << i;
    };
    for (int i = 0; i < 12; ++i) stroke(i);
    saveNow();
    // Every picture is still some undo entry's.
    EXPECT_EQ(files(), start + 12);
    for (int i = 0; i < 5; ++i) editor.undo();
    EXPECT_EQ(QRgb(shown(photo(editor)).pixel(6, 10)), colourOf(6));
    EXPECT_NE(QRgb(shown(photo(editor)).pixel(7, 10)), colourOf(7));
    saveNow();
    EXPECT_EQ(files(), start + 12);  // the undone strokes can still be redone
    stroke(100);  // replaces the five undone strokes
    saveNow();
    EXPECT_EQ(files(), start + 8);
    EXPECT_EQ(app->getLibrary().assets().size(), assets + 8);
    editor.undo();
    EXPECT_EQ(QRgb(shown(photo(editor)).pixel(6, 10)), colourOf(6));
    EXPECT_NE(QRgb(shown(photo(editor)).pixel(100 % 40, 10)), colourOf(100));
    editor.redo();

    // Past the undo limit the oldest pictures go too: the folder never holds more than the
    // history can reach.
    for (int i = 0; i < int(ProjectEditor::maxUndoEntries) + 5; ++i) stroke(200 + i);
    saveNow();
    EXPECT_LE(files(), start + ProjectEditor::maxUndoEntries + 1);
    editor.undo();
    EXPECT_EQ(QRgb(shown(photo(editor)).pixel((200 + int(ProjectEditor::maxUndoEntries) + 3) % 40, 10)),
              colourOf(200 + int(ProjectEditor::maxUndoEntries) + 3));
    editor.redo();

    // Closing leaves the picture shown and the original.
    const Uuid last = photo(editor).content.get<LayerContent::Image>()->assetID;
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_EQ(files(), start + 1);
    EXPECT_TRUE(app->getLibrary().findAsset(last));
    EXPECT_EQ(app->getLibrary().assets().size(), assets + 1);
}

TEST_F(RasterToolJobsTest, GenerativeFillReportsTheServicesFailure) {
    ProjectEditor& editor = openPhoto();
    SelectionActions bar(editor, app->getGenerator());
    const PixelSelection selection = select(editor, photoID, {0, 0, 10, 10});
    const Project before = editor.getProject();
    bar.prompt() = "   ";  // nothing asked: nothing runs
    bar.generativeFill(photo(editor), selection);
    EXPECT_FALSE(bar.isBusy());

    // No service key here: the failure's own words, busy cleared, nothing changed.
    bar.prompt() = "  a red balloon \n";
    std::vector<bool> busy;
    bar.setBusyObserver([&](bool now) { busy.push_back(now); });
    std::optional<bool> changed;
    bar.generativeFill(photo(editor), selection, [&](bool done) { changed = done; });
    ASSERT_TRUE(testing::runEventsUntil([&] { return changed.has_value(); }));
    EXPECT_EQ(changed, false);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_FALSE(app->getToast()->message.empty());
    EXPECT_EQ(bar.prompt(), "  a red balloon \n");
    EXPECT_EQ(editor.getProject(), before);
}

}  // namespace
}  // namespace pelmora
