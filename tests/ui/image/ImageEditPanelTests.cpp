// The photo editor on a real application model and editor: what it shows for which layer, its
// chips and tiles, the looks and quick sliders, the subject chip, and the AI edits against the
// generation service's queue stand-in on 127.0.0.1.

#include "ui/image/ImageEditPanel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "editor/LayerCutouts.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/MediaFixtures.h"
#include "support/SubjectPictures.h"
#include "support/ui/UiTest.h"
#include "ui/design/WorkspaceSlotsFixture.h"
#include "ui/image/AdjustmentsQuick.h"
#include "ui/image/FilterStrip.h"
#include "ui/image/ImageEditJobs.h"
#include "ui/image/ImageEditPromptBox.h"
#include "ui/image/StyleCards.h"
#include "ui/kit/Controls.h"
#include "ui/kit/ValueFormats.h"
#include "ui/kit/Theme.h"
#include "ui/shell/SharedViews.h"
#include "cloud/AIModels.h"
#include "cloud/FalClient.h"

namespace pelmora {
namespace {

using testing::runEventsUntil;

// Each test puts PNG pictures into the library, opens a project whose layers point at them, shows
// the panel over that editor and clicks its controls. It then compares the editor's layers,
// history and tool, the toast, and the requests the local server recorded. A server reply has to
// be set before the click that starts the job, and finish() has to run before the result is read.
// The project is filled without undo steps, so a test can compare the whole history list with the
// names its own clicks should leave.
std::string photoPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// The picture of a "data:image/png;base64," address.
QImage pictureOfDataURL(const std::string& url) {
    // An address with any other start gives a null image, whose size then fails the caller's size
    // check.
    const std::string prefix = "data:image/png;base64,";
    if (!url.starts_with(prefix)) return {};
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(url.substr(prefix.size()))),
                            "png");
}

// Joins the panel, the editor and a local generation server. The helpers share the application's
// current editor, so openOn() has to run before panel(), layer() or history().
class ImageEditPanelTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app->getGenerator().setOverrideFalKey("k-111");
        // Jobs are reported as finished unless a test switches the status to IN_PROGRESS to hold
        // one on the queue.
        fal.setStatusNames({"COMPLETED"});
    }
    // The extra turns run after the base teardown but while the server still exists, since members
    // are destroyed only after TearDown returns.
    void TearDown() override {
        UiTest::TearDown();
        for (int i = 0; i < 5; ++i) settle();
    }

    Asset addPicture(const QImage& image, const std::string& name = "Photo") {
        const std::optional<Asset> asset = app->getLibrary().addData(
            photoPng(image), AssetKind::image, name, "png", AssetOrigin::imported(), {});
        EXPECT_TRUE(asset);
        return *asset;
    }
    // The frame is the same 480 by 320 whatever the picture's own size, so checks on sent pictures
    // depend on the asset's pixels and not on the layer's frame.
    Layer pictureLayer(const Asset& asset, const std::string& name = "Photo") {
        ImageContent image;
        image.assetID = asset.id;
        return ProjectEditor::makePlainLayer(name, LayerContent::image(image), {{40, 40}, {480, 320}});
    }
    // A project whose first page holds `layers`, the first of them selected and open.
    ProjectEditor& openOn(std::vector<Layer> layers, Size page = {1080, 1920}) {
        ProjectEditor& ed = openProject();
        ed.applyWithoutUndo([&](Project& p) {
            // The size is written to both the project's format and the page, so the two agree; the
            // video test depends on it for the aspect ratio it expects.
            p.format.size = page;
            Design& d = p.designs.mutableAt(0);
            d.size = page;
            for (Layer& l : layers) d.layers.push_back(l);
        });
        ed.setSelection({layers.front().id});
        // Selection and photo editor layer are separate state: the panel draws the layer named
        // here, while commands such as updateDesign work through the selection. A test that moves
        // to another layer sets both.
        ed.setImageEditLayerID(layers.front().id);
        settle();
        return ed;
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    const Layer& layer(std::size_t index) { return editor().getCurrentDesign().layers.at(index); }
    // The content pointer is dereferenced unchecked, so the index must name a picture layer.
    const ImageContent& image(std::size_t index) { return *layer(index).content.get<LayerContent::Image>(); }
    std::vector<std::string> history() { return editor().getHistory().applied; }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }

    // The ground is filled with the theme's panel colour, so a grab has a known background against
    // which text-coloured pixels can be counted.
    ImageEditPanel& panel(int height = 1400) {
        auto& made = make<ImageEditPanel>(editor());
        made.setAutoFillBackground(true);
        QPalette palette = made.palette();
        palette.setColor(QPalette::Window, Theme::panel());
        made.setPalette(palette);
        show(made, {ImageEditPanel::width, height});
        return made;
    }
    // A missing button fails the test but returns from this helper only, so the calling test runs
    // on. Clicking a disabled button does nothing in Qt, so a press on one shows up as an
    // unchanged state.
    static void press(QAbstractButton* button) {
        ASSERT_TRUE(button);
        button->click();
        settle();
    }
    // Runs events and the clock until the panel is idle.
    void finish(ImageEditPanel& view) {
        // Server replies arrive in real time while the delays between status requests run on the
        // test clock, so both must move. Each round waits until the panel is idle or a timer is
        // pending, then advances two seconds. The limit of 400 rounds, 800 seconds of test time,
        // keeps a stuck job from looping for ever.
        for (int i = 0; i < 400 && view.busy(); ++i) {
            ASSERT_TRUE(runEventsUntil([&] { return !view.busy() || clock.countPending() > 0; },
                                       std::chrono::seconds(60)));
            if (view.busy()) clock.advanceSeconds(2);
        }
        EXPECT_FALSE(view.busy()) << "a job did not end";
        settle();
    }
    void returnPicture(const QImage& picture, const std::string& name = "p.png") {
        fal.serve(name, photoPng(picture), "image/png");
        // The extra pair of braces makes "images" a list with one object, {"images": [{"url":
        // ...}]}, while the video reply further down holds a bare object.
        fal.setResultJSON({{"images", {{{"url", fal.fileURL(name)}}}}});
    }
    // Gives the path without its leading slash and the parsed body of the newest request. With no
    // request yet the path is empty and the body is null.
    std::pair<std::string, Json> lastSubmission() {
        const auto sent = fal.submissions();
        if (sent.empty()) return {};
        return {sent.back().path.substr(1), Json::parse(sent.back().body)};
    }
    // Replaces the whole text and does not add to it. The prompt box must already be open, through
    // a tile or chooseMode().
    static void type(ImageEditPanel& view, const std::string& text) {
        ASSERT_TRUE(view.promptBox());
        view.promptBox()->field()->setPlainText(QString::fromStdString(text));
        settle();
    }

    testing::FalTestServer fal;
    testing::ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
};

TEST_F(ImageEditPanelTest, ShowsItsLayerOnlyWhileItIsOnTheCurrentPage) {
    const Asset photo = addPicture(testing::makeFlatPicture(60, 40));
    const Layer picture = pictureLayer(photo);
    ProjectEditor& ed = openOn({picture});
    ImageEditPanel& view = panel();
    EXPECT_TRUE(view.hasBody());

    // A layer of another page, a deleted layer, or no layer: nothing drawn.
    ed.setImageEditLayerID(Uuid::random());
    settle();
    EXPECT_FALSE(view.hasBody());
    ed.setImageEditLayerID(picture.id);
    settle();
    EXPECT_TRUE(view.hasBody());
    // The photo editor's layer id stays set here and only the page loses the layer, so the panel
    // has to look the layer up again when the project changes, not just when the id does.
    ed.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).layers = {}; });
    settle();
    EXPECT_FALSE(view.hasBody());
    const QImage shot = grab(view);
    EXPECT_EQ(testing::countNear(shot, Theme::textPrimary(), 40), 0);

    // The close button clears the editor's layer.
    ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(picture); });
    ed.setImageEditLayerID(picture.id);
    settle();
    press(view.findChild<QAbstractButton*>("closeImageEdit"));
    EXPECT_FALSE(ed.getImageEditLayerID());
    EXPECT_FALSE(view.hasBody());
}

TEST_F(ImageEditPanelTest, ChipsAndTilesFollowTheLayerAndTheTools) {
    const Asset photo = addPicture(testing::makeFlatPicture(60, 40));
    const Asset mask = addPicture(testing::makeFlatPicture(60, 40, 255), "Mask");
    Layer cut = pictureLayer(photo, "Cut");
    {
        ImageContent content = *cut.content.get<LayerContent::Image>();
        content.cutoutMaskID = mask.id;
        // The mask picture also serves as the original, so that "Original" has a different asset
        // to go back to: the id changes from photo to mask, which the end of the test checks.
        content.originalAssetID = mask.id;
        cut.content = LayerContent::image(content);
        cut.mask = LayerMask{mask.id, false, 0, true};
    }
    const Layer plain = pictureLayer(photo, "Plain");
    ProjectEditor& ed = openOn({plain, cut});
    ImageEditPanel& view = panel();

    const std::vector<QString> base = {"Magic layers", "Magic edit",     "Enhance",
                                       "Remove BG",    "Magic eraser",   "Image to video",
                                       "New background"};
    EXPECT_EQ(view.tileTitles(), base);
    struct ChipCase {
        std::string name;
        bool selection;
        CanvasTool tool;
        bool all, subject, zone, color;
    };
    // After the name come the selection flag and the tool, then the expected state of All,
    // Subject, Zone and Color. All follows the absence of a selection and not the tool, so it is
    // lit together with Zone for a lasso that has drawn nothing; the wand with a selection lights
    // Color alone.
    const ChipCase chips[] = {
        {"nothing selected", false, CanvasTool::move, true, false, false, false},
        {"lasso", false, CanvasTool::lasso, true, false, true, false},
        {"wand with a selection", true, CanvasTool::wand, false, false, false, true},
    };
    for (const ChipCase& c : chips) {
        SCOPED_TRACE(c.name);
        PixelSelection selection;
        selection.layerID = plain.id;
        // The mask is tiny and completely filled because these checks depend on whether a
        // selection exists, not on its shape.
        auto grey = std::make_shared<QImage>(4, 4, QImage::Format_Grayscale8);
        grey->fill(255);
        selection.mask = grey;
        ed.setPixelSelection(c.selection ? std::optional(selection) : std::nullopt);
        ed.setTool(c.tool);
        settle();
        EXPECT_EQ(view.chip("All")->isSelected(), c.all);
        EXPECT_EQ(view.chip("Subject")->isSelected(), c.subject);
        EXPECT_EQ(view.chip("Zone")->isSelected(), c.zone);
        EXPECT_EQ(view.chip("Color")->isSelected(), c.color);
    }
    // "All" clears the selection and takes the move tool.
    press(view.chip("All"));
    EXPECT_FALSE(ed.getPixelSelection());
    EXPECT_EQ(ed.getTool(), CanvasTool::move);

    // Cut out, with an original: the refine tile, "Restore background" and "Original".
    ed.setSelection({cut.id});
    ed.setImageEditLayerID(cut.id);
    settle();
    EXPECT_EQ(view.tileTitles(),
              (std::vector<QString>{"Magic layers", "Magic edit", "Enhance", "Refine cutout",
                                    "Magic eraser", "Image to video", "New background",
                                    "Restore background", "Original"}));
    // "Refine cutout" opens the refinement (the photo editor gives way), no change and no busy
    // text.
    const Project before = ed.getProject();
    // Clearing the toast first means that one found after the press can only come from the press.
    app->setToast(std::nullopt);
    press(view.tile("Refine cutout"));
    EXPECT_FALSE(app->getToast());
    EXPECT_EQ(ed.getCutoutRefineID(), cut.id);
    EXPECT_FALSE(ed.getImageEditLayerID());
    EXPECT_EQ(ed.getProject(), before);
    EXPECT_FALSE(view.busy());
    // Opening the refinement took the photo editor's layer away, so the id is set again before
    // more chips and tiles can be pressed.
    ed.setCutoutRefineID(std::nullopt);
    ed.setImageEditLayerID(cut.id);
    settle();
    // Zone and Color take the lasso and the wand in the Pro panel; the magic eraser takes the
    // healing brush.
    for (const auto& [chip, tool] : {std::pair{QString("Zone"), CanvasTool::lasso},
                                     std::pair{QString("Color"), CanvasTool::wand}}) {
        press(view.chip(chip));
        EXPECT_TRUE(ed.getShowsPro());
        EXPECT_EQ(ed.getTool(), tool);
        // Going back to the move tool with Pro closed makes the next pass prove its own change and
        // not one left by the pass before.
        ed.setShowsPro(false);
        ed.setTool(CanvasTool::move);
        settle();
    }
    press(view.tile("Magic eraser"));
    EXPECT_TRUE(ed.getShowsPro());
    EXPECT_EQ(ed.getTool(), CanvasTool::heal);
    EXPECT_EQ(toastText(), ImageEditPanel::eraserHint);
    ed.setTool(CanvasTool::move);
    ed.setShowsPro(false);

    press(view.tile("Original"));
    EXPECT_EQ(image(1).assetID, mask.id);
    EXPECT_FALSE(image(1).originalAssetID);
    press(view.tile("Restore background"));
    EXPECT_FALSE(image(1).cutoutMaskID);
    EXPECT_FALSE(layer(1).mask);
    // Two entries in all: switching tools, opening Pro and opening the refinement leave no undo
    // step.
    EXPECT_EQ(history(), (std::vector<std::string>{"Restore original", "Restore background"}));
    EXPECT_EQ(view.tileTitles(), (std::vector<QString>{"Magic layers", "Magic edit", "Enhance",
                                                       "Remove BG", "Magic eraser",
                                                       "Image to video", "New background"}));
}

TEST_F(ImageEditPanelTest, ProToolsOpenWhenInstalled) {
    // Held for its lifetime alone, from before the panel is built until the test ends.
    testing::SlotsInstalled installed;
    // The same numbers draw the disc and later judge the mask that was found for it.
    const testing::DiscSpec spec{};
    const Asset disc = addPicture(testing::makeDiscPicture(spec));
    const Asset flat = addPicture(testing::makeFlatPicture(160, 120), "Flat");
    const Layer discLayer = pictureLayer(disc, "Disc");
    const Layer flatLayer = pictureLayer(flat, "Flat");
    ProjectEditor& ed = openOn({discLayer, flatLayer});
    ImageEditPanel& view = panel();

    // Zone and Color are checked above.
    press(view.tile("Magic eraser"));
    EXPECT_TRUE(ed.getShowsPro());
    EXPECT_EQ(ed.getTool(), CanvasTool::heal);
    EXPECT_EQ(toastText(), std::string(ImageEditPanel::eraserHint));

    // The subject chip: the disc becomes the selection, with its outline, and the lasso.
    ed.setShowsPro(false);
    ed.setTool(CanvasTool::move);
    press(view.chip("Subject"));
    // The selection may arrive some time after the click, so the test runs events until it exists
    // before reading it.
    ASSERT_TRUE(runEventsUntil([&] { return ed.getPixelSelection().has_value(); }));
    const std::optional<PixelSelection>& selection = ed.getPixelSelection();
    EXPECT_EQ(selection->layerID, discLayer.id);
    // The threshold is 0.8 and not 1, because the mask found in the picture need not match the
    // drawn disc pixel for pixel.
    EXPECT_GE(testing::discIoU(selection->mask->convertToFormat(QImage::Format_Grayscale8), spec), 0.8);
    EXPECT_FALSE(selection->outline.isEmpty());
    EXPECT_TRUE(ed.getShowsPro());
    EXPECT_EQ(ed.getTool(), CanvasTool::lasso);
    EXPECT_FALSE(view.chip("All")->isSelected());
    EXPECT_FALSE(view.chip("Subject")->isSelected());

    // A flat picture: "No subject found" and no change.
    ed.setPixelSelection(std::nullopt);
    ed.setShowsPro(false);
    ed.setTool(CanvasTool::move);
    ed.setSelection({flatLayer.id});
    ed.setImageEditLayerID(flatLayer.id);
    // The eraser hint from earlier may still be showing. Without this the wait below, which ends
    // on any toast text, could stop at once on the old message.
    app->setToast(std::nullopt);
    settle();
    press(view.chip("Subject"));
    ASSERT_TRUE(runEventsUntil([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "No subject found");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    EXPECT_FALSE(ed.getPixelSelection());
    EXPECT_FALSE(ed.getShowsPro());
    // Covers the whole test: neither the pixel selection that succeeded nor the search that failed
    // is an undo step.
    EXPECT_TRUE(history().empty());
}

TEST_F(ImageEditPanelTest, LooksAndQuickSliders) {
    // A picture half red, half blue: "Noir" draws it grey.
    QImage picture(256, 160, QImage::Format_RGB32);
    picture.fill(qRgb(220, 40, 40));
    for (int y = 0; y < 160; ++y)
        for (int x = 128; x < 256; ++x) picture.setPixel(x, y, qRgb(40, 60, 220));
    const Asset photo = addPicture(picture);
    openOn({pictureLayer(photo)});
    ImageEditPanel& view = panel(2200);
    FilterStrip* strip = view.filterStrip();
    ASSERT_TRUE(strip);
    ASSERT_TRUE(runEventsUntil([&] { return strip->thumbs().size() == 19u; }));
    // Counting starts after the first set of 19 thumbnails is in, so a count above zero means they
    // were loaded again.
    int loads = 0;
    QObject::connect(strip, &FilterStrip::thumbsLoaded, [&] { ++loads; });
    settle();
    testing::saveShot(grab(view), "photo-editor");
    EXPECT_TRUE(strip->tile("")->isSelected());
    EXPECT_FALSE(strip->intensityRow()->isVisible());
    // The noir tile is grey, pixel by pixel.
    const QImage noir = strip->thumbs().at("noir").convertToFormat(QImage::Format_RGB32);
    // One point lies in the red half and one in the blue. The sum is the distance between
    // neighbouring channels: untouched red (220, 40, 40) gives 180 + 0 and blue (40, 60, 220)
    // gives 20 + 160, both far above the 4 allowed for rounding.
    for (const QPoint at : {QPoint(20, 20), QPoint(noir.width() - 20, noir.height() / 2)}) {
        const QRgb p = noir.pixel(at);
        EXPECT_LE(std::abs(qRed(p) - qGreen(p)) + std::abs(qGreen(p) - qBlue(p)), 4) << at.x();
    }

    press(strip->tile("noir"));
    ASSERT_TRUE(layer(0).filter);
    EXPECT_EQ(*layer(0).filter, (FilterPreset{"noir", 1.0}));
    EXPECT_TRUE(strip->tile("noir")->isSelected());
    EXPECT_TRUE(strip->intensityRow()->isVisible());
    // 100 % to 30 %: one "Filter strength".
    for (double v : {0.8, 0.5, 0.3}) strip->intensityRow()->setUserValue(v);
    advance(1);
    EXPECT_NEAR(layer(0).filter->intensity, 0.3, 1e-9);
    EXPECT_EQ(strip->intensityRow()->valueLabel()->text(), "30 %");
    press(strip->tile(""));
    EXPECT_FALSE(layer(0).filter);
    EXPECT_EQ(history(), (std::vector<std::string>{"Filter", "Filter strength", "Filter"}));
    // No thumbnail load on a look change.
    settle();
    EXPECT_EQ(loads, 0);

    // Quick sliders: live under their label; "Reset" shows for a curve-only change too.
    AdjustmentsQuick* quick = view.adjustments();
    // isVisibleTo asks whether the button is hidden within its own view, so the answer does not
    // depend on whether the window shows that part.
    EXPECT_FALSE(quick->resetButton()->isVisibleTo(quick));
    quick->row(AdjustmentKey::brightness)->setUserValue(1);
    advance(1);
    EXPECT_EQ(layer(0).adjustments.brightness, 1);
    EXPECT_EQ(quick->row(AdjustmentKey::brightness)->valueLabel()->text(), "100");
    EXPECT_EQ(history().back(), "Brightness");
    press(quick->resetButton());
    EXPECT_EQ(layer(0).adjustments, Adjustments::makeDefault());
    EXPECT_FALSE(quick->resetButton()->isVisibleTo(quick));
    // A real drag: the thumb and the number stay where the pointer left them, at the layer's
    // value, during the drag and after the release, for one slider and then the next.
    for (AdjustmentKey key : {AdjustmentKey::contrast, AdjustmentKey::saturation}) {
        SliderRow* row = quick->row(key);
        QSlider* slider = row->slider();
        // The scale runs from -1 to 1 with the default in the middle, so the press at half width
        // lands on the thumb. Leaving the thumb's width aside, the halfway move to 65 % of the
        // width gives about 0.3 and the drop at 80 % about 0.6.
        const QPointF from(slider->width() / 2.0, slider->height() / 2.0);
        const QPointF to(slider->width() * 0.8, slider->height() / 2.0);
        testing::mousePress(slider, from);
        testing::mouseMove(slider, (from + to) / 2, {}, Qt::LeftButton);
        // getKeyPath gives a pointer to the member for this key, so one loop body can read
        // contrast and saturation alike.
        const double midway = layer(0).adjustments.*getKeyPath(key);
        EXPECT_GT(midway, 0.1) << getTitle(key);
        EXPECT_DOUBLE_EQ(row->value(), midway) << getTitle(key);
        testing::mouseMove(slider, to, {}, Qt::LeftButton);
        testing::mouseRelease(slider, to);
        settle();
        const double dropped = layer(0).adjustments.*getKeyPath(key);
        EXPECT_GT(dropped, midway) << getTitle(key);
        EXPECT_DOUBLE_EQ(row->value(), dropped) << getTitle(key);
        EXPECT_EQ(row->valueLabel()->text().toStdString(),
                  SliderRow::valueText(dropped, row->range(), &ValueFormats::hundredths));
        // Turns the value back into a slider position: 0.6 gives 1.6 / 2, or 80 % of the steps.
        // One step of difference is allowed for rounding.
        EXPECT_NEAR(slider->value(), SliderRow::steps * (dropped + 1) / 2, 1) << getTitle(key);
        advance(1);
    }
    press(quick->resetButton());
    // A curve has no row among the quick sliders, so the button's state has to come from the
    // layer's whole adjustments and not from the slider values.
    editor().updateDesign("Curve", [](Layer& l) { l.adjustments.curves.rgb = {{0, 0.1}, {1, 1}}; });
    settle();
    EXPECT_TRUE(quick->resetButton()->isVisibleTo(quick));
    press(quick->resetButton());
    EXPECT_EQ(layer(0).adjustments, Adjustments::makeDefault());
}

TEST_F(ImageEditPanelTest, AIEditsSendThePictureAndAttachTheResult) {
    // Large but quick to encode: a disc on a plain ground.
    const Asset photo = addPicture(
        testing::makeDiscPicture({.width = 2400, .height = 1200, .cx = 1200, .cy = 600, .radius = 300}));
    const Layer picture = pictureLayer(photo);
    openOn({picture});
    ImageEditPanel& view = panel();
    // The two results of this test have different file names, so the second download cannot be
    // mistaken for the first.
    returnPicture(testing::makeFlatPicture(64, 32, 80), "first.png");

    press(view.tile("Magic edit"));
    ASSERT_TRUE(view.promptBox());
    EXPECT_EQ(view.promptBox()->titleLabel()->text(), "Describe the change");
    type(view, "  make the sky purple\n");
    testing::saveShot(grab(view), "photo-editor-prompt-box");
    press(view.promptBox()->sendButton());
    EXPECT_EQ(view.busy(), "Magic edit…");
    EXPECT_EQ(view.busyLabel()->text(), "Magic edit…");
    EXPECT_EQ(view.prompt(), "");
    finish(view);
    const auto [path, body] = lastSubmission();
    EXPECT_EQ(body["prompt"], "make the sky purple");
    const QImage sent = pictureOfDataURL(body["image_urls"][0].get<std::string>());
    // The long side is limited to 2048 and the shape is kept: 2400 by 1200 times 2048 / 2400 gives
    // 2048 by 1024.
    EXPECT_EQ(sent.size(), QSize(2048, 1024));
    const Uuid firstEdit = image(0).assetID;
    EXPECT_NE(firstEdit, photo.id);
    EXPECT_EQ(image(0).originalAssetID, photo.id);
    EXPECT_EQ(history(), std::vector<std::string>{"Magic edit"});

    // A style on top: the first original stays; "Original" brings it back.
    returnPicture(testing::makeFlatPicture(64, 32, 120), "second.png");
    press(view.styleCard("anime"));
    EXPECT_EQ(view.busy(), "Style Anime…");
    finish(view);
    // The card is found by its key but the prompt by position, so this check depends on anime
    // staying third in the preset list.
    EXPECT_EQ(lastSubmission().second["prompt"], StylePreset::all()[2].prompt);
    EXPECT_NE(image(0).assetID, firstEdit);
    EXPECT_EQ(image(0).originalAssetID, photo.id);
    press(view.tile("Original"));
    EXPECT_EQ(image(0).assetID, photo.id);
    EXPECT_FALSE(image(0).originalAssetID);
    EXPECT_FALSE(view.tile("Original"));
    // "None" without an original changes nothing.
    const Project restored = editor().getProject();
    press(view.styleCard("none"));
    EXPECT_EQ(editor().getProject(), restored);
    EXPECT_EQ(history(), (std::vector<std::string>{"Magic edit", "Style Anime", "Restore original"}));

    // New background: the fixed pieces around the trimmed text.
    press(view.tile("New background"));
    EXPECT_EQ(view.promptBox()->titleLabel()->text(), "Describe the new scene");
    type(view, "\ton a beach at sunset ");
    press(view.promptBox()->sendButton());
    finish(view);
    EXPECT_EQ(lastSubmission().second["prompt"],
              "Keep the main subject exactly as it is (same pose, face, clothes, lighting direction) "
              "and replace only the background with: on a beach at sunset. Photorealistic, coherent "
              "lighting.");

    // A refusal: the centre's text, the layer kept.
    const Layer kept = layer(0);
    fal.setSubmitAnswer(testing::FalTestServer::Answer{422, R"({"detail":"Prompt refused"})"});
    press(view.tile("Enhance"));
    finish(view);
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);
    // The server's answer is shown as it came, JSON and all, after the fixed prefix.
    EXPECT_EQ(toastText(), std::string(FalClient::refusedSettingsPrefix) + R"({"detail":"Prompt refused"})");
    EXPECT_EQ(layer(0), kept);
}

TEST_F(ImageEditPanelTest, ThePromptBoxSendsOnlyText) {
    const Asset photo = addPicture(testing::makeFlatPicture(80, 60));
    const Layer picture = pictureLayer(photo);
    const Layer text = ProjectEditor::makePlainLayer("Words", LayerContent::text(TextContent{}),
                                                     {{0, 0}, {100, 40}});
    openOn({picture, text});
    ImageEditPanel& view = panel();
    struct Case {
        std::string mode, prompt;
        bool enabled;
    };
    // The two picture modes need something other than white space. Video accepts a blank prompt,
    // because a default motion text is sent in its place.
    const Case cases[] = {
        {"magic", "", false},        {"magic", "  \t ", false},  {"magic", "\n\n", false},
        {"magic", " sky ", true},    {"background", "\n", false}, {"background", "beach", true},
        {"video", "", true},         {"video", "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " [" + c.prompt + "]");
        // The rule is checked on its own and then through the button, so a button that stops
        // following the rule is noticed too.
        EXPECT_EQ(ImageEditPromptBox::canSend(c.mode, c.prompt), c.enabled);
        view.chooseMode(c.mode);
        settle();
        type(view, c.prompt);
        EXPECT_EQ(view.promptBox()->sendButton()->isEnabled(), c.enabled);
    }
    // Line breaks alone send nothing, even when asked directly.
    view.chooseMode("magic");
    type(view, "\n\n");
    // Calls the sending step without the button, which is disabled here, so the step has to refuse
    // blank text by itself.
    view.submitPrompt();
    settle();
    EXPECT_TRUE(fal.submissions().empty());
    EXPECT_FALSE(view.busy());

    // With a text layer open: "Generate" clears the prompt and starts nothing; "Animate" keeps it.
    editor().setSelection({text.id});
    editor().setImageEditLayerID(text.id);
    settle();
    // The panel has a body for a text layer as well, so the sending step has to deal with a layer
    // that holds no picture.
    ASSERT_TRUE(view.hasBody());
    view.chooseMode("magic");
    type(view, "sky");
    press(view.promptBox()->sendButton());
    EXPECT_EQ(view.prompt(), "");
    EXPECT_FALSE(view.busy());
    view.chooseMode("video");
    type(view, "push in");
    press(view.promptBox()->sendButton());
    EXPECT_EQ(view.prompt(), "push in");
    EXPECT_FALSE(view.busy());
    EXPECT_TRUE(fal.submissions().empty());
}

TEST_F(ImageEditPanelTest, ImageToVideoAddsAClip) {
    std::ifstream clip(testing::MediaFixtures::get("portrait-1080.mp4"), std::ios::binary);
    // The stream iterators copy the file byte for byte, with no white space skipped, which a video
    // file needs.
    fal.serve("clip.mp4", std::string(std::istreambuf_iterator<char>(clip), {}), "video/mp4");
    fal.setResultJSON({{"video", {{"url", fal.fileURL("clip.mp4")}}}});
    const Asset photo = addPicture(
        testing::makeDiscPicture({.width = 2000, .height = 1600, .cx = 1000, .cy = 800, .radius = 300}));
    struct Case {
        std::string name;
        Size page;
        std::string prompt, aspect, motion;
    };
    // The square page expects 16:9, so equal sides count as landscape; 1080 by 1920 is taller than
    // wide and gives 9:16. The blank prompt turns into the default motion and the padded one is
    // trimmed.
    const Case cases[] = {
        {"square", {1080, 1080}, "", "16:9", "subtle cinematic motion, gentle camera push-in"},
        {"portrait", {1080, 1920}, " hair moves ", "9:16", "hair moves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openOn({pictureLayer(photo)}, c.page);
        ImageEditPanel& view = panel();
        press(view.tile("Image to video"));
        ASSERT_TRUE(view.promptBox()->modelPicker());
        // Each model is priced for its first duration.
        EXPECT_EQ(view.promptBox()->modelPicker()->count(), int(AIModel::videos().size()));
        // The model is looked up by the id stored with the item, not by its visible text, which
        // also carries the price. findData gives -1 when there is no match.
        const int kling = view.promptBox()->modelPicker()->findData("kling-2.5");
        ASSERT_GE(kling, 0);
        // The first duration is 5 seconds, so the price shown is 0.07 times 5, or 0.35; the
        // request below carries the same duration, as text.
        EXPECT_EQ(view.promptBox()->modelPicker()->itemText(kling).toStdString(),
                  "Kling 2.5 Turbo · " + app->getGenerator().formatCost(0.07 * 5));
        view.promptBox()->modelPicker()->setCurrentIndex(kling);
        EXPECT_EQ(view.videoModel(), "kling-2.5");
        type(view, c.prompt);
        // The server keeps its requests across the cases, so the check is on one more than before.
        // The clip count can be a plain 1, because each case opens a new project.
        const std::size_t sentBefore = fal.submissions().size();
        press(view.promptBox()->sendButton());
        EXPECT_EQ(view.busy(), "Animating (1 to 3 min)…");
        finish(view);
        ASSERT_EQ(fal.submissions().size(), sentBefore + 1);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, "fal-ai/kling-video/v2.5-turbo/pro/image-to-video");
        EXPECT_EQ(body["prompt"], c.motion);
        EXPECT_EQ(body["aspect_ratio"], c.aspect);
        EXPECT_EQ(body["duration"], "5");
        const QImage sent = pictureOfDataURL(body["image_url"].get<std::string>());
        // Video uses a smaller limit than the picture edits: the long side goes from 2000 to 1536.
        EXPECT_EQ(std::max(sent.width(), sent.height()), 1536);
        EXPECT_EQ(toastText(), std::string(ImageEditJobs::videoAddedMessage));
        EXPECT_EQ(editor().getProject().timeline.tracks[0].clips.size(), 1u);
    }
}

TEST_F(ImageEditPanelTest, LateResultsChangeNothing) {
    const Asset photo = addPicture(testing::makeDiscPicture({}));
    const Layer picture = pictureLayer(photo);
    openOn({picture});
    ImageEditPanel& view = panel();
    returnPicture(testing::makeFlatPicture(64, 32, 80));

    // Enhance held on the queue, then magic layers: the busy text of the last started; magic
    // layers ends first and clears it; the held result then finds another picture and is dropped.
    fal.setStatusNames({"IN_PROGRESS"});
    press(view.tile("Enhance"));
    EXPECT_EQ(view.busy(), "Enhancing ×2…");
    press(view.tile("Magic layers"));
    EXPECT_EQ(view.busy(), "Splitting subject and scene…");
    // The test clock is not advanced here, so magic layers can finish while the held job waits for
    // its next status request.
    ASSERT_TRUE(runEventsUntil([&] { return history().size() == 1; }));
    EXPECT_EQ(history(), std::vector<std::string>{"Magic layers"});
    EXPECT_FALSE(view.busy());
    // The busy text is already gone although one job still runs: the panel's text and the
    // generator's count are separate.
    ASSERT_EQ(app->getGenerator().activeCount(), 1);
    const Project split = editor().getProject();
    fal.setStatusNames({"COMPLETED"});
    // finish() would return at once here, since the panel is no longer busy. The generator's own
    // count is watched instead, and the clock moves inside the condition so that the held job asks
    // for its status again.
    ASSERT_TRUE(runEventsUntil([&] {
        clock.advanceSeconds(2);
        return app->getGenerator().activeCount() == 0;
    }));
    settle();
    EXPECT_EQ(editor().getProject(), split);

    // A job ending after its editor closed changes nothing.
    const Layer again = pictureLayer(photo);
    ProjectEditor& second = openOn({again});
    ImageEditPanel& other = panel();
    fal.setStatusNames({"IN_PROGRESS"});
    press(other.tile("Enhance"));
    const QPointer<ProjectEditor> closed(&second);
    // Opening another project replaces the current editor while the job is still held, so its
    // result arrives when the editor that started it is no longer the open one.
    openProject("Other");
    fal.setStatusNames({"COMPLETED"});
    ASSERT_TRUE(runEventsUntil([&] {
        clock.advanceSeconds(2);
        return app->getGenerator().activeCount() == 0;
    }));
    settle();
    // getEditor() now gives the second project's editor, so this shows that the late result did
    // not land in whichever project happens to be open.
    EXPECT_TRUE(app->getEditor()->getHistory().applied.empty());
}

}  // namespace
}  // namespace pelmora
