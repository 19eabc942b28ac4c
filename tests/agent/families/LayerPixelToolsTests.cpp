// Masks, corner distortion, merging, pixel selections, gradient layers and the page's size,
// through the checked call on a real editor, probed on the rendered page and decoded pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "agent/families/LayerToolFixture.h"
#include "render/RasterSession.h"
#include "render/SelectionMasks.h"

namespace pelmora::testing {
namespace {

// Each test opens a small page, runs tools on it and checks the layers, the history, the library
// or the pixels. Opening a page starts a new project with an empty history, while the library
// lives on in the app, so asset counts are compared with a number noted beforehand. Colours are
// probed either on the rendered page or in the decoded file behind a layer or mask, which
// separates what a tool stored from how it is drawn. One test closes the project while a call is
// still waiting, and so drives the task itself.
class LayerPixelTools : public LayerToolTest {
protected:
    static QImage plain(int w, int h, QColor color) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }
    // Only for image layers: the content is dereferenced without a check. The result refers into
    // the layer, so the callers read the asset id from it at once.
    static const ImageContent& imageOf(const Layer& layer) {
        return *layer.content.get<LayerContent::Image>();
    }
    static int alphaAt(const QImage& image, int x, int y) {
        return qAlpha(image.pixel(x, y));
    }
};

TEST_F(LayerPixelTools, MasksAreMadeSwitchedAndFeathered) {
    const Uuid asset = addPicture(plain(40, 20, QColor(200, 60, 30)));
    openPage({100, 50}, {imageLayer("Photo", asset, {{0, 0}, {80, 40}}),
                         colorLayer("Box", {0, 0, 1, 1}, {{60, 20}, {30, 20}})});
    const std::string box = idOf("Box"), photo = idOf("Photo");
    const std::size_t assets = assetCount();

    // One call makes one history entry and one new library picture, the mask itself.
    EXPECT_EQ(callJSON("set_layer_mask", {{"layer_id", box}, {"action", "hide_all"}}), (Json{{"mask", true}}));
    EXPECT_EQ(history(), std::vector<std::string>{"Mask"});
    EXPECT_EQ(assetCount(), assets + 1);
    // A copy, so it stays as it was when the later calls replace the layer's mask. Comparing it
    // with a mask built from its own id leaves only the other values to be tested.
    const LayerMask mask = *layerNamed("Box").mask;
    EXPECT_EQ(mask, (LayerMask{mask.assetID, false, 0, true}));
    const QImage black = pictureOf(mask.assetID);
    // The mask has its own resolution, unrelated to the 30 by 20 box. It carries no alpha channel:
    // grey 0 hides, and 255, as reveal_all writes below, shows.
    EXPECT_EQ(black.size(), QSize(512, 512));
    EXPECT_FALSE(black.hasAlphaChannel());
    EXPECT_EQ(qGray(black.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(black.pixel(511, 511)), 0);
    EXPECT_TRUE(near(probe(renderPage(), 85, 45), opaque(255, 255, 255)));  // the box is gone

    // An action and a feather in one call are two steps in the history, the mask first and then
    // its feather.
    callJSON("set_layer_mask", {{"layer_id", box}, {"action", "reveal_all"}, {"feather", 12}});
    EXPECT_EQ(history(), (std::vector<std::string>{"Mask", "Mask", "Feather"}));
    EXPECT_EQ(layerNamed("Box").mask->feather, 12);
    EXPECT_EQ(qGray(pictureOf(layerNamed("Box").mask->assetID).pixel(3, 3)), 255);
    // A feather works without an action, and a negative one is held to 0.
    callJSON("set_layer_mask", {{"layer_id", box}, {"feather", -3}});
    EXPECT_EQ(layerNamed("Box").mask->feather, 0);
    callJSON("set_layer_mask", {{"layer_id", box}, {"action", "invert"}});
    EXPECT_TRUE(layerNamed("Box").mask->inverted);
    callJSON("set_layer_mask", {{"layer_id", box}, {"action", "disable"}});
    EXPECT_FALSE(layerNamed("Box").mask->enabled);
    // The answer tells whether the layer has a mask after the call, so deleting gives false.
    EXPECT_EQ(callJSON("set_layer_mask", {{"layer_id", box}, {"action", "delete"}}), (Json{{"mask", false}}));
    EXPECT_EQ(history().back(), "Delete mask");

    // Switches and a feather on a layer without a mask leave it without one.
    for (const char* action : {"invert", "enable", "disable"})
        EXPECT_EQ(callJSON("set_layer_mask", {{"layer_id", photo}, {"action", action}, {"feather", 4}}),
                  (Json{{"mask", false}}));

    // The selection of a rectangle as the photo's mask: only that rectangle shows.
    callJSON("select_pixels", {{"layer_id", photo}, {"shape", "rect"}, {"rect", {20, 10, 20, 10}}});
    // The rectangle is in page pixels: it covers x 20 to 40 and y 10 to 20. Read as source pixels
    // it would cover x 40 to 80 and y 20 to 40 on the page, because the photo is drawn at twice
    // its size. The probe at (50, 30) lies in that second area and must be white, so it catches a
    // mix-up of the two units.
    EXPECT_EQ(callJSON("set_layer_mask", {{"layer_id", photo}, {"action", "from_selection"}}), (Json{{"mask", true}}));
    const QImage page = renderPage();
    EXPECT_TRUE(near(probe(page, 30, 15), opaque(200, 60, 30)));
    EXPECT_TRUE(near(probe(page, 5, 5), opaque(255, 255, 255)));
    EXPECT_TRUE(near(probe(page, 50, 30), opaque(255, 255, 255)));
}

TEST_F(LayerPixelTools, DistortingMovesTheCornersAndResets) {
    openPage({400, 200}, {colorLayer("Card", {0, 0, 1, 1}, {{0, 0}, {400, 200}})});
    const std::string card = idOf("Card");
    // The pairs are offsets from the layer's own corners, starting at the top left and going
    // clockwise. Here the top corners move inwards to x 100 and x 300 while the bottom ones stay,
    // which makes a trapezoid.
    EXPECT_EQ(call("distort_layer", {{"layer_id", card}, {"corners", {{100, 0}, {-100, 0}, {0, 0}, {0, 0}}}}).text,
              "Distorted.");
    EXPECT_EQ(history(), std::vector<std::string>{"Distort"});
    const QImage page = renderPage();
    // Near the top the left edge lies at about x 98 and the right one at about x 302, so both of
    // these points are bare page.
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{396, 3}})
        EXPECT_TRUE(near(probe(page, x, y), opaque(255, 255, 255))) << x;
    // At y 196 the left edge has come back to x 2 and the right one to x 398, so x 3 and x 396 are
    // just inside the card.
    for (const auto& [x, y] : {std::pair{3, 196}, std::pair{396, 196}, std::pair{200, 3}})
        EXPECT_TRUE(near(probe(page, x, y), opaque(0, 0, 255))) << x;

    // A string among the pairs is skipped; eight zeros are no pins.
    EXPECT_EQ(call("distort_layer", {{"layer_id", card}, {"corners", {{0, 0}, "x", {0, 0}, {0, 0}, {0, 0}}}}).text,
              "Distorted.");
    EXPECT_FALSE(layerNamed("Card").corners.has_value());
    // The limit is the page's larger side, not the side along the same axis: dy stops at 400
    // although the page is only 200 high. The last pair is the bottom-left corner.
    call("distort_layer", {{"layer_id", card}, {"corners", {{5, 0}, {0, 0}, {0, 0}, {0, 1e9}}}});
    EXPECT_EQ(layerNamed("Card").corners->bottomLeft.y, 400);  // held to the page
    // A reset goes before the corners, so the value 3, which is no list of pairs, isn't refused
    // here.
    EXPECT_EQ(call("distort_layer", {{"layer_id", card}, {"reset", true}, {"corners", 3}}).text, "Reset.");
    EXPECT_FALSE(layerNamed("Card").corners.has_value());
    EXPECT_EQ(history().back(), "Reset corners");
}

TEST_F(LayerPixelTools, MergingKeepsThePageAndRasterisingGoesOneByOne) {
    // The half-transparent B lies over A and over bare page, and C covers parts of both, so the
    // merge has to keep the stacking order and the opacity. D stays out of the merge and must
    // remain above the result.
    openPage({64, 64}, {colorLayer("A", {1, 0, 0, 1}, {{0, 0}, {40, 40}}),
                        colorLayer("B", {0, 1, 0, 0.5}, {{20, 20}, {40, 40}}),
                        colorLayer("C", {0, 0, 1, 1}, {{10, 30}, {20, 20}}),
                        colorLayer("D", {1, 1, 0, 1}, {{50, 0}, {14, 14}})});
    const QImage before = renderPage();
    const std::size_t assets = assetCount();
    // Three layers become one picture, in one history step and with one new asset. The new layer
    // takes the lowest place, index 0, with D still on top.
    const Json merged = callJSON("merge_layers", {{"layer_ids", {idOf("A"), idOf("B"), idOf("C")}}});
    EXPECT_EQ(history(), std::vector<std::string>{"Merge layers"});
    EXPECT_EQ(assetCount(), assets + 1);
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 2u);
    EXPECT_EQ(merged["layer_id"], editor().getCurrentDesign().layers[0].id.toString());
    const QImage after = renderPage();
    // Every third pixel in both directions, 22 by 22 points, is compared with the page before the
    // merge. The assertion stops at the first difference, so a bad merge doesn't print hundreds of
    // failures.
    for (int y = 0; y < 64; y += 3)
        for (int x = 0; x < 64; x += 3) ASSERT_TRUE(near(probe(after, x, y), probe(before, x, y))) << x << "," << y;

    // One layer merges down into the one under it.
    const Json down = callJSON("merge_layers", {{"layer_ids", {idOf("D")}}});
    // A single id is enough when something lies under the layer: D joins the merged picture, and
    // the answer names the one layer left.
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 1u);
    EXPECT_EQ(down["layer_id"], editor().getCurrentDesign().layers[0].id.toString());

    // Rasterising skips pictures and turns the others into pictures one by one.
    const Uuid asset = addPicture(plain(8, 8, Qt::black));
    openPage({64, 64}, {imageLayer("Photo", asset, {{0, 0}, {8, 8}}),
                        colorLayer("E", {1, 0, 0, 1}, {{10, 10}, {10, 10}}),
                        colorLayer("F", {0, 1, 0, 1}, {{30, 30}, {10, 10}})});
    // Three ids give only two history entries, because the photo is a picture already. The layers
    // stay separate, and the answer names the last one, F.
    const Json raster = callJSON("merge_layers", {{"layer_ids", {idOf("Photo"), idOf("E"), idOf("F")}}, {"rasterize", true}});
    EXPECT_EQ(history(), (std::vector<std::string>{"Rasterize", "Rasterize"}));
    const auto& layers = editor().getCurrentDesign().layers;
    ASSERT_EQ(layers.size(), 3u);
    for (const Layer& layer : layers) EXPECT_TRUE(layer.isImageLayer());
    EXPECT_EQ(raster["layer_id"], layers[2].id.toString());
}

TEST_F(LayerPixelTools, ErasingARectangleOfATurnedMirroredPicture) {
    const Uuid asset = addPicture(plain(40, 20, QColor(10, 200, 90)));
    // The local copy has the same id and geometry as the layer on the page, so it can be used
    // below to work out the mapping again after the erase.
    Layer photo = imageLayer("Photo", asset, {{40, 40}, {80, 40}});
    photo.rotation = 30;
    photo.flipX = true;
    openPage({200, 150}, {photo});
    const std::size_t assets = assetCount();
    const Json selected = callJSON("select_pixels", {{"layer_id", idOf("Photo")}, {"shape", "rect"}, {"rect", {50, 50, 30, 25}}});
    EXPECT_EQ(selected["selected"], true);

    const Json used = callJSON("use_selection", {{"action", "erase"}});
    // Erasing keeps the selection, so a further action could use it.
    EXPECT_EQ(used, (Json{{"selection", true}, {"selected_layer", idOf("Photo")}}));
    EXPECT_EQ(history(), std::vector<std::string>{"Erase selection"});
    // The count is asserted first, so that the front of the library is known to be the new
    // picture; the newest asset comes first.
    ASSERT_EQ(assetCount(), assets + 1);
    EXPECT_EQ(app->getLibrary().assets().front().name, "Erase");
    const QImage erased = pictureOf(imageOf(layerNamed("Photo")).assetID).convertToFormat(QImage::Format_ARGB32);

    // Where the rectangle lands in the picture's pixels, as the raster session maps it.
    const auto session = RasterSession::make(photo, RasterSession::Target::pixels, std::nullopt, false, Size{200, 150}, std::nullopt);
    ASSERT_TRUE(session);
    // The corners go round the rectangle in order, so the mapped outline doesn't cross itself.
    // Turning and mirroring make it a slanted shape in source pixels, which is why a plain
    // rectangle couldn't serve as the expectation.
    std::vector<QPointF> points;
    for (const Point& p : {Point{50, 50}, Point{80, 50}, Point{80, 75}, Point{50, 75}})
        points.push_back(session->mapToPixels(p));
    const QImage expected = *makePolygonMask(points, 40, 20);
    int cleared = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // The mask has one byte per pixel. Values between 0 and 255 lie on the slanted edge
            // and are left out, since only fully selected and fully unselected pixels have a
            // certain alpha.
            const int m = expected.constScanLine(y)[x];
            if (m == 255) EXPECT_EQ(alphaAt(erased, x, y), 0) << x << "," << y;
            if (m == 0) EXPECT_EQ(alphaAt(erased, x, y), 255) << x << "," << y;
            cleared += m == 255;
        }
    // Keeps the loop from passing on an empty mask. One source pixel covers 2 by 2 page pixels, so
    // the 30 by 25 rectangle covers at most about 187 of them.
    EXPECT_GT(cleared, 20);
}

TEST_F(LayerPixelTools, SelectionsCombineAndContentFillMatchesItsSurroundings) {
    // A fine two-colour texture: any patch of it has the same mean.
    QImage picture(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgb(200, 60, 40) : qRgb(40, 180, 90));
    const Uuid asset = addPicture(picture);
    openPage({64, 64}, {imageLayer("Photo", asset, {{0, 0}, {64, 64}})});
    const std::string photo = idOf("Photo");

    // The layer has the picture's size, so page and source pixels are the same here. The first
    // rectangle spans 8 to 40 both ways, the second x 24 to 56 and y 20 to 52; they share x 24 to
    // 40 and y 20 to 40, which is 16 by 20.
    callJSON("select_pixels", {{"layer_id", photo}, {"shape", "rect"}, {"rect", {8, 8, 32, 32}}});
    const Json both = callJSON("select_pixels", {{"layer_id", photo}, {"shape", "rect"}, {"rect", {24, 20, 32, 32}}, {"mode", "intersect"}});
    EXPECT_EQ(both["bounds_source_px"], (Json{24, 20, 16, 20}));
    // An unknown mode replaces; the ellipse stays inside its rectangle.
    const Json ellipse = callJSON("select_pixels", {{"layer_id", photo}, {"shape", "ellipse"}, {"rect", {16, 16, 16, 16}}, {"mode", "merge"}})["bounds_source_px"];
    // An empty selection answers an empty list, so the size is asserted before indexing. The old
    // selection reached x 40, so the limit of 32 also fails if the unknown mode had added to it. A
    // width from 14 up leaves room for the ellipse's soft ends.
    ASSERT_EQ(ellipse.size(), 4u);
    EXPECT_GE(ellipse[0].get<int>(), 16);
    EXPECT_LE(ellipse[0].get<int>() + ellipse[2].get<int>(), 32);
    EXPECT_GE(ellipse[2].get<int>(), 14);
    EXPECT_EQ(callJSON("select_pixels", {{"layer_id", photo}, {"shape", "none"}}),
              (Json{{"selected", false}, {"bounds_source_px", Json::array()}}));

    callJSON("select_pixels", {{"layer_id", photo}, {"shape", "rect"}, {"rect", {24, 24, 16, 16}}});
    callJSON("use_selection", {{"action", "content_fill"}});
    EXPECT_EQ(history(), std::vector<std::string>{"Content-aware fill"});
    const QImage filled = pictureOf(imageOf(layerNamed("Photo")).assetID).convertToFormat(QImage::Format_ARGB32);
    // Red plus green is summed over the 16 by 16 filled square and over the 8 pixel band around
    // it, 256 and 768 pixels.
    double inside = 0, ring = 0;
    int n = 0, m = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            // The fill must not leave holes, even faint ones.
            EXPECT_EQ(alphaAt(filled, x, y), 255);
            const double v = qRed(filled.pixel(x, y)) + qGreen(filled.pixel(x, y));
            const bool in = x >= 24 && x < 40 && y >= 24 && y < 40;
            (in ? inside : ring) += v;
            (in ? n : m) += 1;
        }
    // The two colours give 260 and 220, so the texture averages 240. Filling with just one of them
    // would be 20 off and fail.
    EXPECT_NEAR(inside / n, ring / m, 12);

    // Changing the selection by amounts, and the fill with an unusable colour.
    callJSON("use_selection", {{"action", "expand"}, {"px", 1e9}});
    EXPECT_EQ(findMaskBounds(*editor().getPixelSelection()->mask), QRect(0, 0, 64, 64));
    // An unreadable colour isn't refused; the editor's brush colour is used instead. The pixel
    // read below, (5, 5), was outside the original square, so it also shows that the fill covers
    // the grown selection.
    callJSON("use_selection", {{"action", "fill"}, {"color", "not a colour"}});
    EXPECT_EQ(history().back(), "Fill");
    const RGBA brush = editor().getBrush().color;
    EXPECT_EQ(qBlue(pictureOf(imageOf(layerNamed("Photo")).assetID).pixel(5, 5)), std::lround(brush.b * 255));
}

TEST_F(LayerPixelTools, ClosingTheProjectDuringAContentFillChangesNothing) {
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor(90, 90, 200));
    const Uuid asset = addPicture(picture);
    openPage({64, 64}, {imageLayer("Photo", asset, {{0, 0}, {64, 64}})});
    callJSON("select_pixels", {{"layer_id", idOf("Photo")}, {"shape", "rect"}, {"rect", {20, 20, 10, 10}}});
    const std::size_t assets = assetCount();

    std::optional<TaskResult<ToolOutput>> outcome;
    // Started by hand, because the test has to act while the call is still running. The callback
    // writes to the local outcome, which is why the test pumps events until the result is there
    // before it goes on.
    startTask(AgentTools::callTool(*AgentTools::findTool("use_selection"), {{"action", "content_fill"}}),
              std::function<void(TaskResult<ToolOutput>)>([&](TaskResult<ToolOutput> r) { outcome = std::move(r); }));
    // If the call had already ended, closing the project would come too late to test anything.
    ASSERT_FALSE(outcome.has_value());  // waiting for the fill
    app->closeEditor();
    pumpUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome && outcome->failed());
    EXPECT_EQ(AgentTools::describeFailure(outcome->error()), AgentTools::noProjectMessage);
    // The fill's picture must not reach the library either, although the library outlives the
    // project.
    EXPECT_EQ(assetCount(), assets);
    EXPECT_EQ(app->getEditor(), nullptr);
}

TEST_F(LayerPixelTools, GradientLayersFadeFromTheirColour) {
    openPage({100, 50});
    // Only a true boolean makes the gradient radial: "yes" gives the linear one, as the layer's
    // name shows. The colour is full at the first point and transparent at the second, where the
    // white page shows through.
    const Json added = callJSON("add_gradient_layer", {{"from", {10, 25}}, {"to", {90, 25}}, {"color", "#FF0000"}, {"radial", "yes"}});
    EXPECT_EQ(added["layer_id"], editor().getCurrentDesign().layers.back().id.toString());
    EXPECT_EQ(editor().getCurrentDesign().layers.back().name, "Gradient");
    const QImage page = renderPage();
    EXPECT_TRUE(near(probe(page, 10, 25), opaque(255, 0, 0), 3));
    EXPECT_TRUE(near(probe(page, 90, 25), opaque(255, 255, 255), 3));

    // The hex colour is accepted without its # too.
    callJSON("add_gradient_layer", {{"from", {50, 25}}, {"to", {60, 25}}, {"color", "00FF00"}, {"radial", true}});
    EXPECT_EQ(editor().getCurrentDesign().layers.back().name, "Radial gradient");
}

TEST_F(LayerPixelTools, ThePageTurnsAndResizesAndAnswersItsNewSize) {
    openPage({1080, 1920}, {colorLayer("Corner", {1, 0, 0, 1}, {{0, 0}, {200, 200}})});
    EXPECT_EQ(callJSON("page_document", {{"action", "trim"}}), (Json{{"width", 200}, {"height", 200}}));
    // Brings back the 1080 by 1920 page; without it the turn would answer 200 by 200. The undone
    // trim is also missing from the history checked below.
    editor().undo();
    EXPECT_EQ(callJSON("page_document", {{"action", "rotate_cw"}}), (Json{{"width", 1920}, {"height", 1080}}));
    // A quarter turn clockwise puts the top-left corner at the top right.
    const std::optional<QImage> turned = editor().renderCurrentPage(std::nullopt, 0.1);
    // At scale 0.1 the turned page is 192 by 108 and the red square 20 pixels wide, so it covers x
    // 172 to 192 at the top.
    ASSERT_TRUE(turned);
    EXPECT_TRUE(near(probe(*turned, 190, 3), opaque(255, 0, 0)));
    EXPECT_TRUE(near(probe(*turned, 3, 3), opaque(255, 255, 255)));
    // A side that isn't given keeps its length, here the height of 1080. In the next call 540.4 is
    // rounded to 540.
    EXPECT_EQ(callJSON("page_document", {{"action", "canvas_size"}, {"width", 2000}}), (Json{{"width", 2000}, {"height", 1080}}));
    EXPECT_EQ(callJSON("page_document", {{"action", "image_size"}, {"width", 1000}, {"height", 540.4}}), (Json{{"width", 1000}, {"height", 540}}));
    EXPECT_EQ(callJSON("page_document", {{"action", "flip_vertical"}}), (Json{{"width", 1000}, {"height", 540}}));
    EXPECT_EQ(history(), (std::vector<std::string>{"Rotate canvas 90° CW", "Canvas size", "Image size", "Flip canvas vertical"}));

    // A page-wide mask is drawn again before the change commits, and the answer is the new size.
    const Uuid maskAsset = addPicture(plain(64, 64, Qt::white));
    Layer group = groupLayer("Folder");
    group.mask = LayerMask{maskAsset};
    openPage({300, 200}, {inside(colorLayer("Member", {0, 1, 0, 1}, {{10, 10}, {50, 50}}), group), group});
    EXPECT_EQ(callJSON("page_document", {{"action", "canvas_size"}, {"width", 400}, {"anchor_x", 0}}),
              (Json{{"width", 400}, {"height", 200}}));
    // Redrawing the mask adds no step of its own, so one undo entry covers the canvas and the
    // mask. The folder must point to a new asset, because the old picture was drawn for the 300
    // pixel wide page.
    EXPECT_EQ(history(), std::vector<std::string>{"Canvas size"});
    EXPECT_NE(layerNamed("Folder").mask->assetID, maskAsset);
}

}  // namespace
}  // namespace pelmora::testing
