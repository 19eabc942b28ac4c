// The uploads panel on a real application model, editor and library made at test time (a PNG
// written by QImageWriter, an MP4 and a WAV made by ffmpeg): the kind and provenance filters, the
// empty states and pending cards, a click and each menu entry, drops, and where an import's copy
// and probe run.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <QAction>
#include <QDropEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "cloud/CommunityLibrary.h"
#include "editor/LibraryImports.h"
#include "editor/ProjectEditor.h"
#include "ui/kit/ActionMenu.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"
#include "support/ui/UiTest.h"
#include "ui/design/UploadGrid.h"
#include "ui/design/UploadsPanel.h"
#include "ui/kit/Controls.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/shell/PendingCard.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// The tiles' titles of a menu, separators as "—".
std::vector<std::string> entriesOf(QMenu& menu) {
    // Separators are written as a dash of their own and the menu's order is kept, so comparing the
    // result with a list also checks grouping and order.
    std::vector<std::string> out;
    for (QAction* action : menu.actions())
        out.push_back(action->isSeparator() ? "—" : action->text().toStdString());
    return out;
}

// Looks through the menu's own actions, not its submenus, and gives the first whose title matches
// exactly. A null result means the entry is absent, which one test checks for; callers that
// trigger the result rely on the entry being there.
QAction* entryOf(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Records the threads that copy and probe imported files while it lives.
class ImportThreads {
public:
    // The gate captures the shared state and not `this`, so a call on a worker thread never
    // reaches into a recorder that is already gone.
    ImportThreads() {
        MediaLibrary::setImportGate([state = state_](const fs::path&) {
            std::lock_guard lock(state->mutex);
            state->threads.push_back(std::this_thread::get_id());
        });
    }
    // The gate is static on MediaLibrary, so without this reset it would stay installed for the
    // tests that run afterwards.
    ~ImportThreads() { MediaLibrary::setImportGate({}); }
    // Returns a copy taken under the lock, so a test can loop over it while workers may still be
    // adding to the list.
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(state_->mutex);
        return state_->threads;
    }

private:
    // The mutex guards the list, which the gate fills from the importing threads and threads()
    // reads from the test's thread.
    struct State {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
    };
    // Made by the member initializer, which runs before the constructor's body, so the state
    // exists by the time the gate captures it.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// SetUp() writes two source pictures but leaves the library empty; a test that needs assets calls
// fillLibrary(). A project has to be open before makePanel(), which dereferences the current
// editor.
class UploadsPanelTest : public testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The size and colour are checked later: 120 × 60 gives the aspect 2.0 expected after a
        // replacement and the pixel size expected from the probe, and the green is looked for in a
        // grab of the panel.
        QImage picture(120, 60, QImage::Format_ARGB32);
        picture.fill(QColor(30, 160, 90));
        png = scratch / "in" / "meadow.png";
        fs::create_directories(png.parent_path());
        QImageWriter writer(QString::fromStdString(png.string()), "png");
        ASSERT_TRUE(writer.write(picture));
        QImage sticker(64, 64, QImage::Format_ARGB32);
        sticker.fill(Qt::transparent);
        // Pixels 16 to 47 both ways are opaque, a 32 × 32 square centred in a transparent 64 × 64
        // picture. Being square, the sticker has another aspect than the 2:1 picture that replaces
        // it.
        for (int y = 16; y < 48; ++y)
            for (int x = 16; x < 48; ++x) sticker.setPixelColor(x, y, QColor(250, 40, 40));
        stickerFile = scratch / "in" / "sticker.png";
        ASSERT_TRUE(QImageWriter(QString::fromStdString(stickerFile.string()), "png").write(sticker));
    }
    // The pending list is emptied through the application model, so this has to come before the
    // base class tears down.
    void TearDown() override {
        app->getLibrary().setPending({});
        UiTest::TearDown();
    }

    ProjectEditor& open() { return openProject("Uploads"); }

    // Imports the fixtures: a picture, a movie and a sound, then gives them their origins.
    void fillLibrary() {
        // One file of each kind, so find() has a single candidate per kind. importFiles() has
        // filled the library when it returns; the dropped and chosen files further down arrive
        // later and have to be waited for.
        MediaLibrary& library = app->getLibrary();
        library.importFiles({png, testing::MediaFixtures::get("landscape.mp4"),
                             testing::MediaFixtures::get("tone.wav")},
                            AssetOrigin::imported());
        settle();
    }
    // Gives a copy of the first match in library order, so a test may change its id or origin
    // without touching the library. Without a match it records a failure and returns a default
    // asset, and the test goes on.
    Asset find(AssetKind kind) {
        for (const Asset& asset : app->getLibrary().assets())
            if (asset.kind == kind) return asset;
        ADD_FAILURE() << "no asset of that kind";
        return {};
    }
    // The size matters to the drop test, which aims at the point (165, 400) inside these 330 ×
    // 720.
    UploadsPanel& makePanel() {
        auto& panel = make<UploadsPanel>(*app, *app->getEditor());
        show(panel, {330, 720});
        return panel;
    }
    // Names in the order of the undo stack, with the latest step last, which is why the tests look
    // at back().
    std::vector<std::string> historyNames() const {
        std::vector<std::string> names;
        for (const auto& entry : app->getEditor()->getUndoStack()) names.push_back(entry.name);
        return names;
    }
    // Meant for checks that nothing arrived, where there is no condition to wait for. The
    // background work is finished first, so that settle() can handle whatever it left for the main
    // thread.
    void waitForImports() {
        testing::drainBackgroundWork();
        settle();
    }

    fs::path png, stickerFile;
};

// The filters don't divide the assets between them: a recording and an edit by an ordinary tool
// pass `all` and nothing else. For edits the tool's name decides, so "ai:upscale" passes `ai` and
// "crop" doesn't.
TEST_F(UploadsPanelTest, TheProvenanceFiltersKeepTheirOrigins) {
    struct Case {
        const char* what;
        AssetOrigin origin;
        bool all, ai, imported, stock;
    };
    const Case cases[] = {
        {"imported", AssetOrigin::imported(), true, false, true, false},
        {"generated", AssetOrigin::generated("flux", "a fox"), true, true, false, false},
        {"voice", AssetOrigin::voice("Ava", "Hello"), true, true, false, false},
        {"edited by an AI tool", AssetOrigin::edited("ai:upscale"), true, true, false, false},
        {"edited by another tool", AssetOrigin::edited("crop"), true, false, false, false},
        {"stock", AssetOrigin::stock("openverse"), true, false, false, true},
        {"element download", AssetOrigin::element("icons"), true, false, false, true},
        {"recording", AssetOrigin::recording(), true, false, false, false},
    };
    for (const Case& c : cases) {
        // Everything but the origin stays at its default, so the origin alone accounts for the
        // differences between the rows.
        Asset asset;
        asset.origin = c.origin;
        EXPECT_EQ(UploadsPanel::passesFilter(asset, UploadsPanel::all), c.all) << c.what;
        EXPECT_EQ(UploadsPanel::passesFilter(asset, UploadsPanel::ai), c.ai) << c.what;
        EXPECT_EQ(UploadsPanel::passesFilter(asset, UploadsPanel::imported), c.imported) << c.what;
        EXPECT_EQ(UploadsPanel::passesFilter(asset, UploadsPanel::stock), c.stock) << c.what;
    }
}

// Two pictures of different origin, a movie and a sound are enough to see the kind and the filter
// act separately and the library's order survive both.
TEST_F(UploadsPanelTest, KindsAndFiltersNarrowTheGridInLibraryOrder) {
    open();
    fillLibrary();
    MediaLibrary& library = app->getLibrary();
    std::vector<Asset> assets = library.assets();
    // A second picture, generated, in front.
    Asset generated = find(AssetKind::image);
    // A new id makes the copy an asset of its own; with the old one the two pictures couldn't be
    // told apart in the lists compared below.
    generated.id = Uuid::random();
    generated.origin = AssetOrigin::generated("flux", "a meadow");
    // Inserting at the front moves the imported picture from index 0 to index 1, where it is
    // looked up below.
    assets.insert(assets.begin(), generated);
    library.setAssets(assets);
    UploadsPanel& panel = makePanel();
    // Reads the grid's model anew at each call, so the same lambda serves after every change of
    // kind or filter.
    auto ids = [&] {
        std::vector<Uuid> out;
        for (const Asset& a : panel.grid()->assets().assets()) out.push_back(a.id);
        return out;
    };
    // If index 1 doesn't hold the picture, a default id takes its place and the comparison below
    // fails.
    const Uuid imported = assets[1].kind == AssetKind::image ? assets[1].id : Uuid();
    // No kind or filter has been chosen yet: the panel starts on pictures of all origins, so the
    // movie and the sound are left out.
    EXPECT_EQ(ids(), (std::vector<Uuid>{generated.id, imported}));
    panel.setFilter(UploadsPanel::ai);
    EXPECT_EQ(ids(), std::vector<Uuid>{generated.id});
    // The chips are in the order of the filters, `all` at 0 and `ai` at 1, and choosing one lets
    // go of the other.
    EXPECT_TRUE(panel.chips()[1]->isSelected());
    EXPECT_FALSE(panel.chips()[0]->isSelected());
    panel.setFilter(UploadsPanel::imported);
    EXPECT_EQ(ids().size(), 1u);
    // Kind and filter apply together, so the filter goes back to `all` to let the kind alone
    // narrow the grid.
    panel.setFilter(UploadsPanel::all);
    panel.setKind(AssetKind::video);
    EXPECT_EQ(ids(), std::vector<Uuid>{find(AssetKind::video).id});
    panel.setKind(AssetKind::audio);
    EXPECT_EQ(ids(), std::vector<Uuid>{find(AssetKind::audio).id});
    EXPECT_FALSE(panel.emptyState()->isVisible());
    // The kind picker chooses too.
    testing::click(panel.kindPicker(), panel.kindPicker()->segmentRect(1).center());
    // Segment 1 is video. The panel was on audio before the click, so the kind really had to
    // change.
    EXPECT_EQ(panel.kind(), AssetKind::video);
}

TEST_F(UploadsPanelTest, EmptyStatesAndPendingCardsFollowTheLibrary) {
    open();
    UploadsPanel& panel = makePanel();
    EXPECT_TRUE(panel.emptyState()->isVisible());
    EXPECT_FALSE(panel.grid()->isVisible());
    // Takes the first label in the empty state, or an empty string when there is none, so a
    // missing label shows up as a failed comparison and not as a crash.
    auto line = [&] {
        const QList<QLabel*> labels = panel.emptyState()->findChildren<QLabel*>();
        return labels.isEmpty() ? std::string() : labels.front()->text().toStdString();
    };
    EXPECT_EQ(line(), "Drop files here.");
    testing::saveShot(grab(panel), "uploads-panel-empty");
    // The library stays empty; just the wording changes. The `ai` filter has a line of its own,
    // while `stock` shares the general one.
    panel.setFilter(UploadsPanel::ai);
    EXPECT_EQ(line(), "Your AI creations land here.");
    panel.setFilter(UploadsPanel::stock);
    EXPECT_EQ(line(), "Drop files here.");

    // A video still being made hides the empty state of pictures, with no card shown.
    PendingGeneration video{Uuid::random(), AssetKind::video, "a wave", "kling", 0.5, "Rendering", false};
    app->getLibrary().setPending({video});
    settle();
    EXPECT_FALSE(panel.emptyState()->isVisible());
    EXPECT_TRUE(panel.pendingCards().empty());
    panel.setKind(AssetKind::video);
    // Stops the test if the card is missing, since the next lines index the list. No settle() is
    // needed after setKind(): the cards have changed when it returns.
    ASSERT_EQ(panel.pendingCards().size(), 1u);
    // Compares the whole pending record, so progress and status text have to reach the card as
    // well as the id.
    EXPECT_EQ(panel.pendingCards()[0]->pending(), video);
    EXPECT_TRUE(panel.pendingCards()[0]->isVisible());
    testing::saveShot(grab(panel), "uploads-panel-pending");
    panel.setKind(AssetKind::image);
    EXPECT_TRUE(panel.pendingCards().empty());
    // The library had no assets all along, so the pending video was the one thing keeping the
    // empty state away.
    app->getLibrary().setPending({});
    settle();
    EXPECT_TRUE(panel.emptyState()->isVisible());
}

TEST_F(UploadsPanelTest, AClickUsesTheAssetAndASoundGoesToTheVideo) {
    ProjectEditor& editor = open();
    fillLibrary();
    UploadsPanel& panel = makePanel();
    // A picture becomes a layer of the current page, without a toast.
    const std::size_t layers = editor.getCurrentDesign().layers.size();
    // tileRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the grid around it.
    testing::click(panel.grid()->viewport(), panel.grid()->tileRect(0).center());
    settle();
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), layers + 1);
    EXPECT_FALSE(app->getToast().has_value());

    panel.setKind(AssetKind::audio);
    settle();
    // Makes sure that tile 0 is the sound before it is clicked.
    ASSERT_EQ(panel.grid()->assets().assets().size(), 1u);
    testing::click(panel.grid()->viewport(), panel.grid()->tileRect(0).center());
    settle();
    ASSERT_TRUE(app->getToast().has_value());
    EXPECT_EQ(app->getToast()->message, "Sound added to the video");
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    // Goes through all tracks, because the test doesn't assume which one takes the sound. get()
    // yields null for clips with other content, and the count must be exactly one, so a clip added
    // twice would fail too.
    std::size_t soundClips = 0;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (const MediaContent* sound = clip.layer.content.get<LayerContent::Audio>())
                if (sound->assetID == find(AssetKind::audio).id) ++soundClips;
    EXPECT_EQ(soundClips, 1u);
    EXPECT_EQ(historyNames().back(), "Add sound");
    // "Add to page" on a sound does the same.
    std::unique_ptr<QMenu> menu(panel.buildMenu(find(AssetKind::audio), nullptr));
    // The menu was built without a parent, so the unique_ptr has to delete it. trigger() runs the
    // entry without the menu being shown.
    entryOf(*menu, "Add to page")->trigger();
    EXPECT_EQ(historyNames().back(), "Add sound");
}

TEST_F(UploadsPanelTest, EachAssetsMenuOffersWhatItCanDo) {
    ProjectEditor& editor = open();
    fillLibrary();
    const Asset picture = find(AssetKind::image);
    UploadsPanel& panel = makePanel();
    // These variants exist in the test alone: buildMenu() goes by the asset it is given, so the
    // library needn't hold an AI or a shared picture.
    Asset aiPicture = picture;
    aiPicture.origin = AssetOrigin::generated("flux", "a meadow");
    Asset sharedAI = aiPicture;
    sharedAI.isShared = true;
    Asset aiSound = find(AssetKind::audio);
    aiSound.origin = AssetOrigin::voice("Ava", "Hi");
    // Each expected menu ends in these three. For example, with({"Add to page", "Add to video"})
    // gives five entries: the two, the separator, and the two file entries.
    const std::vector<std::string> tail = {"—", "Show in File Manager", "Move to Trash"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        Asset asset;
        bool selectPicture;
        std::vector<std::string> entries;
    };
    // Replacing needs both a picture asset and a selected picture, so the movie and the sound
    // don't get it even with one selected. Sharing needs an AI picture that isn't shared yet; an
    // AI sound doesn't qualify.
    const Case cases[] = {
        {"an imported picture, nothing selected", picture, false, with({"Add to page", "Add to video"})},
        {"an imported picture over a selected picture", picture, true,
         with({"Add to page", "Add to video", "Replace selected image"})},
        {"an AI picture", aiPicture, false,
         with({"Add to page", "Add to video", "Share with the community"})},
        {"an AI picture already shared", sharedAI, false, with({"Add to page", "Add to video"})},
        {"an AI sound", aiSound, true, with({"Add to page", "Add to video"})},
        {"a video over a selected picture", find(AssetKind::video), true,
         with({"Add to page", "Add to video"})},
    };
    const Layer placed = editor.addImageLayer(picture, std::nullopt, false);
    for (const Case& c : cases) {
        // The selection is set before the menu is built, because the entries depend on what is
        // selected at that moment.
        editor.setSelection(c.selectPicture ? std::set<Uuid>{placed.id} : std::set<Uuid>{});
        std::unique_ptr<QMenu> menu(panel.buildMenu(c.asset, nullptr));
        EXPECT_EQ(entriesOf(*menu), c.entries) << c.what;
        EXPECT_TRUE(ActionMenu::isDestructive(entryOf(*menu, "Move to Trash"))) << c.what;
    }
    // Several layers selected: no replacing.
    const Layer second = editor.addImageLayer(picture, std::nullopt, false);
    // Both layers are pictures, so it is the number of selected layers that rules the entry out.
    editor.setSelection({placed.id, second.id});
    std::unique_ptr<QMenu> menu(panel.buildMenu(picture, nullptr));
    EXPECT_FALSE(entryOf(*menu, "Replace selected image"));
}

TEST_F(UploadsPanelTest, MenuEntriesReplaceAddShareRevealAndTrash) {
    ProjectEditor& editor = open();
    fillLibrary();
    // Imported after the others, the sticker lands at the front of the library, which is what the
    // next lines rely on to pick it.
    app->getLibrary().importFiles({stickerFile}, AssetOrigin::imported());
    settle();
    const Asset sticker = app->getLibrary().assets().front();
    const Asset picture = [&] {
        for (const Asset& a : app->getLibrary().assets())
            if (a.kind == AssetKind::image && a.id != sticker.id) return a;
        return Asset{};
    }();
    UploadsPanel& panel = makePanel();

    // "Replace selected image" keeps the centre and width and takes the picture's aspect.
    const Layer placed = editor.addImageLayer(sticker, std::nullopt, false);
    editor.setSelection({placed.id});
    // A copy, taken before the entry is triggered, since the replacement changes the layer itself.
    const Layer before = *editor.getSelectedLayer();
    std::unique_ptr<QMenu> menu(panel.buildMenu(picture, nullptr));
    entryOf(*menu, "Replace selected image")->trigger();
    const Layer after = *editor.getSelectedLayer();
    EXPECT_DOUBLE_EQ(after.frame.midX(), before.frame.midX());
    EXPECT_DOUBLE_EQ(after.frame.midY(), before.frame.midY());
    EXPECT_DOUBLE_EQ(after.frame.width(), before.frame.width());
    // The picture is 120 × 60. With the width w kept, the height has to become w / 2, where a
    // square picture would have had w.
    EXPECT_DOUBLE_EQ(after.frame.width() / after.frame.height(), 2.0);
    EXPECT_EQ(after.content.get<LayerContent::Image>()->assetID, picture.id);
    EXPECT_EQ(historyNames().back(), "Replace");

    // "Add to video" appends the picture to the main track.
    menu.reset(panel.buildMenu(picture, nullptr));
    entryOf(*menu, "Add to video")->trigger();
    EXPECT_EQ(historyNames().back(), "Add to video");

    // Sharing queues the asset's id.
    Asset generated = picture;
    // The share entry is offered for AI pictures, so the copy gets a generated origin. It keeps
    // the picture's id, which is the one expected in the queue.
    generated.origin = AssetOrigin::generated("flux", "a meadow");
    // The community library is one shared object, so the test compares with the count found here
    // and not with a fixed number.
    const std::size_t queued = CommunityLibrary::shared().queued().size();
    menu.reset(panel.buildMenu(generated, nullptr));
    entryOf(*menu, "Share with the community")->trigger();
    ASSERT_EQ(CommunityLibrary::shared().queued().size(), queued + 1);
    EXPECT_EQ(CommunityLibrary::shared().queued().back(), generated.id);

    // The file is shown in the file manager.
    menu.reset(panel.buildMenu(picture, nullptr));
    entryOf(*menu, "Show in File Manager")->trigger();
    ASSERT_EQ(desktop.revealedItems.size(), 1u);
    EXPECT_EQ(desktop.revealedItems[0], *MediaLibrary::makeAssetURL(picture));

    // Trash: the tile goes at once, the file is in the Trash, the history is untouched.
    const std::size_t tiles = panel.grid()->assets().assets().size();
    // Trashing must not become an undo step, so the size of the stack is noted beforehand.
    const std::size_t undo = editor.getUndoStack().size();
    menu.reset(panel.buildMenu(sticker, nullptr));
    entryOf(*menu, "Move to Trash")->trigger();
    settle();
    EXPECT_EQ(panel.grid()->assets().assets().size(), tiles - 1);
    // rowOf() answers -1 for an id the grid doesn't hold. With the count one lower, this shows
    // that the right tile went.
    EXPECT_EQ(panel.grid()->assets().rowOf(sticker.id), -1);
    // Present in the Trash and gone from the library's folder: the file was moved, not copied.
    EXPECT_TRUE(fs::exists(trashFiles() / sticker.fileName));
    EXPECT_FALSE(fs::exists(*MediaLibrary::makeAssetURL(sticker)));
    EXPECT_EQ(editor.getUndoStack().size(), undo);
}

TEST_F(UploadsPanelTest, TheMoreMenuRecordsInTheMontageAndPastes) {
    ProjectEditor& editor = open();
    UploadsPanel& panel = makePanel();
    std::unique_ptr<QMenu> menu(panel.buildMoreMenu(nullptr));
    EXPECT_EQ(entriesOf(*menu), (std::vector<std::string>{"Record my voice…", "Paste from clipboard"}));
    // An empty clipboard pastes nothing.
    QGuiApplication::clipboard()->clear();
    entryOf(*menu, "Paste from clipboard")->trigger();
    settle();
    // The project was just opened, so an empty stack proves that the paste added no step.
    EXPECT_TRUE(editor.getUndoStack().empty());
    entryOf(*menu, "Record my voice…")->trigger();
    EXPECT_EQ(editor.getWorkspace(), Workspace::montage);
    EXPECT_EQ(editor.getMontagePanel(), MontagePanel::audio);
}

TEST_F(UploadsPanelTest, DroppedFilesComeInProbedOffTheMainThreadAndWebLinksDoNot) {
    open();
    UploadsPanel& panel = makePanel();
    ImportThreads threads;
    // Plays a drag as two events, enter and drop, sent synchronously so that the dropping state
    // can be checked between and after them. The mime data is a local that outlives both events.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at(165, 400);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(panel.isDropping());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_FALSE(panel.isDropping());
    };
    // A web link imports nothing (and is still accepted).
    drop({QUrl("https://example.com/meadow.png")});
    // Nothing is expected to arrive, so the test has to exhaust the background work before it can
    // trust an empty library.
    waitForImports();
    EXPECT_TRUE(app->getLibrary().assets().empty());
    // The gate wasn't called either, so the link didn't even start an import.
    EXPECT_TRUE(threads.threads().empty());

    drop({QUrl::fromLocalFile(QString::fromStdString(png.string())),
          QUrl::fromLocalFile(QString::fromStdString(testing::MediaFixtures::get("landscape.mp4").string())),
          QUrl::fromLocalFile(QString::fromStdString(testing::MediaFixtures::get("tone.wav").string()))});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() == 3; }));
    settle();
    const Asset picture = find(AssetKind::image), movie = find(AssetKind::video),
                sound = find(AssetKind::audio);
    EXPECT_EQ(picture.pixelWidth, 120);
    EXPECT_EQ(picture.pixelHeight, 60);
    EXPECT_EQ(movie.pixelWidth, 64);
    // Encoded media rarely lasts exactly a second, hence the tolerance of a tenth.
    EXPECT_NEAR(movie.duration, 1.0, 0.1);
    EXPECT_NEAR(sound.duration, 1.0, 0.1);
    for (const Asset& asset : app->getLibrary().assets())
        EXPECT_TRUE(std::holds_alternative<AssetOrigin::Imported>(asset.origin.value));
    // One gate call per file. Their threads may coincide; what counts is that none of them is the
    // thread running this test.
    ASSERT_EQ(threads.threads().size(), 3u);
    for (std::thread::id id : threads.threads()) EXPECT_NE(id, std::this_thread::get_id());
    // The new picture shows in the grid, its thumbnail decoded off the main thread.
    EXPECT_EQ(panel.grid()->assets().assets().size(), 1u);
    panel.grid()->viewport()->repaint();
    ASSERT_TRUE(testing::runEventsUntil([&] { return panel.grid()->hasPicture(picture.id); }));
    settle();
    const QImage shot = grab(panel);
    testing::saveShot(shot, "uploads-panel-images");
    // The tile is in the viewport's coordinates and the shot in the panel's. With the viewport at
    // (10, 90) in the panel, for example, a tile at (0, 0) is looked for at (10, 90).
    const QRect tile = panel.grid()->tileRect(0).translated(panel.grid()->viewport()->mapTo(&panel, QPoint(0, 0)));
    // More than half of the tile must be near the fixture's green, which leaves room for anything
    // else that is drawn in it.
    EXPECT_GT(testing::countNear(shot, QColor(30, 160, 90), 6, tile), tile.width() * tile.height() / 2);
}

TEST_F(UploadsPanelTest, TheImportDialogOffersMediaAndImportsOffTheMainThread) {
    open();
    UploadsPanel& panel = makePanel();
    ImportThreads threads;
    // Cancelled: nothing.
    testing::click(panel.importButton(), panel.importButton()->capsuleRect().center());
    waitForImports();
    // No answer was queued for the file dialog, which counts as cancelling; the dialog itself
    // still has to have opened once.
    ASSERT_EQ(desktop.panels.size(), 1u);
    EXPECT_TRUE(desktop.panels[0].multiple);
    EXPECT_TRUE(app->getLibrary().assets().empty());

    // The answer is queued before chooseFiles() asks for it.
    desktop.panelAnswers.push_back({png, stickerFile});
    panel.chooseFiles();
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() == 2; }));
    settle();
    // Two calls in all, one per chosen file, so the cancelled dialog added none.
    ASSERT_EQ(threads.threads().size(), 2u);
    for (std::thread::id id : threads.threads()) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(panel.grid()->assets().assets().size(), 2u);
}

TEST_F(UploadsPanelTest, AnImportFinishingAfterItsEditorClosedStaysInTheLibraryOnly) {
    ProjectEditor& editor = open();
    const Layer placed = [&] {
        // The import is complete when the call returns, and the new asset is at the front, so it
        // can be placed straight away.
        app->getLibrary().importFiles({stickerFile}, AssetOrigin::imported());
        return editor.addImageLayer(app->getLibrary().assets().front(), std::nullopt, false);
    }();
    // Read now, because the reference to the editor can't be relied on once another project is
    // open.
    const Uuid projectID = editor.getProject().id;
    const std::size_t assets = app->getLibrary().assets().size();
    // The replacement starts, then another project opens before it lands.
    startTask(replaceLayerPictureFromFile(QPointer<ProjectEditor>(&editor), placed.id, png));
    // Follows the start of the task with no wait between, so that the import is still under way
    // when its editor closes.
    openProject("Other");
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getLibrary().assets().size() > assets; }));
    // The asset count may grow before the task is done, so the rest is drained; a late change to
    // the closed project would then show below.
    waitForImports();
    const std::optional<Project> saved = app->getProjects().load(projectID);
    ASSERT_TRUE(saved);
    const Layer& kept = saved->designs[0].layers[0];
    // The saved layer still has the sticker, so the picture that came too late didn't replace it.
    EXPECT_EQ(kept.content.get<LayerContent::Image>()->assetID,
              placed.content.get<LayerContent::Image>()->assetID);
    // The project now open wasn't touched by the other one's task either.
    EXPECT_TRUE(app->getEditor()->getUndoStack().empty());
}

}  // namespace
}  // namespace pelmora
