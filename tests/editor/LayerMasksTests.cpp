// The Masks tab's operations on a real editor and library: plain masks checked by an
// independent PNG decoder, the selection and the subject made masks, the switches, one live
// "Feather" entry, and the bake against OpenCV's Gaussian blur; work that finishes after its
// layer came to show another picture changes nothing.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "editor/LayerMasks.h"
#include "editor/LayerPageFixture.h"
#include "render/MaskBake.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/SubjectPictures.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

class LayerMasksTest : public LayerPageTest {
protected:
    // Stores the image in the library as a PNG, which loses nothing, so the pixel values a test
    // sets are the ones that are read back. A failed add is reported and gives a default Uuid.
    Uuid addPicture(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The string_view owns nothing and points into bytes, which therefore has to stay alive
        // and unchanged during the call.
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, "Pic", "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
    // The default frame has the same 240 by 160 size as the flat pictures made for the subject
    // tests.
    Layer photo(const std::string& name, const Uuid& asset, Rect frame = {{0, 0}, {240, 160}}) {
        Layer layer = box(name, frame);
        layer.content = imageOf(asset);
        return layer;
    }
    // For picture layers only, as the pointer is read without a check. The reference points into
    // the given layer, so on a temporary it must be used up within the same statement.
    static const ImageContent& contentOf(const Layer& layer) {
        return *layer.content.get<LayerContent::Image>();
    }
    // A missing or unreadable file gives an empty string, which the callers then see as too few
    // bytes or as a failed decode.
    static std::string fileBytes(const Uuid& asset) {
        const auto url = AssetFiles::shared().lookupURL(asset);
        if (!url) return {};
        QFile file(QString::fromStdString(url->string()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }
    // The file decoded by OpenCV as stored: grey files give one channel.
    static cv::Mat decodedAsStored(const Uuid& asset) {
        const std::string bytes = fileBytes(asset);
        // The Mat wraps the bytes without copying them, and its constructor wants a pointer that
        // is not const, although imdecode only reads. IMREAD_UNCHANGED keeps the number of
        // channels and the alpha; the default flag would turn everything into three colour
        // channels.
        return cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data())),
                            cv::IMREAD_UNCHANGED);
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

TEST_F(LayerMasksTest, PlainMasksAreGreyPNGsThatReplaceTheMaskAndTakeTheMaskBrush) {
    struct Case {
        bool reveal;
        const char* entry;
        int grey;
    };
    for (const Case& c : {Case{true, "Reveal all", 255}, Case{false, "Hide all", 0}}) {
        SCOPED_TRACE(c.entry);
        Layer layer = box("Box", {{10, 10}, {100, 100}});
        // Each setting starts as the opposite of what is expected later: inverted, feathered by 12
        // and switched off. A setting carried over from the old mask would therefore show.
        layer.mask = LayerMask{Uuid::random(), true, 12, false};
        ProjectEditor& editor = openPage({400, 400}, {layer});
        fillMask(editor, layer.id, c.reveal);
        EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{c.entry});
        EXPECT_EQ(editor.getTool(), CanvasTool::maskBrush);
        const Layer after = find(editor, "Box");
        ASSERT_TRUE(after.mask);
        EXPECT_FALSE(after.mask->inverted);
        EXPECT_EQ(after.mask->feather, 0);
        EXPECT_TRUE(after.mask->enabled);
        const std::optional<Asset> asset = app->getLibrary().findAsset(after.mask->assetID);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->name, "Mask");
        EXPECT_EQ(asset->origin, AssetOrigin::edited("mask"));
        // The PNG's own header says grey (colour type 0), and OpenCV reads one channel.
        const std::string bytes = fileBytes(after.mask->assetID);
        // The colour type is byte 25 of a PNG: 8 bytes of signature, 4 of chunk length, 4 of chunk
        // name, 4 each of width and height, and 1 of bit depth come before it. At least 26 bytes
        // are needed to read it.
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[25], 0);
        const cv::Mat decoded = decodedAsStored(after.mask->assetID);
        ASSERT_EQ(decoded.channels(), 1);
        EXPECT_EQ(decoded.cols, kFillMaskSide);
        EXPECT_EQ(decoded.rows, kFillMaskSide);
        // The smallest and the largest value must both be the case's grey, which proves that the
        // whole mask is flat.
        double low = 0, high = 0;
        cv::minMaxLoc(decoded, &low, &high);
        EXPECT_EQ(low, c.grey);
        EXPECT_EQ(high, c.grey);
        app->closeEditor();
    }
}

TEST_F(LayerMasksTest, TheSelectionBecomesTheMaskOnlyOnItsOwnLayer) {
    const Uuid asset = addPicture(testing::makeFlatPicture(100, 80));
    const Layer picture = photo("Photo", asset);
    const Layer other = box("Box", {{0, 0}, {50, 50}});
    ProjectEditor& editor = openPage({400, 400}, {picture, other});
    // The selection is as large as the picture, 100 by 80, and not as the 240 by 160 frame: it is
    // kept in picture pixels.
    QImage selected(100, 80, QImage::Format_Grayscale8);
    selected.fill(0);
    for (int y = 10; y < 40; ++y)
        for (int x = 20; x < 60; ++x) selected.scanLine(y)[x] = 255;
    // The selection carries the id of the layer it was made on, and this is what makes the call
    // for the other layer below do nothing.
    editor.setPixelSelection(PixelSelection{picture.id, std::make_shared<const QImage>(selected),
                                            traceMaskOutline(selected)});
    // Another layer's button does nothing, and the selection stays.
    maskFromSelection(editor, other.id);
    EXPECT_TRUE(editor.getPixelSelection());
    EXPECT_TRUE(editor.getHistory().applied.empty());

    maskFromSelection(editor, picture.id);
    EXPECT_FALSE(editor.getPixelSelection());
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Mask from selection"});
    const Layer after = find(editor, "Photo");
    ASSERT_TRUE(after.mask);
    const cv::Mat decoded = decodedAsStored(after.mask->assetID);
    ASSERT_EQ(decoded.channels(), 1);
    // OpenCV takes the row first, so this is y 20 and x 30, inside the selected block of x 20 to
    // 59 and y 10 to 39. The next check, at y 60, lies below it.
    EXPECT_EQ(decoded.at<uchar>(20, 30), 255);
    EXPECT_EQ(decoded.at<uchar>(60, 30), 0);
}

TEST_F(LayerMasksTest, TheSubjectMaskHidesTheBackdropOrSaysNoneWasFound) {
    const Uuid disc = addPicture(testing::makeDiscPicture({}));
    const Uuid flat = addPicture(testing::makeFlatPicture(240, 160));
    const Layer discLayer = photo("Disc", disc);
    const Layer flatLayer = photo("Flat", flat);
    ProjectEditor& editor = openPage({400, 400}, {discLayer, flatLayer});

    // Unset means that the callback has not run yet, while false means that it ran and nothing was
    // changed.
    std::optional<bool> result;
    makeSubjectMask(editor, discLayer.id, [&](bool changed) { result = changed; });
    drainBackgroundWork();
    ASSERT_EQ(result, true);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Subject mask"});
    const Layer masked = find(editor, "Disc");
    ASSERT_TRUE(masked.mask);
    const QImage stored(QString::fromStdString(AssetFiles::shared().lookupURL(masked.mask->assetID)->string()));
    EXPECT_GE(testing::discIoU(stored.convertToFormat(QImage::Format_Grayscale8), {}), 0.8);

    // Without the reset, the true of the first layer would still be here if the second callback
    // never came.
    result.reset();
    makeSubjectMask(editor, flatLayer.id, [&](bool changed) { result = changed; });
    drainBackgroundWork();
    EXPECT_EQ(result, false);
    EXPECT_EQ(toastText(), std::string(kNoSubjectToast));
    EXPECT_FALSE(find(editor, "Flat").mask);
    // Still the one entry from the disc: a search that finds nothing records none.
    EXPECT_EQ(editor.getHistory().applied.size(), 1u);
}

TEST_F(LayerMasksTest, ASubjectOrBakeFinishingAfterThePictureChangedChangesNothing) {
    const Uuid disc = addPicture(testing::makeDiscPicture({}));
    const Uuid other = addPicture(testing::makeFlatPicture(240, 160, 40));
    Layer layer = photo("Disc", disc);
    const Uuid white = addPicture(testing::makeFlatPicture(240, 160, 255));
    ProjectEditor& editor = openPage({400, 400}, {layer});

    std::optional<bool> subject;
    makeSubjectMask(editor, layer.id, [&](bool changed) { subject = changed; });
    // Before the worker's result comes back, the layer shows another picture.
    editor.updateLayer(layer.id, "Replace", [&](Layer& l) {
        l.content.getMutable<LayerContent::Image>()->assetID = other;
    });
    drainBackgroundWork();
    EXPECT_EQ(subject, false);
    EXPECT_FALSE(find(editor, "Disc").mask);

    editor.updateLayer(layer.id, "Mask", [&](Layer& l) { l.mask = LayerMask{white, false, 0, true}; });
    std::optional<bool> baked;
    applyMask(editor, layer.id, [&](bool changed) { baked = changed; });
    // The bake began on the flat picture and ends with the disc in its place. Had it been stored
    // anyway, the layer would show the old picture again and lose its mask.
    editor.updateLayer(layer.id, "Replace", [&](Layer& l) {
        l.content.getMutable<LayerContent::Image>()->assetID = disc;
    });
    drainBackgroundWork();
    EXPECT_EQ(baked, false);
    EXPECT_EQ(contentOf(find(editor, "Disc")).assetID, disc);
    EXPECT_TRUE(find(editor, "Disc").mask);
    // These are the three updateLayer calls of the test itself; neither the subject nor the bake
    // added an entry.
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Replace", "Mask", "Replace"}));

    // An editor closed meanwhile hears nothing back and stores nothing.
    const std::size_t assets = app->getLibrary().assets().size();
    std::optional<bool> late;
    // Both jobs have something to work on here, since the layer shows the disc again and still has
    // the mask that was not baked in. They share one result, so if it stays unset, neither
    // callback has run.
    makeSubjectMask(editor, layer.id, [&](bool changed) { late = changed; });
    applyMask(editor, layer.id, [&](bool changed) { late = changed; });
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_FALSE(late);
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
}

TEST_F(LayerMasksTest, SwitchesActOnEverySelectedLayerWithAMask) {
    Layer a = box("A", {{0, 0}, {50, 50}});
    a.mask = LayerMask{Uuid::random(), false, 0, true};
    Layer b = box("B", {{60, 0}, {50, 50}});
    b.mask = LayerMask{Uuid::random(), false, 0, true};
    const Layer bare = box("Bare", {{120, 0}, {50, 50}});
    ProjectEditor& editor = openPage({400, 400}, {a, b, bare});
    editor.setSelection({a.id, b.id, bare.id});

    // The calls set a given state rather than flip it, so after them all selected masks agree,
    // whatever each one had before.
    setMaskEnabled(editor, false);
    setMaskInverted(editor, true);
    // The three live values end up in a single "Feather" entry once the gesture ends, and the last
    // one is kept with its fraction.
    for (double f : {3.0, 7.5, 12.7}) setMaskFeatherLive(editor, f);
    editor.endGesture();
    for (const char* name : {"A", "B"}) {
        const Layer layer = find(editor, name);
        ASSERT_TRUE(layer.mask) << name;
        EXPECT_FALSE(layer.mask->enabled);
        EXPECT_TRUE(layer.mask->inverted);
        EXPECT_DOUBLE_EQ(layer.mask->feather, 12.7);
    }
    // A layer without a mask may be part of the selection, but the switches must not give it one.
    EXPECT_FALSE(find(editor, "Bare").mask);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Mask", "Invert mask", "Feather"}));
    deleteMask(editor);
    EXPECT_FALSE(find(editor, "A").mask);
    EXPECT_FALSE(find(editor, "B").mask);
    EXPECT_EQ(editor.getHistory().applied.back(), "Delete mask");
}

TEST_F(LayerMasksTest, TheBakeScaleFollowsTheCropAndFrame) {
    Layer layer = photo("P", Uuid::random(), {{0, 0}, {500, 300}});
    layer.content.getMutable<LayerContent::Image>()->crop = Rect{{0.25, 0}, {0.5, 1}};
    // The crop shows half of the 2000 pixels, so 1000 pixels lie across a frame 500 wide, which
    // makes 2 pixels for each unit.
    EXPECT_DOUBLE_EQ(maskBakeScale(layer, 2000), 2.0);
    layer.frame.size.width = 0;
    // A width of zero counts as 1, which gives 1000 / 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(maskBakeScale(layer, 2000), 1000.0);
}

TEST_F(LayerMasksTest, ApplyBakesTheFeatheredMaskAsOpenCVBlursItAndKeepsTheFirstOriginal) {
    constexpr int w = 200, h = 100;
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(qRgb(30, 160, 90));
    const Uuid pictureID = addPicture(picture);
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    // The right half, from x 100 on, is white, so the blur has one hard edge to soften, far from
    // both sides of the picture.
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) mask.scanLine(y)[x] = 255;
    const Uuid maskID = addPicture(mask);
    // Frame 200 wide on a 200-pixel picture: the feather is in pixels.
    Layer layer = photo("Leaf", pictureID, {{0, 0}, {200, 100}});
    layer.mask = LayerMask{maskID, false, 20, false};  // off: the bake ignores the switch
    ProjectEditor& editor = openPage({400, 400}, {layer});

    std::optional<bool> baked;
    applyMask(editor, layer.id, [&](bool changed) { baked = changed; });
    drainBackgroundWork();
    ASSERT_EQ(baked, true);
    const Layer after = find(editor, "Leaf");
    EXPECT_FALSE(after.mask);
    // The asset shown is now the baked one, and the unmasked picture stays reachable through
    // originalAssetID.
    EXPECT_EQ(contentOf(after).originalAssetID, pictureID);
    const std::optional<Asset> asset = app->getLibrary().findAsset(contentOf(after).assetID);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name, "Leaf");
    EXPECT_EQ(asset->origin, AssetOrigin::edited("apply-mask"));

    // The stored alpha is the mask blurred by OpenCV with sigma 20, edges repeated.
    const cv::Mat grey(h, w, CV_8UC1, mask.bits(), std::size_t(mask.bytesPerLine()));
    cv::Mat expected;
    // A size of zero lets OpenCV work out the kernel from sigma. Repeating the edges keeps the
    // white half white up to the right border, where a black border would darken it.
    cv::GaussianBlur(grey, expected, cv::Size(0, 0), 20, 20, cv::BORDER_REPLICATE);
    const cv::Mat stored = decodedAsStored(contentOf(after).assetID);
    ASSERT_EQ(stored.channels(), 4);
    // The largest difference over the whole picture counts, and one grey level is allowed for
    // rounding.
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            worst = std::max(worst, std::abs(int(stored.at<cv::Vec4b>(y, x)[3]) - expected.at<uchar>(y, x)));
    EXPECT_LE(worst, 1);
    // Colour stays where the mask shows it.
    const cv::Vec4b shown = stored.at<cv::Vec4b>(50, 190);
    EXPECT_NEAR(shown[2], 30, 2);
    EXPECT_NEAR(shown[1], 160, 2);

    // A second bake (an inverted mask) keeps the first original.
    editor.updateLayer(layer.id, "Mask", [&](Layer& l) { l.mask = LayerMask{maskID, true, 0, true}; });
    baked.reset();
    applyMask(editor, layer.id, [&](bool changed) { baked = changed; });
    drainBackgroundWork();
    ASSERT_EQ(baked, true);
    const Layer twice = find(editor, "Leaf");
    EXPECT_EQ(contentOf(twice).originalAssetID, pictureID);
    const cv::Mat second = decodedAsStored(contentOf(twice).assetID);
    ASSERT_EQ(second.channels(), 4);
    EXPECT_LE(second.at<cv::Vec4b>(50, 190)[3], 1);  // hidden by the inverted mask
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"Apply mask", "Mask", "Apply mask"}));

    // Other layers and layers without a mask are left alone.
    const Layer plain = box("Box", {{0, 0}, {10, 10}});
    // Added without an undo entry, after the history has been checked.
    editor.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(plain); });
    baked.reset();
    applyMask(editor, plain.id, [&](bool changed) { baked = changed; });
    // No background work is drained before this check, so a refusal has to call back before
    // applyMask returns.
    EXPECT_EQ(baked, false);
    baked.reset();
    // The second bake has used up this layer's mask, so there is nothing left to apply.
    applyMask(editor, layer.id, [&](bool changed) { baked = changed; });
    EXPECT_EQ(baked, false);
}

TEST(MaskBake, RefusesEmptyAndHugePicturesAndStretchesASmallMask) {
    QImage mask(10, 10, QImage::Format_Grayscale8);
    mask.fill(255);
    EXPECT_FALSE(bakeMaskImage(QImage(), mask, LayerMask{}, 1));
    // Just 20000 pixels in all, and still refused: the length of a side counts here, not the area.
    EXPECT_FALSE(bakeMaskImage(QImage(20000, 1, QImage::Format_RGB32), mask, LayerMask{}, 1));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The 10 by 10 mask has to be stretched by 4 across and by 2 down. Laid on unscaled, it would
    // not reach the last pixel, (39, 19), which is checked below.
    const std::optional<QImage> baked = bakeMaskImage(picture, mask, LayerMask{}, 1);
    ASSERT_TRUE(baked);
    EXPECT_EQ(baked->size(), QSize(40, 20));
    EXPECT_EQ(qAlpha(baked->pixel(39, 19)), 255);
}

}  // namespace
}  // namespace pelmora
