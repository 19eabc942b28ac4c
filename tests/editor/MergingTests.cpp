/*
 * Merges and rasterises layers on an open page and checks the layer that results, its stored
 * picture and the undo entries. A merge runs in the background: it is started on the editor, ends
 * when the background work is drained, and only then is the page read. Tests that interfere do so
 * between those two steps. The last test needs no editor, since it works out layer bounds from
 * plain layers and a page.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "editor/LayerPageFixture.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::LayerPageTest;

class MergingTest : public LayerPageTest {
protected:
    static Layer colorBox(const std::string& name, Rect frame, RGBA color = {1, 0, 0, 1}) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::color(Fill::color(color));
        layer.frame = frame;
        return layer;
    }
    static Layer textLayer(const std::string& name, Rect frame) {
        Layer layer;
        layer.name = name;
        layer.content = LayerContent::text({"Hi", {}});
        layer.frame = frame;
        return layer;
    }
    // Runs a merge to its end.
    void merge(ProjectEditor& editor, const std::set<Uuid>& ids, const std::string& name) {
        bool ended = false;
        editor.mergeLayers(ids, name, [&] { ended = true; });
        drainBackgroundWork();
        EXPECT_TRUE(ended);
    }
    static const Design& page(const ProjectEditor& editor) { return editor.getCurrentDesign(); }
    // The merged picture of a layer as stored in the library.
    QImage picture(const Layer& layer) {
        const ImageContent* image = layer.content.get<LayerContent::Image>();
        EXPECT_TRUE(image);
        if (!image) return {};
        const auto url = AssetFiles::shared().lookupURL(image->assetID);
        EXPECT_TRUE(url);
        return url ? QImage(QString::fromStdString(url->string())) : QImage();
    }
    // A library picture `width` pixels wide.
    Uuid addPicture(int width) {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<Asset> asset =
            app->getLibrary().addData(std::string_view(bytes.constData(), bytes.size()),
                                      AssetKind::image, "Pic", "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return asset ? asset->id : Uuid();
    }
};

TEST_F(MergingTest, MergingTwoLayersMakesOnePictureInTheUpperOnesPlace) {
    const Layer shape = box("Shape", {{10, 10}, {40, 40}});
    const Layer text = textLayer("Title", {{30, 30}, {50, 20}});
    const Layer other = colorBox("Other", {{0, 0}, {5, 5}});
    ProjectEditor& editor = openPage({200, 200}, {shape, text, other});
    const Project before = editor.getProject();
    merge(editor, {shape.id, text.id}, "Merge layers");

    ASSERT_EQ(page(editor).layers.size(), 2u);
    // Copied out of the page, because the undo below replaces the layers while the values are
    // still of use.
    const Layer merged = page(editor).layers[0];
    EXPECT_EQ(merged.name, "Title (merged)");
    EXPECT_EQ(merged.blend, BlendMode::normal);
    EXPECT_EQ(merged.opacity, 1);
    // The union of both frames: x runs from 10 to 30 + 50 = 80 and y from 10 to 50, which gives 70
    // × 40 at (10, 10).
    EXPECT_EQ(merged.frame, (Rect{{10, 10}, {70, 40}}));
    EXPECT_EQ(page(editor).layers[1].id, other.id);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{merged.id});
    EXPECT_EQ(editor.getHistory().applied.back(), "Merge layers");
    const std::optional<Asset> asset =
        app->getLibrary().findAsset(merged.content.get<LayerContent::Image>()->assetID);
    ASSERT_TRUE(asset);
    // The stored picture takes the upper layer's bare name; "(merged)" is added to the layer
    // alone.
    EXPECT_EQ(asset->name, "Title");
    editor.undo();
    EXPECT_EQ(editor.getProject().designs, before.designs);
}

TEST_F(MergingTest, RasterisingKeepsNameBlendAndDrawsTheOpacityIntoThePicture) {
    Layer faded = colorBox("Faded", {{0, 0}, {20, 20}}, {0, 0, 0, 1});
    faded.blend = BlendMode::multiply;
    faded.opacity = 0.5;
    Layer text = textLayer("Words", {{40, 40}, {20, 10}});
    text.blend = BlendMode::multiply;
    Layer picture = colorBox("Kept", {{0, 50}, {10, 10}});
    // The id belongs to no stored picture. That does no harm here, because a picture layer is left
    // as it is and its file is not needed.
    picture.content = LayerContent::image({Uuid::random()});
    ProjectEditor& editor = openPage({100, 100}, {faded, text, picture});
    editor.setSelection({faded.id, text.id, picture.id});
    editor.rasterizeSelectedLayers();
    drainBackgroundWork();
    drainBackgroundWork();

    const auto& layers = page(editor).layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].name, "Faded");
    EXPECT_EQ(layers[0].blend, BlendMode::multiply);
    // The opacity is now part of the pixels, so the layer goes back to 1; keeping 0.5 would fade
    // it twice. The blend mode stays on the layer, as it depends on what lies below.
    EXPECT_EQ(layers[0].opacity, 1);
    EXPECT_EQ(layers[1].name, "Words");
    EXPECT_EQ(layers[2].id, picture.id);  // pictures are not rasterised
    // Black at half opacity has alpha 0.5 × 255 = 127.5, hence 128 give or take 2. The local layer
    // named picture hides the helper, so the call needs this->.
    EXPECT_NEAR(qAlpha(this->picture(layers[0]).pixel(5, 5)), 128, 2);
    const std::vector<std::string>& history = editor.getHistory().applied;
    // Each rasterised layer makes its own entry, so two layers take two undo steps.
    EXPECT_EQ(std::count(history.begin(), history.end(), "Rasterize"), 2);
}

TEST_F(MergingTest, NothingToMerge) {
    Layer outside = colorBox("Outside", {{300, 300}, {10, 10}});
    Layer outside2 = colorBox("Outside 2", {{320, 0}, {10, 10}});
    Layer group = LayerPageTest::group("Group");
    Layer lowest = colorBox("Lowest", {{0, 0}, {10, 10}});
    // Both go in the group so that Lowest has no sibling beneath it. The outside layers come
    // earlier on the page but have another parent, so they are no partners for a merge down.
    lowest.parentID = group.id;
    Layer upper = colorBox("Upper", {{0, 0}, {10, 10}});
    upper.parentID = group.id;
    ProjectEditor& editor = openPage({100, 100}, {outside, outside2, group, lowest, upper});
    const std::size_t entries = editor.getUndoStack().size();

    merge(editor, {outside.id, outside2.id}, "Merge layers");  // wholly off the page
    editor.setSelection({lowest.id});                          // the lowest of its group
    editor.mergeSelectedLayers();
    editor.setSelection({outside.id});  // the lowest top-level layer
    editor.mergeSelectedLayers();
    drainBackgroundWork();
    EXPECT_EQ(editor.getUndoStack().size(), entries);
    EXPECT_EQ(page(editor).layers.size(), 5u);
    // Having nothing to merge is not a failure, so no message is shown, unlike when a merge loses
    // its top layer.
    EXPECT_FALSE(app->getToast());
}

TEST_F(MergingTest, HiddenLayersGoWithoutWideningAndVisibleMergesSkipHiddenBases) {
    Layer a = colorBox("A", {{0, 0}, {10, 10}});
    Layer hidden = colorBox("Hidden", {{50, 50}, {40, 40}});
    hidden.isVisible = false;
    ProjectEditor& editor = openPage({100, 100}, {a, hidden});
    merge(editor, {a.id, hidden.id}, "Merge layers");
    ASSERT_EQ(page(editor).layers.size(), 1u);
    // The hidden layer is removed with the merge but adds nothing to the bounds; counting it would
    // have given a 90 × 90 frame.
    EXPECT_EQ(page(editor).layers[0].frame, (Rect{{0, 0}, {10, 10}}));

    // Merge visible: one visible layer does nothing; a clipped layer on a hidden base stays.
    Layer base = colorBox("Base", {{0, 0}, {10, 10}});
    base.isVisible = false;
    Layer clipped = colorBox("Clipped", {{0, 0}, {10, 10}});
    clipped.clipped = true;
    Layer b = colorBox("B", {{20, 0}, {10, 10}});
    Layer c = colorBox("C", {{40, 0}, {10, 10}});
    // B is the one layer that can be merged here: Base is hidden and Clipped depends on it,
    // although its own visible flag is set.
    ProjectEditor& second = openPage({100, 100}, {base, clipped, b});
    second.mergeVisibleLayers();
    drainBackgroundWork();
    EXPECT_EQ(page(second).layers.size(), 3u);
    // With C there are two layers to merge. B and C become one, while Base and Clipped keep their
    // places, so three layers remain.
    ProjectEditor& third = openPage({100, 100}, {base, clipped, b, c});
    third.mergeVisibleLayers();
    drainBackgroundWork();
    ASSERT_EQ(page(third).layers.size(), 3u);
    EXPECT_EQ(page(third).layers[1].id, clipped.id);
    EXPECT_EQ(page(third).layers[2].name, "C (merged)");
    EXPECT_EQ(third.getHistory().applied.back(), "Merge visible");
}

TEST_F(MergingTest, TheScaleFollowsTheDensestPictureWithinItsCaps) {
    struct Case {
        int assetWidth;
        double pageWidth;
        double layerWidth;
        int pictureWidth;
    };
    for (const Case& c :
         {Case{1200, 400, 300, 1200}, Case{600, 400, 300, 600}, Case{1200, 2000, 2000, 4096}}) {
        Layer image = colorBox("Image", {{0, 0}, {300, 10}});
        image.content = imageOf(addPicture(c.assetWidth));
        Layer wide = colorBox("Wide", {{0, 20}, {c.layerWidth, 10}});
        ProjectEditor& editor = openPage({c.pageWidth, 100}, {image, wide});
        merge(editor, {image.id, wide.id}, "Merge layers");
        ASSERT_EQ(page(editor).layers.size(), 1u) << c.assetWidth;
        EXPECT_EQ(picture(page(editor).layers[0]).width(), c.pictureWidth) << c.assetWidth;
    }
}

TEST_F(MergingTest, AMergeWhoseTopLayerWentChangesNothing) {
    Layer a = colorBox("A", {{0, 0}, {10, 10}});
    Layer b = colorBox("B", {{20, 0}, {10, 10}});
    ProjectEditor& editor = openPage({100, 100}, {a, b});
    const std::size_t assets = app->getLibrary().assets().size();
    bool ended = false;
    editor.mergeLayers({a.id, b.id}, "Merge layers", [&] { ended = true; });
    // Index 1 is B, the upper of the two, whose place the merged layer would have taken.
    editor.editCurrentDesign("Delete", [&](Design& d) { d.layers.erase(1); });
    // Counted after the deletion, so that its own entry is not mistaken for one made by the merge.
    const std::size_t entries = editor.getUndoStack().size();
    drainBackgroundWork();
    EXPECT_TRUE(ended);
    EXPECT_EQ(editor.getUndoStack().size(), entries);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Couldn't merge these layers");
    EXPECT_EQ(app->getLibrary().assets().size(), assets);

    // Closed before the render returns: nothing happens.
    ProjectEditor& closing = openPage({100, 100}, {a, b});
    // The id is copied first because the editor must not be used once it is closed. The project is
    // then loaded again by that id to see what was stored.
    const Uuid project = closing.getProject().id;
    closing.mergeLayers({a.id, b.id}, "Merge layers");
    app->closeEditor();
    drainBackgroundWork();
    EXPECT_EQ(app->getProjects().load(project)->designs[0].layers.size(), 2u);
}

TEST(LayerBounds, RotationEffectsPinsAndGroups) {
    Layer layer;
    layer.frame = {{10, 10}, {100, 50}};
    layer.rotation = 90;
    // A quarter turn about the centre (60, 35) swaps the half sizes 50 and 25, so x runs from 35
    // to 85 and y from -15 to 85.
    const Rect turned = ProjectEditor::frameBounds(layer);
    EXPECT_NEAR(turned.minX(), 35, 1e-9);
    EXPECT_NEAR(turned.minY(), -15, 1e-9);
    EXPECT_NEAR(turned.width(), 50, 1e-9);
    EXPECT_NEAR(turned.height(), 100, 1e-9);

    layer.rotation = 0;
    layer.effects.glow = GlowEffect{{1, 1, 1, 1}, 5, 1};           // 10
    layer.corners = CornerPins{{2.5, 0}, {0, 0}, {0, 0}, {0, 0}};  // 3
    // The margins add up: 10 for the glow, twice its radius of 5, and 3 for the corner moved by
    // 2.5, rounded up. With 13 on each side, 10 - 13 = -3, 100 + 26 = 126 and 50 + 26 = 76.
    EXPECT_EQ(ProjectEditor::frameBounds(layer), (Rect{{-3, -3}, {126, 76}}));

    Design page;
    page.size = {500, 500};
    Layer group;
    group.content = LayerContent::group({});
    group.effects.shadow = ShadowEffect{{0, 0, 0, 1}, 1, 0, 0};  // 2
    Layer member;
    member.frame = {{0, 0}, {10, 10}};
    member.parentID = group.id;
    Layer hidden = member;
    // The copy brought the member's id with it, and two layers on a page must not share one.
    hidden.id = Uuid::random();
    hidden.frame = {{100, 100}, {10, 10}};
    hidden.isVisible = false;
    Layer adjustment;
    adjustment.content = LayerContent::adjustment({});
    Layer cover;
    cover.content = LayerContent::color(Fill::color({1, 1, 1, 1}));
    cover.frame = {{0, 0}, {500, 500}};
    cover.parentID = group.id;
    page.layers = {group, member, hidden, adjustment, cover};
    EXPECT_FALSE(ProjectEditor::layerBounds(adjustment, page));
    // The cover stretches the group to 500 × 500, and the group's shadow adds 2 on each side.
    EXPECT_EQ(ProjectEditor::layerBounds(group, page), (Rect{{-2, -2}, {504, 504}}));
    // The cover fills the whole given rectangle, so it is left out, and the hidden layer does not
    // count either. That leaves the 10 × 10 member plus 2 on each side; with the hidden layer it
    // would be 114 × 114.
    EXPECT_EQ(ProjectEditor::contentBounds(group, page, {{0, 0}, {500, 500}}),
              (Rect{{-2, -2}, {14, 14}}));
}

}  // namespace
}  // namespace pelmora
