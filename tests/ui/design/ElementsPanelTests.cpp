// The elements panel on a real application model and editor, against stand-ins on 127.0.0.1 for
// the icon search, the image search and the community library, and for the generation
// service's queue: the requests sent, the merging and dropping of answers, the filter chips, the
// idle sections, placing results (and refusing what is not a picture), and AI stickers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QUrlQuery>

#include "cloud/ElementSources.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/imaging/ImageFiles.h"
#include "platform/net/Endpoints.h"
#include "render/AssetImageCache.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/ui/UiTest.h"
#include "ui/design/AISticker.h"
#include "ui/design/ElementPlacement.h"
#include "ui/design/ElementResults.h"
#include "ui/design/ElementSearch.h"
#include "ui/design/ElementTiles.h"
#include "ui/design/ElementsPanel.h"
#include "ui/design/ElementServices.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Spinner.h"

namespace pelmora {
namespace {

using Source = ElementItem::Source;

std::string pngOf(int width, int height, QColor colour = Qt::blue) {
    // The format has an alpha channel, so a translucent colour, such as the sticker's red at 120,
    // stays translucent in the file.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// A picture that compresses badly: every pixel differs from its neighbours.
std::string noisyPng(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The channels wrap at 256 with different steps: pixel (1, 0) is (97, 0, 1) and pixel (0, 1)
    // is (31, 0, 7). The size test relies on the file being larger than its 600-byte limit.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y) % 256, (x + 7 * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

std::vector<std::string> titles(const std::vector<ElementItem>& items) {
    std::vector<std::string> out;
    for (const ElementItem& item : items) out.push_back(item.title);
    return out;
}

// Lists the source of each run of items, not each source once. Items mixed as icon, photo, icon
// give three entries, so comparing with the expected order also catches groups that are
// interleaved.
std::vector<Source> sources(const std::vector<ElementItem>& items) {
    std::vector<Source> out;
    for (const ElementItem& item : items)
        if (out.empty() || out.back() != item.source) out.push_back(item.source);
    return out;
}

// Reads in binary so that two readings can be compared byte for byte. A file that cannot be opened
// gives an empty string, so callers check for that before they compare.
std::string savedFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The two servers are members declared before the environment overrides, because those need the
// servers' addresses. All are in place before SetUp runs, and the overrides are undone before the
// servers go.
class ElementsPanelTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        app->getGenerator().setOverrideFalKey("k-110");
        // By default the queue reports a job as completed at the first status request, and the
        // result points to the translucent red picture served here. Tests that need a waiting job
        // replace the status.
        fal.setStatusNames({"COMPLETED"});
        fal.serve("sticker.png", pngOf(512, 512, QColor(255, 0, 0, 120)), "image/png");
        fal.setResultJSON({{"images", {{{"url", fal.fileURL("sticker.png")}}}}});
    }
    void TearDown() override {
        UiTest::TearDown();
        // Members are destroyed only after TearDown, so both servers still answer while these
        // rounds run the events that closing left behind.
        for (int i = 0; i < 5; ++i) settle();
    }

    // Opens a new project with a page of the given size. The reference is good only until
    // closeEditor(), so a test that closes the project copies what it needs, such as the project's
    // id, beforehand.
    ProjectEditor& openSized(Size size) {
        CanvasFormat format{"custom", "Custom", size, "square", false};
        app->openEditor(Project::create(format, "Elements"));
        settle();
        return *app->getEditor();
    }
    ElementsPanel& makePanel(QSize size = {330, 720}) {
        // Needs an open editor, so openSized() must come first.
        auto& panel = make<ElementsPanel>(*app, *app->getEditor());
        show(panel, size);
        return panel;
    }
    // Types the text into the field and presses Return.
    void typeAndSubmit(ElementsPanel& panel, const QString& text) {
        QLineEdit* field = panel.searchField()->field();
        field->clear();
        bool ascii = true;
        for (QChar c : text) ascii = ascii && c.unicode() < 128;
        // The test library types only ASCII keys; other text arrives as typed text does.
        if (ascii) {
            QTest::keyClicks(field, text);
        } else {
            field->insert(text);
        }
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Returns true at once when no search is running, so it means something only after a
    // submission has set the loading state. A timeout returns false, which callers turn into a
    // failure with ASSERT_TRUE.
    static bool loaded(ElementsPanel& panel) {
        return testing::runEventsUntil([&] { return !panel.isLoading(); }, std::chrono::seconds(60));
    }
    Asset addPicture(const std::string& name, AssetOrigin origin, std::vector<std::string> tags,
                     QColor colour = Qt::green) {
        std::optional<Asset> asset = app->getLibrary().addData(pngOf(40, 40, colour), AssetKind::image,
                                                              name, "png", origin, std::move(tags));
        EXPECT_TRUE(asset);
        return *asset;
    }
    // Runs events and the clock until the panel's sticker jobs have ended.
    void finishStickers(ElementsPanel& panel) {
        for (int i = 0; i < 400 && panel.isGenerating(); ++i) {
            ASSERT_TRUE(testing::runEventsUntil(
                [&] { return !panel.isGenerating() || clock.countPending() > 0; },
                std::chrono::seconds(60)));
            if (panel.isGenerating()) clock.advanceSeconds(2);
        }
        EXPECT_FALSE(panel.isGenerating());
        settle();
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }
    std::optional<Toast::Style> toastStyle() const {
        return app->getToast() ? std::optional(app->getToast()->style) : std::nullopt;
    }

    testing::ElementServices services;
    testing::FalTestServer fal;
    // The first two addresses end in a slash and the other two do not. The test server matches
    // whole paths, so a request for "//search" would miss its route.
    testing::ScopedEnvironment iconify_{Endpoints::iconifyVariable, services.url() + "/"};
    testing::ScopedEnvironment openverse_{Endpoints::openverseVariable, services.url() + "/"};
    testing::ScopedEnvironment cloudURL_{Endpoints::cloudVariable, services.url()};
    testing::ScopedEnvironment falURL_{Endpoints::falVariable, fal.url()};
};

// --- The search ----------------------------------------------------------------------------------

TEST(ElementSearchTables, ShapesMatchByTitleOrRawValue) {
    // "Sparkle" does not contain "star"; it is found through its kind, star4. The expected lists
    // also fix the order of the hits, and "zebra" shows that no match gives an empty list, not an
    // error.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"star", {"Star", "Sparkle"}},
        {"line", {"Line", "Dotted line", "Arrow line"}},
        {"circle", {"Circle", "Half circle"}},
        {"STAR", {"Star", "Sparkle"}},  // lower-cased, then the raw value matches too
        {"zebra", {}},
    };
    for (const auto& [text, expected] : cases) {
        const std::vector<ElementItem> items =
            ElementSearch::matchShapes(text, ElementSources::translateQuery(text));
        EXPECT_EQ(titles(items), expected) << text;
        for (const ElementItem& item : items) {
            EXPECT_EQ(item.source, Source::shape);
            ASSERT_TRUE(item.shape);
            // The "shape:" prefix sets these ids apart from those of the user's own assets, which
            // begin with "mine:".
            EXPECT_EQ(item.id, "shape:" + std::string(getRawValue(*item.shape)));
        }
    }
    // The idle sections show the same 23 shapes and 4 lines, and the tests below click tiles by
    // index. A shape added or moved changes these counts or those indices.
    EXPECT_EQ(ElementSearch::panelShapes().size(), 23u);
    EXPECT_EQ(ElementSearch::lineKinds().size(), 4u);
}

TEST(ElementSearchTables, OwnItemsAreAIMadeAssetsByTagAsStoredOrByName) {
    // Searched with "Cat", which is lower-cased before tags are compared as stored. "Sleepy" drops
    // out because its tag is "Cat", while "Tabby" matches by "cat" and "Meow" by "cats", which
    // contains it. "Fat Cat" has no tags and matches by name. The last two match by text but are
    // an import and a plain crop, not AI-made.
    std::vector<Asset> assets = {
        Asset::make(AssetKind::image, "Sleepy", "a.png", AssetOrigin::generated("m", "p"), {"Cat"}),
        Asset::make(AssetKind::image, "Fat Cat", "b.png", AssetOrigin::generated("m", "p"), {}),
        Asset::make(AssetKind::image, "Tabby", "c.png", AssetOrigin::edited("ai:fill"), {"cat"}),
        Asset::make(AssetKind::audio, "Meow", "d.m4a", AssetOrigin::voice("v", "t"), {"cats"}),
        Asset::make(AssetKind::image, "Cat photo", "e.png", AssetOrigin::imported(), {"cat"}),
        Asset::make(AssetKind::image, "Cat crop", "f.png", AssetOrigin::edited("crop"), {"cat"}),
    };
    const std::vector<ElementItem> items = ElementSearch::matchOwnAssets(assets, "Cat");
    EXPECT_EQ(titles(items), (std::vector<std::string>{"Fat Cat", "Tabby", "Meow"}));
    ASSERT_EQ(items.size(), 3u);
    // The first hit is the second asset, since "Sleepy" was skipped; the id is built from the
    // asset's own id.
    EXPECT_EQ(items[0].id, "mine:" + assets[1].id.toString());
    EXPECT_EQ(items[0].assetID, assets[1].id);
    // Trimming takes spaces and tabs off the ends but leaves a newline.
    EXPECT_EQ(ElementSearch::trimmed(" \tcat \t"), "cat");
    EXPECT_EQ(ElementSearch::trimmed("cat\n"), "cat\n");
}

TEST_F(ElementsPanelTest, QueriesAreSentEncodedToEverySourceAndAnswersMergeInOrder) {
    openSized({1080, 1920});
    // Gives the last part of this test one result of the user's own, found by "star".
    addPicture("Star sticker", AssetOrigin::generated("gpt-image-2", "star"), {"element", "star"});
    ElementsPanel& panel = makePanel();
    // The word table leaves these as they are.
    for (const std::string text : {"light bulb", "&", "\xC3\xA9"}) {
        // The log keeps growing over the rounds, so each round looks only at what was added after
        // this point.
        const std::size_t before = services.received().size();
        typeAndSubmit(panel, QString::fromStdString(text));
        ASSERT_TRUE(loaded(panel)) << text;
        const auto received = services.received();
        std::map<std::string, int> perPath;
        for (std::size_t i = before; i < received.size(); ++i) {
            const auto& r = received[i];
            // The tiles' pictures are fetched too.
            if (r.path != "/search" && r.path != "/v1/images/" && r.path != "/api/v1/studio/elements") continue;
            // The illustration and icon searches share "/search". Marking the one whose sets begin
            // with "fluent" keeps them as two entries; the icon list only ends with that name.
            ++perPath[r.path + (r.params.count("prefixes") && r.params.at("prefixes").rfind("fluent", 0) == 0 ? "#a" : "")];
            const std::string key = r.path == "/search" ? "query" : "q";
            // Compared after decoding, so it shows that the text survives the trip whole. The
            // checks on r.target look at the raw request line instead.
            EXPECT_EQ(r.params.at(key), text) << r.target;
            // Spaces and reserved characters travel percent-encoded.
            EXPECT_EQ(r.target.find(' '), std::string::npos) << r.target;
            // A bare "&" would be read as a separator between parameters and the query would
            // arrive empty.
            if (text == "&") EXPECT_NE(r.target.find("%26"), std::string::npos) << r.target;
            if (r.path == "/search") {
                const bool illustrations = r.params.at("prefixes").rfind("fluent-emoji,", 0) == 0;
                EXPECT_EQ(r.params.at("limit"), illustrations ? "48" : "36");
                EXPECT_EQ(r.params.at("prefixes"),
                          illustrations ? "fluent-emoji,fluent-emoji-flat,noto,fxemoji,flat-color-icons"
                                        : "ph,lucide,tabler,mdi,material-symbols,mingcute,iconoir,ri,fluent");
            }
            if (r.path == "/v1/images/") EXPECT_EQ(r.params.at("page"), "1");
        }
        // Comparing whole maps catches a source that was left out as well as one that was asked
        // twice.
        EXPECT_EQ(perPath, (std::map<std::string, int>{{"/search#a", 1}, {"/search", 1},
                                                         {"/v1/images/", 1},
                                                         {"/api/v1/studio/elements", 1}}))
            << text;
    }

    // Own, community, shapes, illustrations, icons, photos.
    typeAndSubmit(panel, "star");
    ASSERT_TRUE(loaded(panel));
    const std::vector<ElementItem>& results = panel.search().results();
    EXPECT_EQ(sources(results), (std::vector<Source>{Source::mine, Source::community, Source::shape,
                                                      Source::illustration, Source::icon, Source::photo}));
    // Ten titles: one own, one community, two shapes and two each from the illustrations, icons
    // and photos. "star 1" appears twice because both icon searches number their hits alike; it
    // comes from names such as "mdi:star-1" with the set removed and the dash turned into a space.
    EXPECT_EQ(titles(results), (std::vector<std::string>{
                                   "Star sticker", "star sticker", "Star", "Sparkle", "star 1",
                                   "star 2", "star 1", "star 2", "star photo 1", "star photo 2"}));
}

TEST_F(ElementsPanelTest, TheSameKeyRunsOnceAStaleAnswerIsDroppedAndChipsOnlyNarrow) {
    openSized({1080, 1080});
    ElementsPanel& panel = makePanel();
    // Nothing submitted: no chips, the idle sections.
    EXPECT_FALSE(panel.chipRow()->isVisible());
    EXPECT_TRUE(panel.idleSections()->isVisible());

    typeAndSubmit(panel, "cat");
    EXPECT_TRUE(panel.isLoading());
    ASSERT_TRUE(loaded(panel));
    // One submission is four requests: two to "/search", one for photos and one for the community
    // library. The totals 8, 12 and 16 below count on from here.
    EXPECT_EQ(services.searches(), 4);
    EXPECT_TRUE(panel.chipRow()->isVisible());
    EXPECT_TRUE(panel.resultsView()->isVisible());
    typeAndSubmit(panel, "cat");
    // Gives a request that should not be sent the chance to show up before the count is compared.
    settle();
    EXPECT_EQ(services.searches(), 4) << "the same key searched again";
    typeAndSubmit(panel, "cat ");
    ASSERT_TRUE(loaded(panel));
    EXPECT_EQ(services.searches(), 8) << "a trailing space is another key";

    // A search overtaken by a newer one: its answers, arriving last, are dropped.
    services.hold("owl");
    typeAndSubmit(panel, "owl");
    // The count rises when a request arrives, so 12 means that all four "owl" searches are waiting
    // at the server before "dog" overtakes them.
    ASSERT_TRUE(testing::runEventsUntil([&] { return services.searches() == 12; }));
    typeAndSubmit(panel, "dog");
    // Loading ends although the "owl" answers are still held: the state follows the newest search
    // only.
    ASSERT_TRUE(loaded(panel));
    services.release();
    ASSERT_TRUE(testing::runEventsUntil([&] { return services.searches() == 16; }));
    // The total of 16 counts arrivals and says nothing of the answers just released. These rounds
    // give the late "owl" answers time to reach the panel, where they would show up if they were
    // not dropped.
    for (int i = 0; i < 20; ++i) settle();
    for (const ElementItem& item : panel.search().results())
        EXPECT_EQ(item.title.find("owl"), std::string::npos) << item.title;
    // The loop above would also pass on an empty list, so the "dog" results must still be there.
    EXPECT_FALSE(panel.search().results().empty());

    // The chips narrow what is shown; no new request.
    const std::size_t all = panel.shownResults().size();
    const int sent = services.searches();
    QTest::mouseClick(panel.chips()[3], Qt::LeftButton);  // "Photos"
    EXPECT_EQ(panel.filter(), Source::photo);
    // The two photos are the default photoCount; the model behind the view must shrink along with
    // the list.
    EXPECT_EQ(panel.shownResults().size(), 2u);
    EXPECT_EQ(panel.resultsView()->resultsModel().rowCount(), 2);
    EXPECT_TRUE(panel.chips()[3]->isSelected());
    QTest::mouseClick(panel.chips()[0], Qt::LeftButton);  // "All"
    EXPECT_EQ(panel.shownResults().size(), all);
    // Both clicks worked on results already fetched.
    EXPECT_EQ(services.searches(), sent);
    // A new search keeps the filter.
    panel.setFilter(Source::icon);
    typeAndSubmit(panel, "fox");
    ASSERT_TRUE(loaded(panel));
    EXPECT_EQ(panel.filter(), Source::icon);
    EXPECT_EQ(titles(panel.shownResults()), (std::vector<std::string>{"fox 1", "fox 2"}));
}

TEST_F(ElementsPanelTest, ABlankSubmissionDuringASearchEndsTheSpinnerAndShowsNothingFound) {
    openSized({1080, 1080});
    ElementsPanel& panel = makePanel();
    services.hold("slow");
    typeAndSubmit(panel, "slow");
    EXPECT_TRUE(panel.isLoading());
    // Waits for the requests to be in flight, so that the blank submission interrupts a real
    // search.
    ASSERT_TRUE(testing::runEventsUntil([&] { return services.searches() == 4; }));
    EXPECT_TRUE(panel.spinner()->isVisible());
    typeAndSubmit(panel, "   ");
    settle();
    EXPECT_FALSE(panel.isLoading());
    EXPECT_FALSE(panel.spinner()->isVisible());
    EXPECT_TRUE(panel.search().results().empty());
    EXPECT_TRUE(panel.emptyLine()->isVisible());
    // The three spaces appear untrimmed between the quotation marks: the text is shown as typed,
    // though it is too blank to search for.
    EXPECT_EQ(panel.emptyLine()->text(), QString::fromUtf8("Nothing found for \u201C   \u201D."));
    EXPECT_EQ(panel.generateButton()->text(), QString::fromUtf8("Generate \u201C   \u201D with AI"));
    services.release();
    testing::saveShot(grab(panel), "elements-panel-empty");
    // The held answers, when they come, change nothing.
    ASSERT_TRUE(testing::runEventsUntil([&] { return services.searches() == 4; }));
    for (int i = 0; i < 20; ++i) settle();
    EXPECT_TRUE(panel.search().results().empty());
    EXPECT_FALSE(panel.isLoading());
}

TEST_F(ElementsPanelTest, ResultsDrawTheirIconsAndPhotosAndTheirHelpNamesAuthorAndLicence) {
    openSized({1080, 1080});
    // Green, magenta, orange and white are far enough apart for each tile to be recognised by
    // counting pixels near its colour.
    services.serve("photo.png", {200, pngOf(64, 32, QColor(20, 200, 60))});
    addPicture("Rocket star", AssetOrigin::generated("gpt-image-2", "rocket"), {"element"},
               QColor(250, 40, 200));
    ElementsPanel& panel = makePanel();
    typeAndSubmit(panel, "rocket");
    ASSERT_TRUE(loaded(panel));
    ElementResultsView& view = *panel.resultsView();
    ElementThumbs& thumbs = view.thumbs();
    // The tiles in view ask for their pictures; wait for them.
    const auto& items = view.resultsModel().items();
    // A tile asks for its picture when it is painted, so each round repaints before it looks.
    // Remote pictures are tracked by their address and the user's own by "asset:" and the id; the
    // own asset is the first item because that source is merged first.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        view.viewport()->repaint();
        for (const ElementItem& item : items)
            if (item.thumbURL && thumbs.isLoading(*item.thumbURL)) return false;
        return !thumbs.isLoading("asset:" + items.front().assetID->toString());
    }));
    settle();
    // Loaded pictures reach the screenshot only through another paint.
    view.viewport()->repaint();
    const QImage shot = grab(panel);
    testing::saveShot(shot, "elements-panel-results");
    // Tile rectangles are relative to the scrolling viewport while the screenshot covers the whole
    // panel, so they are shifted before pixels are counted.
    const QPoint offset = view.viewport()->mapTo(&panel, QPoint(0, 0));
    const auto tileArea = [&](int row) { return view.tileRect(row).translated(offset); };
    // Own asset (magenta), the community picture has no file (placeholder), icons drawn white
    // and illustrations orange from their SVG, photos green.
    EXPECT_GT(testing::countNear(shot, QColor(250, 40, 200), 12, tileArea(0)), 200);
    const auto rowOf = [&](Source source) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].source == source) return static_cast<int>(i);
        return -1;
    };
    EXPECT_GT(testing::countNear(shot, QColor(255, 136, 0), 12, tileArea(rowOf(Source::illustration))), 200);
    EXPECT_GT(testing::countNear(shot, Qt::white, 12, tileArea(rowOf(Source::icon))), 200);
    // A photo fills its tile.
    const QRect photo = tileArea(rowOf(Source::photo));
    // The photo is twice as wide as it is high. Fitted whole into a square tile it would cover
    // half of it, so more than three quarters of green means that it is scaled to cover the tile
    // and cropped.
    EXPECT_GT(testing::countNear(shot, QColor(20, 200, 60), 12, photo), photo.width() * photo.height() * 3 / 4);
    // Put together from the server's fields: the title, the creator "Ann", and the licence "by"
    // with version "4.0" written as "CC BY 4.0".
    EXPECT_EQ(ElementResultsModel::helpText(items[static_cast<std::size_t>(rowOf(Source::photo))]),
              QString::fromUtf8("rocket photo 1 \u00B7 by Ann \u00B7 CC BY 4.0"));
    EXPECT_EQ(view.model()->data(view.model()->index(rowOf(Source::community), 0), Qt::ToolTipRole).toString(),
              QString::fromUtf8("rocket sticker \u00B7 by Bo \u00B7 Pelmora community"));
}

// --- Placing -----------------------------------------------------------------------------------

TEST_F(ElementsPanelTest, APlacedIconIsStoredAsSVGAndCentredAtThreeTenthsOfThePage) {
    // A click on the tile starts a download, and the layer appears only when that has ended, so
    // the test waits for the layer count before it reads anything.
    ProjectEditor& editor = openSized({1080, 1920});
    ElementsPanel& panel = makePanel();
    typeAndSubmit(panel, "light bulb");
    ASSERT_TRUE(loaded(panel));
    const auto& items = panel.resultsView()->resultsModel().items();
    const auto icon = std::find_if(items.begin(), items.end(),
                                   [](const ElementItem& i) { return i.source == Source::icon; });
    ASSERT_NE(icon, items.end());
    // A tap on its tile, as a person clicks.
    const int row = static_cast<int>(icon - items.begin());
    // The icons come after several other groups and may lie below the visible part. The tile's
    // rectangle is read after scrolling, since a click outside the viewport would not reach it.
    panel.resultsView()->scrollTo(panel.resultsView()->model()->index(row, 0));
    settle();
    QTest::mouseClick(panel.resultsView()->viewport(), Qt::LeftButton, {},
                      panel.resultsView()->tileRect(row).center());
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getCurrentDesign().layers.size() == 1; }));
    const Layer& layer = editor.getCurrentDesign().layers.back();
    // Three tenths of the 1080 width is 324. Centred, that leaves (1080 - 324) / 2 = 378 at the
    // left and (1920 - 324) / 2 = 798 at the top.
    EXPECT_EQ(layer.frame, (Rect{{378, 798}, {324, 324}}));
    EXPECT_EQ(editor.getUndoName(), "Add element");
    const std::optional<Asset> asset = app->getLibrary().findAsset(*layer.content.getAssetID());
    ASSERT_TRUE(asset);
    // The hit "mdi:light-bulb-1" becomes the title "light bulb 1", and each word is then
    // capitalised for the asset and its layer. The tag below keeps the query as it was typed.
    EXPECT_EQ(asset->name, "Light Bulb 1");
    EXPECT_EQ(layer.name, "Light Bulb 1");
    EXPECT_EQ(asset->fileName.substr(asset->fileName.size() - 4), ".svg");
    EXPECT_EQ(asset->tags, std::vector<std::string>{"light bulb"});
    // "Open" is the licence title from the search answer's collections entry, joined to the
    // service's name by a middle dot.
    EXPECT_EQ(asset->origin, AssetOrigin::element("Iconify \xC2\xB7 Open"));
    // The placed SVG draws: white pixels.
    const std::optional<QImage> drawn = loadAssetImage(asset->id, 128);
    ASSERT_TRUE(drawn);
    // The file must not only be stored but also render: a full circle would give about 8900 white
    // pixels at this size, well above the limit.
    EXPECT_GT(testing::countNear(*drawn, Qt::white, 8), 2000);
}

TEST_F(ElementsPanelTest, ACommunityPictureIsSVGByItsContentAndAPhotoIsAnImageLayer) {
    ProjectEditor& editor = openSized({1080, 1920});
    ElementsPanel& panel = makePanel();
    // "<svg" past the first 200 bytes, behind a prolog and a comment.
    const std::string late = "<?xml version=\"1.0\"?>\n<!-- " + std::string(300, 'x') +
                             " -->\n" + testing::ElementServices::svgIcon("#00ffff");
    services.serve("community", {200, late, "application/octet-stream"});
    services.serve("photo.png", {200, pngOf(64, 32, QColor(20, 200, 60))});
    panel.setQuery("bird");
    panel.submit();
    ASSERT_TRUE(loaded(panel));
    const auto& results = panel.search().results();
    // The source must be among the results, which the default hit counts ensure for both the
    // community and the photos.
    const auto pick = [&](Source source) {
        return *std::find_if(results.begin(), results.end(),
                             [&](const ElementItem& i) { return i.source == source; });
    };
    ElementPlacement::placeElement(*app, editor, pick(Source::community), &panel.search(), "bird");
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getCurrentDesign().layers.size() == 1; }));
    const Layer community = editor.getCurrentDesign().layers.back();
    const std::optional<Asset> svg = app->getLibrary().findAsset(*community.content.getAssetID());
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->fileName.substr(svg->fileName.size() - 4), ".svg");
    EXPECT_EQ(svg->origin, AssetOrigin::element("Pelmora community"));
    EXPECT_EQ(community.frame, (Rect{{378, 798}, {324, 324}}));
    const std::optional<QImage> drawn = loadAssetImage(svg->id, 128);
    ASSERT_TRUE(drawn);
    EXPECT_GT(testing::countNear(*drawn, QColor(0, 255, 255), 8), 2000);

    // The same call with a photo takes another path: the step is called "Add image" and the origin
    // keeps the author, licence and source page, where the community picture keeps only the
    // library's name.
    ElementPlacement::placeElement(*app, editor, pick(Source::photo), &panel.search(), "bird");
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getCurrentDesign().layers.size() == 2; }));
    const std::optional<Asset> photo =
        app->getLibrary().findAsset(*editor.getCurrentDesign().layers.back().content.getAssetID());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->fileName.substr(photo->fileName.size() - 4), ".png");
    EXPECT_EQ(photo->origin, AssetOrigin::stock("Openverse", "Ann", "CC BY 4.0", "https://example.org/p"));
    EXPECT_EQ(editor.getUndoName(), "Add image");
}

TEST_F(ElementsPanelTest, AnswersThatAreNotPicturesFailTheDownloadAndStoreNothing) {
    ProjectEditor& editor = openSized({1080, 1920});
    ElementsPanel& panel = makePanel();
    // Each file fails for a reason of its own. This one is a valid picture sent with status 500,
    // the next is a web page sent with 200 under a picture's name, and "missing.png" is not served
    // at all and so gives 404.
    services.serve("error.png", {500, pngOf(8, 8)});
    services.serve("page.png", {200, "<!doctype html><html><body>Moved</body></html>", "text/html"});
    services.serve("big.png", {200, noisyPng(200, 200)});
    // The markup breaks off inside the circle, so looking like an SVG is not enough: the picture
    // has to parse before it is stored.
    services.serve("broken.svg", {200, "<svg xmlns=\"http://www.w3.org/2000/svg\"><circle", "image/svg+xml"});
    services.serve("stalled.png", {200, pngOf(8, 8), "image/png", std::chrono::seconds(5)});
    const std::size_t assetsBefore = app->getLibrary().assets().size();
    struct Case {
        std::string file;
        ElementPlacement::Limits limits;
    };
    // Each pair of limits makes only one of them bite. Here the time is ample and 600 bytes is too
    // little for the noisy picture; the other allows 50 MB but only 300 ms, against an answer that
    // takes 5 seconds.
    const ElementPlacement::Limits tight{std::chrono::milliseconds(30'000), 600};
    const ElementPlacement::Limits quick{std::chrono::milliseconds(300), 50'000'000};
    for (const Case& c : {Case{"missing.png", {}}, Case{"error.png", {}}, Case{"page.png", {}},
                          Case{"big.png", tight}, Case{"broken.svg", {}}, Case{"stalled.png", quick}}) {
        // Cleared for each case, or the wait below would end at once on the toast of the case
        // before.
        app->setToast(std::nullopt);
        ElementItem item;
        item.id = "iconify:mdi:" + c.file;
        item.source = Source::icon;
        item.title = "thing";
        item.fullURL = services.url() + "/files/" + c.file;
        ElementPlacement::placeElement(*app, editor, item, &panel.search(), "thing", c.limits);
        ASSERT_TRUE(testing::runEventsUntil([&] { return app->getToast().has_value(); },
                                            std::chrono::seconds(20)))
            << c.file;
        EXPECT_EQ(toastText(), ElementPlacement::downloadFailed) << c.file;
        EXPECT_EQ(toastStyle(), Toast::Style::error);
        // The failure must leave no trace: neither an asset in the library nor a layer on the
        // page.
        EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore) << c.file;
        EXPECT_TRUE(editor.getCurrentDesign().layers.empty()) << c.file;
    }
    // Without an address, or with one of another scheme.
    for (std::optional<std::string> address : {std::optional<std::string>(), std::optional<std::string>("file:///etc/hostname")}) {
        app->setToast(std::nullopt);
        ElementItem item;
        item.source = Source::community;
        item.title = "x";
        item.fullURL = address;
        ElementPlacement::placeElement(*app, editor, item, &panel.search(), "x");
        // Checked without running any events, so these addresses are refused within the call
        // itself.
        EXPECT_EQ(toastText(), ElementPlacement::downloadFailed);
    }
    EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore);
}

TEST_F(ElementsPanelTest, ADownloadFinishingAfterItsProjectClosedStaysInTheLibraryOnly) {
    ProjectEditor& editor = openSized({1080, 1920});
    // Copied now, because the editor is gone by the time the project's file is looked up.
    const Uuid projectID = editor.getProject().id;
    // The 400 ms delay keeps the download under way while the panel is destroyed and the project
    // closes.
    services.serve("late.png", {200, pngOf(32, 32), "image/png", std::chrono::milliseconds(400)});
    ElementItem item;
    item.id = "cm:late";
    item.source = Source::community;
    item.title = "late";
    item.fullURL = services.url() + "/files/late.png";
    const std::size_t assetsBefore = app->getLibrary().assets().size();
    {
        // The panel, and with it the search whose address is passed on, is destroyed at the end of
        // this block while the download is still running.
        ElementsPanel panel(*app, editor);
        ElementPlacement::placeElement(*app, editor, item, &panel.search(), "late");
    }
    (void)editor.addShape(ShapeKind::heart, std::nullopt, std::nullopt);
    app->closeEditor();
    settle();
    // Saving finishes in the background, so the file is read only once that work is done.
    testing::drainBackgroundWork();
    const std::filesystem::path file = ProjectStore::makeProjectURL(projectID);
    const std::string saved = savedFileText(file);
    // Two empty readings would compare as equal, so the later comparison means nothing unless the
    // file was really read.
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() > assetsBefore; }));
    for (int i = 0; i < 10; ++i) settle();
    testing::drainBackgroundWork();
    // Unchanged bytes show that the late picture was not added to the closed project, although it
    // did reach the library.
    EXPECT_EQ(savedFileText(file), saved);
    EXPECT_EQ(app->getLibrary().assets().front().tags, std::vector<std::string>{"late"});
}

TEST(ElementPlacementNames, ExtensionsComeFromTheAddressThenTheContentThenJpg) {
    const std::string png = pngOf(4, 4);
    const struct {
        std::string url, bytes;
        std::string extension;
    } cases[] = {
        {"https://a.example/i/photo.PNG?w=1", png, "png"},
        {"https://a.example/i/photo.jpeg", png, "jpeg"},
        {"https://a.example/i/photo.php", png, "png"},      // not a picture's: sniffed
        {"https://a.example/i/photo", png, "png"},
        {"https://a.example/i/photo.x/../y", "????", "jpg"},
        {"https://a.example/i/icon", testing::ElementServices::svgIcon("#fff"), "svg"},
        {"https://a.example/i/icon.svg?height=512", "anything", "svg"},
    };
    for (const auto& c : cases) {
        const bool svg = ElementPlacement::isSvg(c.url, c.bytes);
        EXPECT_EQ(ElementPlacement::extensionFor(c.url, c.bytes, svg), c.extension) << c.url;
    }
    EXPECT_EQ(ElementPlacement::capitalised("light bulb"), "Light Bulb");
    // A word begins after a space only, so "balloon" after the hyphen stays small. The other
    // letters are lower-cased, the double space is kept, and an accented first letter is raised
    // like any other.
    EXPECT_EQ(ElementPlacement::capitalised("hOT  AIR-balloon \xC3\xA9t\xC3\xA9"), "Hot  Air-balloon \xC3\x89t\xC3\xA9");
}

// --- Idle sections ---------------------------------------------------------------------------

TEST_F(ElementsPanelTest, IdleTilesAddShapesLinesBackgroundsLogosAndStickers) {
    ProjectEditor& editor = openSized({1080, 1920});
    const Asset logo = addPicture("Logo", AssetOrigin::imported(), {}, QColor(255, 200, 0));
    // An id that the library does not know. The kit lists it next to the real logo, and only one
    // tile may appear.
    const Uuid unknown = Uuid::random();
    app->getBrand().updateKit([&](BrandKit& kit) { kit.logos = {unknown, logo.id}; });
    // Twenty stickers, made one second apart: the newest eighteen show, newest first.
    std::vector<Asset> stickers;
    for (int i = 0; i < 20; ++i) {
        Asset a = addPicture("Sticker " + std::to_string(i), AssetOrigin::generated("gpt-image-2", "s"), {"element"});
        // Assets added in a quick loop could carry nearly equal times, so each gets a fixed one to
        // make the order certain. With 20 stickers and room for 18, numbers 19 down to 2 show and
        // 1 and 0 fall off the end.
        a.createdAt = Date{1'800'000'000.0 + i};
        app->getLibrary().updateAsset(a);
        stickers.push_back(a);
    }
    // Tall enough for the tiles of every section to be laid out and clicked without scrolling.
    ElementsPanel& panel = makePanel({330, 1400});
    testing::saveShot(grab(panel), "elements-panel-idle");
    EXPECT_EQ(panel.shapeTiles().size(), 23u);
    EXPECT_EQ(panel.lineTiles().size(), 4u);
    EXPECT_EQ(panel.backgroundTiles().size(), 12u);
    ASSERT_EQ(panel.logoTiles().size(), 1u);
    EXPECT_EQ(panel.logoTiles()[0]->asset().id, logo.id);
    EXPECT_EQ(panel.logoTiles()[0]->toolTip(), "Add Logo");
    ASSERT_EQ(panel.stickerTiles().size(), 18u);
    EXPECT_EQ(panel.stickerTiles().front()->asset().name, "Sticker 19");
    EXPECT_EQ(panel.stickerTiles().back()->asset().name, "Sticker 2");

    QTest::mouseClick(panel.shapeTiles()[9], Qt::LeftButton);  // Sparkle
    const auto* shape = editor.getCurrentDesign().layers.back().content.get<LayerContent::Shape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, ShapeKind::star4);
    QTest::mouseClick(panel.lineTiles()[1], Qt::LeftButton);
    EXPECT_EQ(editor.getCurrentDesign().layers.back().content.get<LayerContent::Shape>()->kind,
              ShapeKind::dashedLine);
    QTest::mouseClick(panel.backgroundTiles()[6], Qt::LeftButton);
    EXPECT_EQ(editor.getUndoName(), "Background");
    // The background belongs to the design and is not a layer, so this click does not add to the
    // layer count checked below.
    EXPECT_EQ(editor.getCurrentDesign().background, ElementsPanel::backgrounds()[6]);
    QTest::mouseClick(panel.logoTiles()[0], Qt::LeftButton);
    EXPECT_EQ(editor.getCurrentDesign().layers.back().content.getAssetID(), logo.id);
    QTest::mouseClick(panel.stickerTiles()[0], Qt::LeftButton);
    EXPECT_EQ(editor.getCurrentDesign().layers.back().content.getAssetID(), stickers[19].id);
    // One layer each from the shape, the line, the logo and the sticker.
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), 4u);

    // Without known logos or stickers the sections go.
    app->getBrand().updateKit([&](BrandKit& kit) { kit.logos = {unknown}; });
    settle();
    EXPECT_TRUE(panel.logoTiles().empty());
    EXPECT_FALSE(panel.logoSection()->isVisible());

    // A popular search fills the field and searches.
    auto* chip = panel.findChild<Chip*>("chip-light bulb");
    ASSERT_TRUE(chip);
    // One click does the work of typing and pressing Return, so both the current and the submitted
    // text are checked.
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(panel.query(), "light bulb");
    EXPECT_EQ(panel.submitted(), "light bulb");
    EXPECT_EQ(panel.searchField()->text(), "light bulb");
    ASSERT_TRUE(loaded(panel));
}

TEST_F(ElementsPanelTest, TheShapeTilesDrawTheirOutlines) {
    openSized({1080, 1080});
    ElementsPanel& panel = makePanel({330, 1000});
    ShapeTile& ring = *panel.shapeTiles()[20];
    ASSERT_EQ(ring.kind(), ShapeKind::ring);
    const QImage ringShot = grab(ring);
    // A ring: white band, its centre empty.
    const QPoint centre = ring.rect().center();
    // The band has to be drawn and the middle has to stay dark. A filled disc would pass the first
    // check and fail the second.
    EXPECT_GT(testing::countNear(ringShot, Qt::white, 10), 100);
    EXPECT_LT(testing::colourAt(ringShot, centre).lightness(), 100);
    const QImage dashed = grab(*panel.lineTiles()[1]);
    const QImage solid = grab(*panel.lineTiles()[0]);
    // The gaps leave a dashed line with fewer white pixels than a solid one, which needs no exact
    // count.
    EXPECT_LT(testing::countNear(dashed, Qt::white, 20), testing::countNear(solid, Qt::white, 20));
}

// --- Stickers ----------------------------------------------------------------------------------

TEST_F(ElementsPanelTest, AStickerIsGeneratedOnAClearBackgroundAndCentred) {
    ProjectEditor& editor = openSized({1080, 1920});
    ElementsPanel& panel = makePanel();
    // Empty text: the button is off and says so.
    EXPECT_FALSE(panel.stickerButton()->isEnabled());
    EXPECT_EQ(panel.stickerButton()->text(), "Generate a sticker");
    // The button shows the text as typed, with both spaces, while the prompt sent further down
    // begins with the trimmed "cat".
    QTest::keyClicks(panel.searchField()->field(), " cat ");
    EXPECT_EQ(panel.stickerButton()->text(), QString::fromUtf8("Generate \u201C cat \u201D"));
    EXPECT_TRUE(panel.stickerButton()->isEnabled());
    app->getSettings().setShareToCommunity(false);
    QTest::mouseClick(panel.stickerButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.isGenerating());
    // Turned off while a job runs, so a second click cannot start another one.
    EXPECT_FALSE(panel.stickerButton()->isEnabled());
    finishStickers(panel);
    ASSERT_EQ(fal.submissions().size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(fal.submissions().back().body);
    EXPECT_EQ(fal.submissions().back().path, "/fal-ai/gpt-image-2");
    EXPECT_EQ(body["prompt"], "cat, sticker illustration, vibrant, clean vector style, centered");
    EXPECT_EQ(body["background"], "transparent");
    EXPECT_NE(fal.submissions().back().body.find("\"background\":\"transparent\""), std::string::npos);
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 1u);
    const Layer& sticker = editor.getCurrentDesign().layers.back();
    // A sticker is larger than a placed icon: 35 % of the 1080 width is 378, which leaves (1080 -
    // 378) / 2 = 351 at the left and (1920 - 378) / 2 = 771 at the top.
    EXPECT_EQ(sticker.frame, (Rect{{351, 771}, {378, 378}}));
    EXPECT_EQ(editor.getUndoName(), "AI sticker");
    EXPECT_EQ(toastText(), AISticker::createdToast);
    EXPECT_EQ(toastStyle(), Toast::Style::ai);
    const std::optional<Asset> asset = app->getLibrary().findAsset(*sticker.content.getAssetID());
    ASSERT_TRUE(asset);
    // Generated stickers carry this tag, like those set up by hand in the idle test.
    EXPECT_NE(std::find(asset->tags.begin(), asset->tags.end(), "element"), asset->tags.end());
    // It joins "Your AI stickers" at once.
    ASSERT_FALSE(panel.stickerTiles().empty());
    EXPECT_EQ(panel.stickerTiles().front()->asset().id, asset->id);

    // Shared: the other toast; the empty result's button runs the same action.
    app->getSettings().setShareToCommunity(true);
    // With no hits from any service, and a text that matches neither a shape nor the sticker just
    // made, the panel shows its empty state with the second generate button.
    services.illustrationCount = services.iconCount = services.photoCount = services.communityCount = 0;
    typeAndSubmit(panel, "neon heart");
    ASSERT_TRUE(loaded(panel));
    ASSERT_TRUE(panel.generateButton()->isVisible());
    QTest::mouseClick(panel.generateButton(), Qt::LeftButton);
    finishStickers(panel);
    EXPECT_EQ(toastText(), AISticker::sharedToast);
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), 2u);

    // Blank text sends nothing.
    const std::size_t sent = fal.submissions().size();
    panel.setQuery("   ");
    // Only empty text turns the button off. Three spaces leave it on, so the action itself has to
    // ignore blank text.
    EXPECT_TRUE(panel.stickerButton()->isEnabled());
    QTest::mouseClick(panel.stickerButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isGenerating());
    settle();
    EXPECT_EQ(fal.submissions().size(), sent);

    // A refused job: its message in the error style, no layer.
    fal.setSubmitAnswer(testing::FalTestServer::Answer{422, R"({"detail":"Refused by the queue"})"});
    panel.setQuery("storm");
    QTest::mouseClick(panel.stickerButton(), Qt::LeftButton);
    finishStickers(panel);
    EXPECT_EQ(toastStyle(), Toast::Style::error);
    EXPECT_FALSE(toastText().empty());
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), 2u);
}

TEST_F(ElementsPanelTest, AStickerFinishingAfterItsProjectClosedLeavesTheSavedFileAlone) {
    ProjectEditor& editor = openSized({1080, 1920});
    const Uuid projectID = editor.getProject().id;
    // The panel goes with its project, as in the window.
    auto panel = std::make_unique<ElementsPanel>(*app, editor);
    show(*panel, {330, 720});
    // Replaces the "COMPLETED" from SetUp, so the job stays on the queue until the test lets it
    // finish.
    fal.setStatusNames({"IN_PROGRESS"});
    panel->setQuery("comet");
    panel->makeSticker();
    ASSERT_TRUE(panel->isGenerating());
    // The job is waiting on the queue; the project closes (saved), its panel goes.
    ASSERT_TRUE(testing::runEventsUntil([&] { return fal.count("/status") > 0 || clock.countPending() > 0; }));
    // The panel holds a reference to the editor, so it has to go before the project is closed.
    panel.reset();
    (void)editor.addShape(ShapeKind::heart, std::nullopt, std::nullopt);
    app->closeEditor();
    settle();
    testing::drainBackgroundWork();
    const std::filesystem::path file = ProjectStore::makeProjectURL(projectID);
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string saved = savedFileText(file);
    const std::size_t assetsBefore = app->getLibrary().assets().size();
    fal.setStatusNames({"COMPLETED"});
    // Each round moves the clock 2 seconds to set off the next status request, then gives the
    // answers up to half a second of real time. At most 50 rounds run, so a sticker that does not
    // arrive fails the count below instead of hanging.
    for (int i = 0; i < 50 && app->getLibrary().assets().size() == assetsBefore; ++i) {
        clock.advanceSeconds(2);
        testing::runEventsUntil([&] { return app->getLibrary().assets().size() > assetsBefore; },
                                std::chrono::milliseconds(500));
    }
    // The sticker is in the library; the project's file is as it was saved.
    EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore + 1);
    for (int i = 0; i < 10; ++i) settle();
    testing::drainBackgroundWork();
    EXPECT_EQ(savedFileText(file), saved);
    // The late result must not open the project again either.
    EXPECT_FALSE(app->getEditor());
}

}  // namespace
}  // namespace pelmora
