#include <gtest/gtest.h>

#include "support/EventLoopWait.h"

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "editor/ProToolJobs.h"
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
