/*
 * Cuts subjects out of generated pictures and checks what is left on the layer, in the library, in
 * the undo history and in the toast. The cuts finish in background work, so a test starts one,
 * drains that work and then looks at the results; the callbacks write to variables of the test,
 * which is why the draining comes first. The layer links its picture, its live mask and the
 * automatic mask, and the refine, reset and restore steps are checked against that link. The last
 * test uses the same pictures for a pixel selection, which leaves the history alone.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "editor/LayerCutouts.h"
#include "editor/LayerPageFixture.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/SubjectPictures.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

class CutoutTest : public LayerPageTest {
protected:
    // The image is encoded to PNG in memory and handed to the library. If the library refuses it,
    // the test is marked failed but goes on with a default id, so look at the first failure when
    // later ones pile up.
    Uuid addPicture(const QImage& image, const AssetOrigin& origin = AssetOrigin::imported()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, "Pic", "png", origin, {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    static QImage disc() { return testing::makeDiscPicture({}); }
    Layer photo(const std::string& name, const Uuid& asset) {
        Layer layer = box(name, {{0, 0}, {240, 160}});
        layer.content = imageOf(asset);
        return layer;
    }
    // Dereferences the image content without a check, so it is for image layers alone. The result
    // refers into the layer passed in; the tests keep the found layer in a local for as long as
    // they use it.
    static const ImageContent& contentOf(const Layer& layer) {
        return *layer.content.get<LayerContent::Image>();
    }
    // No toast and an empty message both read as an empty string.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    // Runs the cut and waits for it; whether the layer was cut.
    static std::optional<bool> cut(ProjectEditor& editor, const Uuid& id) {
        // Stays empty if the callback never ran. Comparing it with false therefore tells a
        // reported failure from silence.
        std::optional<bool> result;
        cutOutSubject(editor, id, [&](bool done) { result = done; });
        drainBackgroundWork();
        return result;
    }
};

TEST_F(CutoutTest, RemoveBackgroundMasksTheSubjectThenOpensTheRefinement) {
    const Uuid asset = addPicture(disc());
    const Layer layer = photo("Photo", asset);
    ProjectEditor& editor = openPage({400, 400}, {layer});
    const std::size_t before = app->getLibrary().assets().size();

    bool finished = false;
    removeBackground(editor, layer.id, [&] { finished = true; });
    drainBackgroundWork();
    ASSERT_TRUE(finished);
    EXPECT_EQ(toastText(), std::string(kBackgroundRemovedMessage));
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Remove background"});
    const Layer after = find(editor, "Photo");
    ASSERT_TRUE(contentOf(after).cutoutMaskID);
    const Uuid maskID = *contentOf(after).cutoutMaskID;
    EXPECT_EQ(after.mask, (LayerMask{maskID, false, 0, true}));
    EXPECT_EQ(contentOf(after).assetID, asset);
    EXPECT_TRUE(isCutOut(editor, layer.id));

    // The mask: a hidden library picture named after the layer, white on the disc.
    ASSERT_EQ(app->getLibrary().assets().size(), before + 1);
    const std::optional<Asset> mask = app->getLibrary().findAsset(maskID);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->name, "Photo · cutout");
    EXPECT_EQ(mask->origin, AssetOrigin::edited("cutout-mask"));
    for (const Asset& shown : app->getLibrary().listVisibleAssets()) EXPECT_NE(shown.id, maskID);
    const QImage maskPicture(QString::fromStdString(AssetFiles::shared().lookupURL(maskID)->string()));
    const QImage grey = maskPicture.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_GE(testing::discIoU(grey, {}), 0.8);

    // Again: the refinement opens, nothing is cut or stored.
    editor.setSelection({});
    // Tool, selection and brush are first set to something other than the expected end state, so
    // the checks below show that the second call changed them. The brush mode is the exception: it
    // must survive, while the view of the original is switched off.
    editor.setTool(CanvasTool::brush);
    CutoutBrush brush;
    brush.mode = CutoutBrush::Mode::restore;
    brush.showsOriginal = true;
    editor.setCutoutBrush(brush);
    // The message of the first cut is still held and would hide whether the second call shows one.
    app->setToast(std::nullopt);
    removeBackground(editor, layer.id);
    drainBackgroundWork();
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
    EXPECT_EQ(editor.getTool(), CanvasTool::move);
    EXPECT_EQ(editor.getCutoutRefineID(), layer.id);
    EXPECT_FALSE(editor.getCutoutBrush().showsOriginal);
    EXPECT_EQ(editor.getCutoutBrush().mode, CutoutBrush::Mode::restore);
    EXPECT_EQ(app->getLibrary().assets().size(), before + 1);
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);
    EXPECT_EQ(toastText(), "");

    // Reset after a refinement brings the automatic mask back; restore takes the cut away.
    editor.updateLayer(layer.id, "Paint the mask", [&](Layer& l) { l.mask->assetID = asset; });
    // The line above swaps the live mask's asset and leaves cutoutMaskID alone, which is what the
    // reset can return to.
    resetCutout(editor, layer.id);
    EXPECT_EQ(find(editor, "Photo").mask, (LayerMask{maskID, false, 0, true}));
    restoreBackground(editor, layer.id);
    EXPECT_FALSE(find(editor, "Photo").mask);
    const Layer restored = find(editor, "Photo");
    EXPECT_FALSE(contentOf(restored).cutoutMaskID);
    EXPECT_FALSE(editor.getCutoutRefineID());
    // Counted after the steps above, so the last reset is measured on its own.
    const std::size_t entries = editor.getHistory().applied.size();
    resetCutout(editor, layer.id);  // not cut out: no entry
    EXPECT_EQ(editor.getHistory().applied.size(), entries);
}

TEST_F(CutoutTest, APictureWithoutASubjectSaysSo) {
    const Layer layer = photo("Flat", addPicture(testing::makeFlatPicture(120, 80)));
    const Layer shape = box("Box", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({400, 400}, {layer, shape});
    const Project before = editor.getProject();
    EXPECT_EQ(cut(editor, layer.id), false);
    EXPECT_EQ(toastText(), std::string(kNoSubjectMessage));
    EXPECT_EQ(editor.getProject(), before);

    // Not an image: false without a word.
    app->setToast(std::nullopt);
    EXPECT_EQ(cut(editor, shape.id), false);
    EXPECT_EQ(toastText(), "");
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(CutoutTest, ACutPictureIsCutFromItsOriginal) {
    const Uuid original = addPicture(disc());
    // What a destructive cut left: a flat picture that would have no subject itself.
    const Uuid cutAsset = addPicture(testing::makeFlatPicture(240, 160), AssetOrigin::edited("cutout"));
    const Uuid filled = addPicture(disc(), AssetOrigin::edited("fill"));
    Layer cutLayer = photo("Cut", cutAsset);
    cutLayer.content.getMutable<LayerContent::Image>()->originalAssetID = original;
    Layer filledLayer = photo("Filled", filled);
    filledLayer.content.getMutable<LayerContent::Image>()->originalAssetID = original;
    ProjectEditor& editor = openPage({400, 400}, {cutLayer, filledLayer});

    // The flat asset has no subject, so a true result already shows that the original was read.
    // The layer then points straight at it: assetID becomes the original and originalAssetID is
    // cleared.
    ASSERT_EQ(cut(editor, cutLayer.id), true);
    const Layer cutAfter = find(editor, "Cut");
    const ImageContent& again = contentOf(cutAfter);
    EXPECT_EQ(again.assetID, original);
    EXPECT_FALSE(again.originalAssetID);
    EXPECT_TRUE(again.cutoutMaskID);

    // Another pixel edit is cut as it is and keeps its original.
    ASSERT_EQ(cut(editor, filledLayer.id), true);
    // Both layers name the same original, but their assets record different origins, "cutout"
    // against "fill", and the filled picture is not swapped.
    const Layer filledAfter = find(editor, "Filled");
    const ImageContent& kept = contentOf(filledAfter);
    EXPECT_EQ(kept.assetID, filled);
    EXPECT_EQ(kept.originalAssetID, original);
}

TEST_F(CutoutTest, WorkFinishingAfterTheLayerOrEditorWentChangesNothing) {
    const Layer layer = photo("Photo", addPicture(disc()));
    {
        ProjectEditor& editor = openPage({400, 400}, {layer});
        std::optional<bool> result;
        // Called directly, because the cut helper would drain the work before the layer is
        // deleted.
        cutOutSubject(editor, layer.id, [&](bool done) { result = done; });
        editor.editCurrentDesign("Delete", [&](Design& page) { page.layers = {}; });
        drainBackgroundWork();
        // With the editor still open the callback runs and reports false; after closeEditor below
        // it is not called at all.
        EXPECT_EQ(result, false);
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Delete"});
    }
    ProjectEditor& editor = openPage({400, 400}, {layer});
    bool called = false;
    removeBackground(editor, layer.id, [&] { called = true; });
    app->closeEditor();
    app->setToast(std::nullopt);
    drainBackgroundWork();
    EXPECT_FALSE(called);
    EXPECT_EQ(toastText(), "");
}

TEST_F(CutoutTest, SelectSubject) {
    const Layer layer = photo("Photo", addPicture(disc()));
    const Layer flat = photo("Flat", addPicture(testing::makeFlatPicture(120, 80)));
    ProjectEditor& editor = openPage({400, 400}, {layer, flat});

    editor.selectSubject(SelectionMode::replace);  // nothing selected
    // Checked without draining: this answer comes before the call returns.
    EXPECT_EQ(toastText(), std::string(ProjectEditor::selectImageFirstMessage));

    editor.setSelection({flat.id});
    editor.selectSubject(SelectionMode::replace);
    drainBackgroundWork();
    EXPECT_EQ(toastText(), std::string(ProjectEditor::noSubjectFoundMessage));
    EXPECT_FALSE(editor.getPixelSelection());

    editor.setSelection({layer.id});
    bool finished = false;
    editor.selectSubject(SelectionMode::replace, [&] { finished = true; });
    drainBackgroundWork();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(editor.getPixelSelection());
    EXPECT_EQ(editor.getPixelSelection()->layerID, layer.id);
    const QImage& mask = *editor.getPixelSelection()->mask;
    ASSERT_EQ(mask.size(), QSize(240, 160));
    EXPECT_GE(testing::discIoU(mask, {}), 0.8);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

}  // namespace
}  // namespace pelmora
