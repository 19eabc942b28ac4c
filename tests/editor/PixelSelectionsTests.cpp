/*
 * Tests selecting pixels of a picture layer and what can be done with them: combining and resizing
 * masks, copying or cutting to a new layer, filling and cropping. Pictures are made in memory,
 * stored in the media library and shown by layers, and a mask in picture pixels is then set on one
 * of those layers. Copy, cut and fill finish in the background, so their tests drain that work
 * before looking at the result. The pixel selection itself is not part of the project and leaves
 * no history entry, whereas the edits made with it add one each.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "editor/LayerPixels.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

// Fixture that makes two-coloured pictures and rectangular masks, and reads back stored pictures
// and the selected area for comparison.
class PixelSelectionsTest : public LayerPageTest {
protected:
    // A library picture: opaque blue with a red left half.
    Uuid addPicture(int width, int height, const std::string& name = "Pic") {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        // In a picture 40 wide, columns 0 to 19 turn red and 20 to 39 stay blue, so one pixel
        // shows which half it came from.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x) image.setPixelColor(x, y, Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // PNG is lossless, so the colours can later be compared exactly.
        image.save(&buffer, "PNG");
        // The length is passed along because PNG data contains zero bytes and would be cut short
        // as a plain C string.
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        // A function that returns a value cannot use ASSERT, so a failed import is recorded above
        // and an ID is still returned.
        return asset ? asset->id : Uuid();
    }
    // The default frame has the size of a 40 x 20 picture, which makes one page unit one pixel.
    // Other frames change that ratio.
    Layer photo(const std::string& name, const Uuid& asset, Rect frame = {{0, 0}, {40, 20}}) {
        Layer layer = box(name, frame);
        layer.content = imageOf(asset);
        return layer;
    }
    // Loads the stored file of the asset, so the checks see the pixels that were really written. A
    // missing file fails the test and gives a null image.
    static QImage pictureOf(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        EXPECT_TRUE(url);
        return url ? QImage(QString::fromStdString(url->string())) : QImage();
    }
    static Uuid assetOf(const Layer& layer) {
        const ImageContent* image = layer.content.get<LayerContent::Image>();
        EXPECT_TRUE(image);
        return image ? image->assetID : Uuid();
    }
    // Builds a mask with 255 for selected and 0 for unselected pixels. The rectangle must lie
    // inside the mask, because nothing clips it before the bytes are written.
    static QImage maskWith(int w, int h, QRect selected) {
        QImage mask(w, h, QImage::Format_Grayscale8);
        mask.fill(0);
        // QRect's right and bottom are the last pixels inside: a box from 0 with width 10 has
        // right 9, hence the "<=". Rows are fetched through scanLine because QImage may pad them.
        for (int y = selected.top(); y <= selected.bottom(); ++y)
            for (int x = selected.left(); x <= selected.right(); ++x) mask.scanLine(y)[x] = 255;
        return mask;
    }
    // The bounds of the mask, not its exact shape. Without a selection there is no value, so
    // comparing with a rectangle fails instead of crashing.
    static std::optional<QRect> selectedBox(const ProjectEditor& editor) {
        const auto& selection = editor.getPixelSelection();
        if (!selection) return std::nullopt;
        return findMaskBounds(*selection->mask);
    }
};

TEST_F(PixelSelectionsTest, SelectAllInverseAndTransparency) {
    const Uuid asset = addPicture(40, 20);
    Layer cropped = photo("Photo", asset);
    // The crop is in fractions of the picture: it shows columns 10 to 29 of 40 at full height.
    // That makes a selection of the crop differ from one of the whole picture.
    cropped.content.getMutable<LayerContent::Image>()->crop = Rect{{0.25, 0}, {0.5, 1}};
    const Layer text = box("Text", {{0, 0}, {10, 10}});
    ProjectEditor& editor = openPage({200, 200}, {cropped, text});
    const Project before = editor.getProject();

    // A text layer has no picture to select in, so selecting all leaves no pixel selection.
    editor.setSelection({text.id});
    editor.selectAllPixels();
    EXPECT_FALSE(editor.getPixelSelection());

    editor.setSelection({cropped.id});
    editor.selectAllPixels();
    ASSERT_TRUE(editor.getPixelSelection());
    EXPECT_EQ(editor.getPixelSelection()->layerID, cropped.id);
    EXPECT_EQ(selectedBox(editor), QRect(0, 0, 40, 20));  // the whole picture, not the crop
    EXPECT_EQ(editor.getPixelSelection()->outline.boundingRect(), QRectF(0, 0, 40, 20));

    editor.invertSelection();  // of a full selection: nothing left
    EXPECT_FALSE(editor.getPixelSelection());
    editor.invertSelection();  // without one: everything
    EXPECT_EQ(selectedBox(editor), QRect(0, 0, 40, 20));

    editor.selectLayerTransparency();  // an opaque picture
    EXPECT_EQ(selectedBox(editor), QRect(0, 0, 40, 20));
    // Selecting, inverting and clearing have left the project equal and the history empty.
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(PixelSelectionsTest, CombiningWithTheCurrentSelection) {
    const Uuid asset = addPicture(40, 20);
    const Layer a = photo("A", asset), b = photo("B", asset);
    ProjectEditor& editor = openPage({200, 200}, {a, b});
    editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 10}), a.id, SelectionMode::replace);
    // The second box spans columns 20 to 24 and rows 0 to 4. Together with columns 0 to 9 and rows
    // 0 to 9 the bounds are 25 x 10, although the columns in between are not selected.
    editor.setSelectionMask(maskWith(40, 20, {20, 0, 5, 5}), a.id, SelectionMode::add);
    EXPECT_EQ(selectedBox(editor), QRect(0, 0, 25, 10));

    editor.setSelectionMask(std::nullopt, a.id, SelectionMode::add);  // kept
    EXPECT_EQ(selectedBox(editor), QRect(0, 0, 25, 10));
    // A missing mask counts as an empty one: adding it changes nothing, but intersecting with it
    // leaves nothing.
    editor.setSelectionMask(std::nullopt, a.id, SelectionMode::intersect);  // cleared
    EXPECT_FALSE(editor.getPixelSelection());

    editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 10}), a.id, SelectionMode::replace);
    editor.setSelectionMask(maskWith(40, 20, {0, 0, 40, 20}), a.id, SelectionMode::subtract);
    EXPECT_FALSE(editor.getPixelSelection());  // subtracting everything clears it
    editor.setSelectionMask(maskWith(40, 20, {0, 0, 4, 4}), a.id, SelectionMode::subtract);
    EXPECT_FALSE(editor.getPixelSelection());  // nothing to subtract from

    // Add on another layer's selection replaces it.
    editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 10}), a.id, SelectionMode::replace);
    // Masks of different layers are never merged. The old 10 x 10 box on the first layer is gone
    // and just the 2 x 2 box remains.
    editor.setSelectionMask(maskWith(40, 20, {30, 10, 2, 2}), b.id, SelectionMode::add);
    EXPECT_EQ(editor.getPixelSelection()->layerID, b.id);
    EXPECT_EQ(selectedBox(editor), QRect(30, 10, 2, 2));
}

TEST_F(PixelSelectionsTest, ModifyConvertsPageUnitsToPicturePixels) {
    const Uuid asset = addPicture(40, 20);
    // Drawn at half the picture's width: one page unit is two pixels.
    const Layer half = photo("Half", asset, {{0, 0}, {20, 10}});
    ProjectEditor& editor = openPage({200, 200}, {half});
    editor.setSelectionMask(maskWith(40, 20, {15, 8, 4, 4}), half.id, SelectionMode::replace);
    // Keeps the first mask at hand, so that the checks can tell a newly installed mask object from
    // changed pixels.
    const auto first = editor.getPixelSelection()->mask;

    editor.modifySelection(SelectionModify::expand, 0);
    EXPECT_NE(editor.getPixelSelection()->mask, first);  // installed again
    EXPECT_EQ(*editor.getPixelSelection()->mask, *first);

    editor.modifySelection(SelectionModify::expand, 1.5);  // r = 3 pixels
    // Three pixels on every side turn 15, 8 with size 4 into 12, 5 with size 10; contracting by
    // the same amount leads back to the first box.
    EXPECT_EQ(selectedBox(editor), QRect(12, 5, 10, 10));
    editor.modifySelection(SelectionModify::contract, 1.5);
    EXPECT_EQ(selectedBox(editor), QRect(15, 8, 4, 4));
    EXPECT_EQ(parseRawValue<SelectionModify>("border"), SelectionModify::border);
    // A name outside the enumeration gives no value rather than some default.
    EXPECT_FALSE(parseRawValue<SelectionModify>("grow"));
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(PixelSelectionsTest, LayerViaCopyAndCut) {
    const Uuid asset = addPicture(40, 20);
    const Layer base = photo("Base", asset);
    // This clipped layer rests on the one before it, which turns the first layer into a clipping
    // base.
    const Layer resting = clipped(photo("Resting", asset));
    const Layer other = photo("Other", asset);
    ProjectEditor& editor = openPage({200, 200}, {base, resting, other});

    struct Case {
        Layer source;
        bool cut;
        std::string name;
        bool clipped;
    };
    // The cases share one editor, so each ends by undoing its edit and the next finds the original
    // three layers.
    const Case cases[] = {
        {base, false, "Base copy", true},  // a clipping base: the copy joins its stack
        {resting, false, "Resting copy", true},
        {other, false, "Other copy", false},
        {other, true, "Other (cut)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Project before = editor.getProject();
        editor.setSelection({c.source.id});
        // Columns 0 to 9 at full height, which is half of the red area.
        editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 20}), c.source.id,
                                SelectionMode::replace);
        bool ended = false;
        // The call returns before the pixels are ready; the callback marks the end and refers to a
        // local variable, so the work has to be drained within the same pass.
        editor.newLayerFromSelection(c.cut, [&] { ended = true; });
        drainBackgroundWork();
        ASSERT_TRUE(ended);
        const Design& page = editor.getCurrentDesign();
        const std::size_t at = *page.findLayerIndex(c.source.id);
        // The new layer sits directly after its source, and this guards the index used next.
        ASSERT_LT(at + 1, page.layers.size());
        const Layer made = page.layers[at + 1];
        EXPECT_EQ(made.name, c.name);
        EXPECT_EQ(made.isClipped(), c.clipped);
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{made.id});
        EXPECT_FALSE(editor.getPixelSelection());
        const QImage piece = pictureOf(assetOf(made));
        EXPECT_EQ(piece.size(), QSize(40, 20));
        EXPECT_EQ(piece.pixelColor(5, 5), QColor(Qt::red));
        // Column 15 is red in the source but outside the mask, so its transparency comes from the
        // selection and not from the colour.
        EXPECT_EQ(piece.pixelColor(15, 5).alpha(), 0);
        // The stored picture is named "copy" even after a cut, while the layer itself is then
        // named "(cut)".
        EXPECT_EQ(app->getLibrary().findAsset(assetOf(made))->name, c.source.name + " copy");
        const Layer source = page.layers[at];
        if (c.cut) {
            // A cut gives the source a new picture with a hole where the piece was. The layer
            // still remembers the uncut picture as its original.
            const QImage rest = pictureOf(assetOf(source));
            EXPECT_EQ(rest.pixelColor(5, 5).alpha(), 0);
            EXPECT_EQ(rest.pixelColor(30, 5), QColor(Qt::blue));
            EXPECT_EQ(source.content.get<LayerContent::Image>()->originalAssetID, asset);
        } else {
            EXPECT_EQ(assetOf(source), asset);
        }
        expectOneEntryUndone(editor, before, c.cut ? "Layer via cut" : "Layer via copy");
    }
}

TEST_F(PixelSelectionsTest, CutAndFillCommitOnlyOverThePictureTheyStartedFrom) {
    const Uuid asset = addPicture(40, 20), replacement = addPicture(40, 20, "New");
    const Layer layer = photo("Photo", asset);
    ProjectEditor& editor = openPage({200, 200}, {layer});
    editor.setSelection({layer.id});

    // Both operations go through the same race: start the work, change the layer, then let the
    // work finish.
    for (bool cut : {true, false}) {
        editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 20}), layer.id, SelectionMode::replace);
        bool ended = false;
        if (cut)
            editor.newLayerFromSelection(true, [&] { ended = true; });
        else
            editor.fillPixelSelection(0, 1, 0, 1, [&] { ended = true; });
        // The layer shows another picture before the pixels are ready.
        editor.updateLayer(layer.id, "Replace", [&](Layer& target) {
            // Swapping the picture before the drain makes the pending result stale. Committing it
            // now would overwrite the new picture with pixels computed from the old one.
            target.content.getMutable<LayerContent::Image>()->assetID = replacement;
        });
        // Taken after the swap, so the comparison shows that the late result left no trace in the
        // project.
        const Project changed = editor.getProject();
        drainBackgroundWork();
        // The callback runs even when the result is thrown away, so a caller waiting for the end
        // is not left hanging.
        ASSERT_TRUE(ended);
        EXPECT_EQ(editor.getProject(), changed);
        if (cut) {
            ASSERT_TRUE(app->getToast());
            EXPECT_EQ(app->getToast()->message, "Couldn't cut the selection");
            EXPECT_EQ(app->getToast()->style, Toast::Style::error);
        }
        // Takes back the replacement, so the second pass starts from the first picture again and
        // the history ends up empty.
        editor.undo();
    }
    EXPECT_EQ(editor.getHistory().applied.size(), 0u);
}

TEST_F(PixelSelectionsTest, FillPaintsTheSelectionAsOneEdit) {
    const Uuid asset = addPicture(40, 20);
    const Layer layer = photo("Photo", asset);
    ProjectEditor& editor = openPage({200, 200}, {layer});
    const Project before = editor.getProject();
    editor.setSelectionMask(maskWith(40, 20, {30, 0, 10, 10}), layer.id, SelectionMode::replace);
    bool ended = false;
    // The arguments 0, 1, 0, 1 come out as opaque green.
    editor.fillPixelSelection(0, 1, 0, 1, [&] { ended = true; });
    drainBackgroundWork();
    ASSERT_TRUE(ended);
    const Layer filled = at(editor, 0);
    const QImage picture = pictureOf(assetOf(filled));
    EXPECT_EQ(picture.pixelColor(35, 5), QColor(Qt::green));
    // Same column as the filled pixel but below row 9, so it lies outside the mask and keeps its
    // blue.
    EXPECT_EQ(picture.pixelColor(35, 15), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(filled.content.get<LayerContent::Image>()->originalAssetID, asset);
    // A fill keeps the selection, unlike copying, cutting and cropping, which clear it.
    EXPECT_TRUE(editor.getPixelSelection());
    EXPECT_FALSE(app->getToast());
    expectOneEntryUndone(editor, before, "Fill");
}

TEST_F(PixelSelectionsTest, CropToSelectionOnARotatedFlippedLayerKeepsThePixelsInPlace) {
    const Uuid asset = addPicture(40, 20);
    Layer layer = photo("Photo", asset, {{100, 100}, {200, 100}});  // 5 page units a pixel
    layer.rotation = 90;
    layer.flipX = true;
    ProjectEditor& editor = openPage({400, 400}, {layer});
    const Project before = editor.getProject();
    editor.setSelectionMask(maskWith(40, 20, {0, 0, 10, 10}), layer.id, SelectionMode::replace);
    // The result is read straight after the call, with no background work to drain.
    editor.cropToSelection();
    const Layer cropped = at(editor, 0);
    // Ten of 40 columns and ten of 20 rows make the fractions 0.25 and 0.5.
    EXPECT_EQ(cropped.content.get<LayerContent::Image>()->crop, (Rect{{0, 0}, {0.25, 0.5}}));
    // The box's centre, picture point (5, 5), was at (125, 125) in the frame: (-75, -25) from
    // its centre, (75, -25) flipped, (25, 75) turned by 90°.
    EXPECT_NEAR(cropped.frame.midX(), 225, 1e-9);
    // The old frame's centre is (200, 150), and adding the turned offset (25, 75) gives (225,
    // 225).
    EXPECT_NEAR(cropped.frame.midY(), 225, 1e-9);
    // Ten pixels at 5 units each make 50. The frame's size is measured before the rotation, so the
    // quarter turn does not enter into it.
    EXPECT_NEAR(cropped.frame.width(), 50, 1e-9);
    EXPECT_NEAR(cropped.frame.height(), 50, 1e-9);
    EXPECT_FALSE(editor.getPixelSelection());
    expectOneEntryUndone(editor, before, "Crop to selection");
}

TEST_F(PixelSelectionsTest, PicturesOpenAtTheirOwnSizeUpToTheCap) {
    struct Case {
        int width;
        int expectedWidth;
        bool reduced;
    };
    // The cap is 8192 pixels: 9000 is scaled down and reported as reduced, 5000 stays as it is,
    // and 300 is not enlarged.
    for (const Case& c : {Case{5000, 5000, false}, Case{9000, 8192, true}, Case{300, 300, false}}) {
        // Two rows are enough to test the width and keep even the widest picture small.
        Layer layer = photo("Photo", addPicture(c.width, 2));
        const std::optional<LayerPixels> pixels = loadLayerPicture(layer);
        ASSERT_TRUE(pixels) << c.width;
        EXPECT_EQ(pixels->picture.width(), c.expectedWidth);
        EXPECT_EQ(pixels->reduced, c.reduced);
    }
    // A layer without a picture gives no value instead of an empty picture.
    EXPECT_FALSE(loadLayerPicture(box("Shape", {{0, 0}, {1, 1}})));
}

}  // namespace
}  // namespace pelmora
