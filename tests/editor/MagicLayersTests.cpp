// Magic layers and the photo editor's picture edits on the real editor, with pictures made by
// the test: the split's two pictures and its one edit, its failures, and late results.

#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "editor/PictureEdits.h"
#include "render/SubjectMatte.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/SubjectPictures.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

// The tests share this route: a picture goes into the app's library as an asset, a layer refers to
// it by id, and the page is opened with that layer. Work started on the editor finishes in
// drainBackgroundWork(), so a test can change things between the start and the result.
class MagicLayersTest : public LayerPageTest {
protected:
    // Encodes the image as PNG in memory and stores it as an imported asset. If the library
    // refuses it, the test is marked failed but goes on with a default-built id, so later checks
    // may fail as a consequence.
    Uuid addPicture(const QImage& image, const std::string& name = "Pic") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    // Takes a plain box for its name and frame and swaps the content. The frame is independent of
    // the picture's pixel size, which lets a test tell the two apart.
    Layer photo(const std::string& name, const Uuid& asset, Rect frame = {{20, 30}, {300, 200}}) {
        Layer layer = box(name, frame);
        layer.content = imageOf(asset);
        return layer;
    }
    // The layer must hold a picture, since the pointer is not checked. The reference is into the
    // layer's content, so with a temporary from find() it may be used only within the same
    // expression.
    static const ImageContent& contentOf(const Layer& layer) {
        return *layer.content.get<LayerContent::Image>();
    }
    // Reads the stored file back, so the checks cover what was really written. The asset must have
    // a file: the lookup is dereferenced without a check.
    static QImage pictureOf(const Uuid& asset) {
        return QImage(QString::fromStdString(AssetFiles::shared().lookupURL(asset)->string()));
    }
    // Gives an empty string when there is no toast, so comparing with "" is the check for silence.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    // The result stays empty until the callback runs, so a comparison with true or false also
    // proves that it was called. The callback writes to a local by reference, which is why the
    // work is drained before returning.
    static std::optional<bool> split(ProjectEditor& editor, const Uuid& id) {
        std::optional<bool> result;
        editor.makeMagicLayers(id, [&](bool made) { result = made; });
        drainBackgroundWork();
        return result;
    }
    static std::optional<Asset> assetNamed(MediaLibrary& library, const std::string& name) {
        for (const Asset& a : library.assets())
            if (a.name == name) return a;
        return std::nullopt;
    }
};

TEST_F(MagicLayersTest, SplitsAPictureIntoItsSubjectOverItsRepairedScene) {
    const testing::DiscSpec spec{.width = 480, .height = 320, .cx = 240, .cy = 160, .radius = 80};
    const QImage source = testing::makeDiscPicture(spec);
    const Uuid asset = addPicture(source);
    const Uuid earlier = addPicture(testing::makeFlatPicture(10, 10), "Earlier");
    // A picture that was cut out and edited before: the split runs on what it shows now.
    Layer layer = photo("Photo", asset);
    // contentOf() gives read-only access, so the content is copied, changed and put back as a
    // whole.
    ImageContent image = contentOf(layer);
    image.originalAssetID = earlier;
    image.cutoutMaskID = earlier;
    layer.content = LayerContent::image(image);
    layer.mask = LayerMask{earlier, false, 0, true};
    layer.opacity = 0.8;
    const Layer group = this->group("Group");
    // Sits inside a group, so the test can see that the new subject layer joins its source's
    // parent instead of landing at the top level.
    layer.parentID = group.id;
    const Layer top = box("Top", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({600, 400}, {group, layer, top});
    // Starts with the layer in picture editing, which the split is expected to end; without this
    // the later check that no layer is being edited would prove nothing.
    editor.setImageEditLayerID(layer.id);
    const Project before = editor.getProject();

    ASSERT_EQ(split(editor, layer.id), true);
    EXPECT_EQ(toastText(), std::string(ProjectEditor::magicLayersMessage));
    // The list runs from the lowest layer up: the subject lies directly over the scene, and Top
    // stays above both.
    EXPECT_EQ(names(editor), (std::vector<std::string>{"Group", "Photo · scene", "Photo · subject", "Top"}));
    const Layer scene = find(editor, "Photo · scene");
    const Layer subject = find(editor, "Photo · subject");
    // The scene takes over the source layer's id, so whatever refers to that id now finds the
    // scene. The subject is the new layer, and it is the one selected.
    EXPECT_EQ(scene.id, layer.id);
    EXPECT_NE(subject.id, layer.id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{subject.id});
    EXPECT_FALSE(editor.getImageEditLayerID());
    // The scene keeps the first original and loses the cut; the subject has neither.
    EXPECT_EQ(contentOf(scene).originalAssetID, earlier);
    EXPECT_FALSE(contentOf(scene).cutoutMaskID);
    EXPECT_FALSE(scene.mask);
    EXPECT_FALSE(subject.mask);
    EXPECT_FALSE(contentOf(subject).originalAssetID);
    EXPECT_FALSE(contentOf(subject).cutoutMaskID);
    EXPECT_EQ(subject.frame, layer.frame);
    EXPECT_EQ(subject.parentID, group.id);
    EXPECT_EQ(subject.opacity, 0.8);

    // The two pictures: named after the layer, the picture's size, the subject with alpha.
    MediaLibrary& library = app->getLibrary();
    const std::optional<Asset> subjectAsset = library.findAsset(contentOf(subject).assetID);
    const std::optional<Asset> sceneAsset = library.findAsset(contentOf(scene).assetID);
    // Stops here if either asset is missing, because the lines below dereference both.
    ASSERT_TRUE(subjectAsset && sceneAsset);
    EXPECT_EQ(subjectAsset->name, "Photo · subject");
    EXPECT_EQ(sceneAsset->name, "Photo · scene");
    EXPECT_TRUE(subjectAsset->hasAlpha);
    EXPECT_EQ(subjectAsset->origin, AssetOrigin::edited("magic-layers"));
    // The subject is read with its alpha, the scene without, so that pixel() gives comparable
    // 8-bit channels whatever format the files were loaded in.
    const QImage cut = pictureOf(subjectAsset->id).convertToFormat(QImage::Format_ARGB32);
    const QImage repaired = pictureOf(sceneAsset->id).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(cut.size(), source.size());
    ASSERT_EQ(repaired.size(), source.size());

    // The subject's alpha is the subject mask.
    const std::optional<QImage> mask = decodeCGImage(*makeSubjectMaskPNG(source, false));
    ASSERT_TRUE(mask);
    const QImage grey = mask->convertToFormat(QImage::Format_Grayscale8);
    int agree = 0;
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            agree += (qAlpha(cut.pixel(x, y)) >= 128) == (qGray(grey.pixel(x, y)) >= 128);
    EXPECT_GE(double(agree) / (cut.width() * cut.height()), 0.99);
    // Checks the mask against the drawn disc as well; otherwise a wrong mask used on both sides
    // would still agree with itself.
    EXPECT_GE(testing::discIoU(grey, spec), 0.8);

    // Where the subject was, the scene matches the plain ground around it.
    double difference = 0;
    int inside = 0;
    for (int y = 0; y < repaired.height(); ++y)
        for (int x = 0; x < repaired.width(); ++x) {
            if (!testing::insideDisc(spec, x, y)) continue;
            const QRgb p = repaired.pixel(x, y);
            // Adds up the distance of each channel from the ground colour 205, 205, 200. Dividing
            // by three channels and the pixel count gives the mean error per channel, which may be
            // 12 of 255 at most.
            difference += std::abs(qRed(p) - 205) + std::abs(qGreen(p) - 205) + std::abs(qBlue(p) - 200);
            ++inside;
        }
    EXPECT_LE(difference / (3.0 * inside), 12.0);

    // One entry; undone, the source is back with its picture, name and mask.
    const std::size_t stored = library.assets().size();
    expectOneEntryUndone(editor, before, "Magic layers");
    EXPECT_EQ(library.assets().size(), stored);
}

TEST_F(MagicLayersTest, ALargePictureIsSplitAtMost3000PixelsLong) {
    // The long side shrinks from 3300 to 3000 and the short side by the same factor, 330 × 3000 /
    // 3300 = 300, so the proportions hold.
    const testing::DiscSpec spec{.width = 3300, .height = 330, .cx = 1650, .cy = 165, .radius = 120};
    const Layer layer = photo("Wide", addPicture(testing::makeDiscPicture(spec)), {{0, 0}, {1000, 100}});
    ProjectEditor& editor = openPage({1000, 400}, {layer});
    ASSERT_EQ(split(editor, layer.id), true);
    for (const std::string name : {"Wide · subject", "Wide · scene"}) {
        const QImage made = pictureOf(contentOf(find(editor, name)).assetID);
        EXPECT_EQ(made.size(), QSize(3000, 300)) << name;
    }
    // The layers keep their frames: both cover the same place on the page.
    EXPECT_EQ(find(editor, "Wide · subject").frame, layer.frame);
    EXPECT_EQ(find(editor, "Wide · scene").frame, layer.frame);
}

// Both kinds of refusal report false to the callback; they differ in whether the user is told.
TEST_F(MagicLayersTest, WhatCannotBeSplitChangesNothing) {
    const Layer flat = photo("Flat", addPicture(testing::makeFlatPicture(160, 120)));
    const Layer shape = box("Box", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({400, 400}, {flat, shape});
    const Project before = editor.getProject();
    // A flat picture: the toast, no edit.
    EXPECT_EQ(split(editor, flat.id), false);
    EXPECT_EQ(toastText(), std::string(ProjectEditor::splitFailedMessage));
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
    // Not a picture, or no such layer: silent.
    app->setToast(std::nullopt);
    EXPECT_EQ(split(editor, shape.id), false);
    EXPECT_EQ(split(editor, Uuid::random()), false);
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(editor.getProject(), before);
}

// The layer is changed after the split has started and before its result is delivered, so the
// result has to be checked against the page as it is by then.
TEST_F(MagicLayersTest, ALayerGoneOrChangedMeanwhileGetsNoEdit) {
    const Uuid asset = addPicture(testing::makeDiscPicture({}));
    const Uuid other = addPicture(testing::makeFlatPicture(20, 20), "Other");
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "another picture");
        const Layer layer = photo("Photo", asset);
        ProjectEditor& editor = openPage({400, 400}, {layer});
        std::optional<bool> made;
        editor.makeMagicLayers(layer.id, [&](bool m) { made = m; });
        if (deleted) {
            editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).layers = {}; });
        } else {
            // Here the layer and its id are still there, so looking the layer up is not enough:
            // the picture it shows has to be compared too.
            editor.updateLayer(layer.id, "Replace", [&](Layer& l) {
                l.content.getMutable<LayerContent::Image>()->assetID = other;
            });
        }
        // Both snapshots are taken after the interfering change and before the drain, so any
        // difference comes from the late result alone. Two more assets show that the split had
        // made its pictures before it gave up.
        const Project during = editor.getProject();
        const std::size_t stored = app->getLibrary().assets().size();
        drainBackgroundWork();
        EXPECT_EQ(made, false);
        EXPECT_EQ(editor.getProject(), during);
        // The two pictures stay in the library.
        EXPECT_EQ(app->getLibrary().assets().size(), stored + 2);
    }
}

TEST_F(MagicLayersTest, EditedPicturesLandOnlyOnThePictureTheyStartedFrom) {
    const Uuid first = addPicture(testing::makeFlatPicture(20, 20), "First");
    const Uuid edited = addPicture(testing::makeFlatPicture(20, 20, 60), "Edited");
    const Uuid again = addPicture(testing::makeFlatPicture(20, 20, 90), "Again");
    const Layer layer = photo("Photo", first);
    const Layer shape = box("Box", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({400, 400}, {layer, shape});

    EXPECT_TRUE(applyEditedPicture(editor, layer.id, first, "Magic edit", edited));
    // Each call names the picture its edit began with, so the second one passes the result of the
    // first: first becomes edited, then edited becomes again.
    EXPECT_TRUE(applyEditedPicture(editor, layer.id, edited, "Enhance", again));
    // The first picture stays the original over two edits.
    EXPECT_EQ(contentOf(find(editor, "Photo")).assetID, again);
    EXPECT_EQ(contentOf(find(editor, "Photo")).originalAssetID, first);
    // A result for a picture no longer shown, for another kind of layer, or no layer: nothing.
    EXPECT_FALSE(applyEditedPicture(editor, layer.id, first, "Magic edit", edited));
    EXPECT_FALSE(applyEditedPicture(editor, shape.id, first, "Magic edit", edited));
    EXPECT_FALSE(applyEditedPicture(editor, Uuid::random(), first, "Magic edit", edited));
    EXPECT_EQ(editor.getHistory().applied, (std::vector<std::string>{"Magic edit", "Enhance"}));

    restoreOriginal(editor, layer.id);
    EXPECT_EQ(contentOf(find(editor, "Photo")).assetID, first);
    EXPECT_FALSE(contentOf(find(editor, "Photo")).originalAssetID);
    EXPECT_EQ(editor.getHistory().applied.back(), "Restore original");
    const Project restored = editor.getProject();
    // The first restore cleared the original, so a second has nothing to go back to. The box has
    // no picture at all, and both calls must leave the project equal to the snapshot.
    restoreOriginal(editor, layer.id);
    restoreOriginal(editor, shape.id);
    EXPECT_EQ(editor.getProject(), restored);
}

TEST_F(MagicLayersTest, TheSubjectBecomesThePixelSelection) {
    const testing::DiscSpec spec{};
    const Layer disc = photo("Disc", addPicture(testing::makeDiscPicture(spec)));
    const Layer flat = photo("Flat", addPicture(testing::makeFlatPicture(160, 120)));
    const Layer shape = box("Box", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({400, 400}, {disc, flat, shape});

    std::optional<bool> selected;
    selectLayerSubject(editor, disc.id, [&](bool s) { selected = s; });
    drainBackgroundWork();
    EXPECT_EQ(selected, true);
    const std::optional<PixelSelection>& selection = editor.getPixelSelection();
    ASSERT_TRUE(selection && selection->mask);
    EXPECT_EQ(selection->layerID, disc.id);
    // The mask is measured in the picture's own pixels, not in the 300 × 200 of the layer's frame.
    EXPECT_EQ(selection->mask->size(), QSize(spec.width, spec.height));
    EXPECT_GE(testing::discIoU(selection->mask->convertToFormat(QImage::Format_Grayscale8), spec), 0.8);
    EXPECT_FALSE(selection->outline.isEmpty());
    EXPECT_TRUE(editor.getShowsPro());
    EXPECT_EQ(editor.getTool(), CanvasTool::lasso);
    // Selecting changes no layer, so it must leave no undo entry.
    EXPECT_TRUE(editor.getHistory().applied.empty());

    for (const Layer* none : {&flat, &shape}) {
        SCOPED_TRACE(none->name);
        // Puts back all that a successful selection changes. Without this the disc's selection,
        // pro view and lasso would still be set, and the checks for "unchanged" would fail.
        editor.setPixelSelection(std::nullopt);
        editor.setShowsPro(false);
        editor.setTool(CanvasTool::move);
        app->setToast(std::nullopt);
        // Emptied before each run, or the false left by the flat picture would pass for the box's
        // answer even if its callback were not called.
        selected.reset();
        selectLayerSubject(editor, none->id, [&](bool s) { selected = s; });
        drainBackgroundWork();
        EXPECT_EQ(selected, false);
        // Unlike a split, which stays silent for a layer that is not a picture, this shows the
        // same message for the flat picture and for the box.
        EXPECT_EQ(toastText(), std::string(kNoSubjectChipMessage));
        EXPECT_FALSE(editor.getPixelSelection());
        EXPECT_FALSE(editor.getShowsPro());
        EXPECT_EQ(editor.getTool(), CanvasTool::move);
    }
}

}  // namespace
}  // namespace pelmora
