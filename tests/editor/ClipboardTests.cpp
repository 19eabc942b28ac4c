/*
 * Exercises copy, paste and file drop in the editor against the application's clipboard. A case
 * opens a page of known layers, puts data on the clipboard or hands files over, then looks at the
 * page, the selection, the library, the toast and the undo history. Layers and text are pasted
 * within the call, a pasted picture is placed from the event loop, and files are read on worker
 * threads, so the last two need events to be run before the checks. Where the clipboard offers
 * several kinds, a readable layer list or a picture goes ahead of text.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditor.h"
#include "model/Json.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeLayer;

QString layersFormat() {
    return QString::fromUtf8(ProjectEditor::layersMimeType.data(),
                             static_cast<qsizetype>(ProjectEditor::layersMimeType.size()));
}

Point centre(const Rect& frame) {
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

class ClipboardTest : public EditorTest {
protected:
    // The application has one clipboard for all tests, so what an earlier test left there is
    // dropped first.
    void SetUp() override {
        EditorTest::SetUp();
        clipboard = QGuiApplication::clipboard();
        ASSERT_TRUE(clipboard);
        clipboard->clear();
    }

    // A 1080 x 1080 page, bottom first: Photo; a group with members Back and Front; Title.
    ProjectEditor& openPage() {
        Project project = makeProject();
        photo = makeLayer("Photo");
        group = makeLayer("Group");
        group.content = LayerContent::group(GroupContent{true, false});
        back = makeLayer("Back");
        front = makeLayer("Front");
        front.frame = {{300, 200}, {50, 60}};
        back.parentID = front.parentID = group.id;
        title = makeLayer("Title");
        title.content = LayerContent::text(TextContent{"Hello there", TextStyle{}});
        Design& page = project.designs.mutableAt(0);
        // Members come before their group in the list, which puts the group at index 3. The page's
        // group can differ from the `group` field once the tree is normalized, so a test that
        // compares the whole layer reads it back from the page.
        page.layers = {photo, back, front, group, title};
        page.normalizeLayerTree();
        return open(std::move(project));
    }
    // The clipboard takes ownership of `mime`, so callers allocate it with new and must not delete
    // it.
    void offer(QMimeData* mime) { clipboard->setMimeData(mime); }
    void offerText(const QString& text) {
        auto* mime = new QMimeData;
        mime->setText(text);
        offer(mime);
    }
    // Runs the work that paste left for the event loop.
    static void runQueued() { QCoreApplication::sendPostedEvents(); }
    // The function returns a value, so the save is checked with EXPECT; ASSERT works only in
    // functions that return void.
    std::filesystem::path writePicture(const std::string& name, int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 200));
        const std::filesystem::path path = scratch / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    // New layers go to the end of the list, which is the top of the page. Copies are returned, so
    // they stay valid when a later edit changes the page. `count` must not exceed the number of
    // layers.
    static std::vector<Layer> pastedOnTop(const ProjectEditor& editor, std::size_t count) {
        const auto& layers = editor.getCurrentDesign().layers;
        return std::vector<Layer>(layers.end() - static_cast<std::ptrdiff_t>(count), layers.end());
    }

    QClipboard* clipboard = nullptr;
    Layer photo, group, back, front, title;
};

TEST_F(ClipboardTest, AGroupAndItsMembersRoundTripThroughTheClipboard) {
    ProjectEditor& editor = openPage();
    editor.setSelection({group.id, front.id});  // the member comes along with its group
    editor.copySelectedLayers();
    EXPECT_FALSE(editor.canUndo());
    ASSERT_TRUE(clipboard->mimeData()->hasFormat(layersFormat()));
    const QByteArray payload = clipboard->mimeData()->data(layersFormat());
    const Json written = json::parse(payload.toStdString());
    ASSERT_EQ(written.size(), 3u);  // page order, the members with their group links
    EXPECT_EQ(json::decode<std::vector<Layer>>(written),
              (std::vector<Layer>{back, front, editor.getCurrentDesign().layers[3]}));
    EXPECT_FALSE(clipboard->mimeData()->hasText());  // the first layer is no text

    const Project before = editor.getProject();
    editor.paste();
    EXPECT_EQ(editor.getUndoName(), "Paste");
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 8u);
    std::vector<Layer> pasted = pastedOnTop(editor, 3);
    EXPECT_EQ(pasted[0].name, "Back");
    EXPECT_EQ(pasted[1].name, "Front");
    EXPECT_EQ(pasted[2].name, "Group");
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{pasted[2].id});
    EXPECT_EQ(pasted[0].parentID, pasted[2].id);
    EXPECT_EQ(pasted[1].parentID, pasted[2].id);
    EXPECT_FALSE(pasted[2].parentID);
    // Pasted layers move by 24 both ways: 300, 200 becomes 324, 224. The group's box then runs
    // from Back's corner at 34, 34 to Front's far corner, 324 + 50 = 374 and 224 + 60 = 284, which
    // makes it 340 by 250.
    EXPECT_EQ(pasted[1].frame, (Rect{{324, 224}, {50, 60}}));
    // The group's box follows its moved members.
    EXPECT_EQ(pasted[2].frame, (Rect{{34, 34}, {340, 250}}));
    for (const Layer& layer : pasted)
        for (const Layer& original : before.designs[0].layers) EXPECT_NE(layer.id, original.id);

    editor.paste();  // the same payload again: three more, under new ids again
    ASSERT_EQ(editor.getCurrentDesign().layers.size(), 11u);
    const std::vector<Layer> again = pastedOnTop(editor, 3);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(again[i].id, pasted[i].id);
    // The shift is counted from the copied frames, not from the last paste, so a repeated paste
    // lands on the same spot.
    EXPECT_EQ(again[1].frame, pasted[1].frame);

    // A paste makes one entry however many layers it brings, so two undos are enough to restore
    // the page.
    ASSERT_EQ(editor.getUndoStack().size(), 2u);
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ClipboardTest, AMemberCopiedAlonePastesOutsideAnyGroup) {
    ProjectEditor& editor = openPage();
    editor.setSelection({front.id});
    editor.copySelectedLayers();
    editor.paste();
    const Layer pasted = pastedOnTop(editor, 1)[0];
    EXPECT_EQ(pasted.name, "Front");
    // The group was not copied along, so the pasted layer has no group link, even though the old
    // group is still on the page.
    EXPECT_FALSE(pasted.parentID);
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{pasted.id});
}

TEST_F(ClipboardTest, ACopiedTextOffersItsWordsToOtherPrograms) {
    ProjectEditor& editor = openPage();
    editor.setSelection({title.id});
    editor.copySelectedLayers();
    EXPECT_EQ(clipboard->text(), "Hello there");
    EXPECT_TRUE(clipboard->mimeData()->hasFormat(layersFormat()));

    // Nothing selected, or only ids of no layer: the clipboard keeps what it had.
    offerText("kept");
    editor.setSelection({});
    editor.copySelectedLayers();
    editor.setSelection({Uuid::random()});
    editor.copySelectedLayers();
    // Neither copy found a layer. Writing an empty result would have lost what was on the
    // clipboard before.
    EXPECT_EQ(clipboard->text(), "kept");
    EXPECT_FALSE(clipboard->mimeData()->hasFormat(layersFormat()));
}

// Paste gives out new ids and carries group links over to them. A repeated id is the hard case:
// both layers need ids of their own, yet a link to that id can lead to one layer only, here the
// first.
TEST_F(ClipboardTest, EveryPastedLayerGetsItsOwnIDWhenThePayloadRepeatsOne) {
    ProjectEditor& editor = openPage();
    // Written by another program: a group, its member, then a picture under the group's id
    // and a layer whose group link names itself.
    Layer shared = makeLayer("Shared group");
    shared.content = LayerContent::group(GroupContent{true, false});
    Layer member = makeLayer("Member");
    member.parentID = shared.id;
    Layer impostor = makeLayer("Impostor");
    impostor.id = shared.id;
    Layer self = makeLayer("Self");
    self.parentID = self.id;
    auto* mime = new QMimeData;
    const std::string payload =
        json::dump(json::encode(std::vector<Layer>{shared, member, impostor, self}));
    mime->setData(layersFormat(), QByteArray::fromStdString(payload));
    offer(mime);
    const Project before = editor.getProject();

    editor.paste();
    ASSERT_EQ(editor.getUndoStack().size(), 1u);
    const Design& page = editor.getCurrentDesign();
    ASSERT_EQ(page.layers.size(), 9u);
    std::set<Uuid> ids;
    for (const Layer& layer : page.layers) ids.insert(layer.id);
    // A set keeps one of several equal ids, so 9 entries mean that no two of the 5 old and 4
    // pasted layers share one.
    EXPECT_EQ(ids.size(), 9u);
    const auto find = [&](const std::string& name) {
        for (const Layer& layer : page.layers)
            if (layer.name == name) return layer;
        return Layer{};
    };
    const Layer group2 = find("Shared group");
    EXPECT_EQ(find("Member").parentID, group2.id);  // the first layer with the id
    EXPECT_FALSE(find("Impostor").parentID);
    EXPECT_FALSE(find("Self").parentID);
    // Pasted layers without a group link are selected; Member is left out because it belongs to a
    // selected group.
    EXPECT_EQ(editor.getSelection(),
              (std::set<Uuid>{group2.id, find("Impostor").id, find("Self").id}));
    editor.undo();
    EXPECT_EQ(editor.getProject(), before);
}

TEST_F(ClipboardTest, APayloadThatDoesNotReadGivesWayToTheText) {
    // No JSON at all, an object in place of a list, a layer without its id, and a list that reads
    // but holds no layer. Each must count as having no layers, so that the text offered beside it
    // is used.
    const char* payloads[] = {"not json", "{\"a\":1}", "[{\"name\":\"no id\"}]", "[]"};
    for (const char* payload : payloads) {
        ProjectEditor& editor = openPage();
        auto* mime = new QMimeData;
        mime->setData(layersFormat(), QByteArray(payload));
        mime->setText("Sale");
        offer(mime);
        editor.paste();
        EXPECT_EQ(editor.getUndoName(), "Add text") << payload;
        EXPECT_EQ(editor.getHistory().applied.size(), 1u);
    }
}

TEST_F(ClipboardTest, PastedTextIsWhiteSemiboldAndCentred) {
    ProjectEditor& editor = openPage();
    // White, as pasted text is, shows on a dark page.
    editor.editCurrentDesign("Background", [](Design& page) {
        page.background = Fill::color(RGBA{0.05, 0.05, 0.1, 1});
    });
    offerText("Big news\nsecond line");
    editor.paste();
    // The background edit made an entry too, so this name shows that the paste added its own on
    // top.
    EXPECT_EQ(editor.getUndoName(), "Add text");
    const Layer layer = pastedOnTop(editor, 1)[0];
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
    // The layer is named after the first line only; the content keeps both.
    EXPECT_EQ(layer.name, "Big news");
    const TextContent* text = layer.content.get<LayerContent::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Big news\nsecond line");
    const TextStyle style = ProjectEditor::makePasteTextStyle();
    EXPECT_EQ(text->style, style);
    EXPECT_EQ(style.fontName, "Helvetica Neue");
    EXPECT_EQ(style.weight, FontWeight::semibold);
    EXPECT_EQ(style.size, 72);
    EXPECT_EQ(style.fill, Fill::color(RGBA{1, 1, 1, 1}));
    EXPECT_EQ(style.alignment, TextAlign::center);
    EXPECT_EQ(style.lineHeight, 1.1);
    // The middle of the 1080 page is 1080 / 2 = 540. The centre is worked out from position and
    // size, so a small tolerance allows for rounding.
    const Point middle = centre(layer.frame);
    EXPECT_NEAR(middle.x, 540, 1e-9);
    EXPECT_NEAR(middle.y, 540, 1e-9);

    // On the white page of a new design it would vanish: it takes the dark ink instead.
    editor.editCurrentDesign("Background", [](Design& page) {
        page.background = Fill::color(RGBA{1, 1, 1, 1});
    });
    offerText("On white");
    editor.paste();
    const Layer onWhite = pastedOnTop(editor, 1)[0];
    // makePasteTextStyle is not given the page, so the paste itself has to swap the white fill for
    // the dark one.
    EXPECT_EQ(onWhite.content.get<LayerContent::Text>()->style.fill,
              Fill::color(ProjectEditor::darkTextInk));
    EXPECT_EQ(editor.getUndoName(), "Add text");

    // An empty text or an empty clipboard: nothing happens.
    const std::size_t entries = editor.getUndoStack().size();
    offerText("");
    editor.paste();
    clipboard->clear();
    editor.paste();
    // A paste can leave work for the event loop, so that is run before the entries are counted.
    runQueued();
    EXPECT_EQ(editor.getUndoStack().size(), entries);
}

TEST_F(ClipboardTest, APastedPictureBecomesALibraryPictureOnThePage) {
    ProjectEditor& editor = openPage();
    QImage screenshot(200, 100, QImage::Format_ARGB32);
    screenshot.fill(QColor(255, 0, 0));
    auto* mime = new QMimeData;
    mime->setImageData(screenshot);
    mime->setText("also text");  // the picture comes first
    offer(mime);

    editor.paste();
    EXPECT_FALSE(editor.canUndo());  // placed from the event loop
    runQueued();
    EXPECT_EQ(editor.getUndoName(), "Add image");
    const std::vector<Asset>& assets = app->getLibrary().assets();
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].name, "Pasted image");
    EXPECT_EQ(assets[0].kind, AssetKind::image);
    EXPECT_EQ(assets[0].origin, AssetOrigin::imported());
    EXPECT_TRUE(assets[0].fileName.ends_with(".png"));
    EXPECT_EQ(assets[0].pixelWidth, 200);
    const Layer layer = pastedOnTop(editor, 1)[0];
    EXPECT_EQ(layer.content.getAssetID(), assets[0].id);
    // 60 % of 1080 is 648. The 200 x 100 picture fits that width at a scale of 3.24, which makes
    // it 324 high, and centring gives (1080 - 648) / 2 = 216 and (1080 - 324) / 2 = 378. A picture
    // smaller than the page is therefore enlarged.
    EXPECT_EQ(layer.frame, (Rect{{216, 378}, {648, 324}}));  // fitted into 60 % of the page
    EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});
}

TEST_F(ClipboardTest, CopiedFilesArePlacedLikeDroppedOnes) {
    ProjectEditor& editor = openPage();
    const std::filesystem::path picture = writePicture("wide.png", 40, 20);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
    offer(mime);
    editor.paste();
    // This delivers only events already posted. The copying goes on in a worker thread, so the
    // wait below is needed before the page is read.
    runQueued();
    // The file is copied and probed off the main thread.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getUndoName() == "Add image"; }));
    const Layer layer = pastedOnTop(editor, 1)[0];
    EXPECT_EQ(layer.name, "wide");
    EXPECT_EQ(centre(layer.frame), (Point{540, 540}));

    // A list with anything but local files is passed over for the next kind.
    auto* remote = new QMimeData;
    // One remote address rules out the whole list, even the local file in it, and the text is
    // used.
    remote->setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string())),
                     QUrl("https://example.com/a.png")});
    remote->setText("words");
    offer(remote);
    editor.paste();
    runQueued();
    EXPECT_EQ(editor.getUndoName(), "Add text");
}

TEST_F(ClipboardTest, DroppedFilesFanOutFromThePoint) {
    const std::filesystem::path picture = writePicture("photo.png", 400, 300);
    const std::filesystem::path sound = testing::MediaFixtures::get("tone.wav");
    const std::filesystem::path missing = scratch / "missing.png";
    // A picture's and a movie's names over bytes that are neither.
    const std::filesystem::path broken = scratch.write("broken.png", "\x89PNG\r\n\x1a\nnot a picture");
    const std::filesystem::path fakeMovie = scratch.write("fake.mp4", "no movie in here at all");
    struct Row {
        std::vector<std::filesystem::path> files;
        std::optional<Point> point;
        Point pictureCentre;
        std::string error;  // the toast naming what could not be read
    };
    // A file that was read takes a step of 30 both ways from the point: with the sound first, the
    // picture lands at 130, 130. Files that fail take no step, so after a missing or broken one
    // the picture stays at 100, 100. Without a point it is centred on the page, even as the second
    // file. The error toast names the first failed file and counts the others.
    const Row rows[] = {
        {{picture, sound}, Point{100, 100}, {100, 100}, ""},
        {{sound, picture}, Point{100, 100}, {130, 130}, ""},
        {{missing, picture}, Point{100, 100}, {100, 100}, "“missing.png” can't be opened"},
        {{broken, picture}, Point{100, 100}, {100, 100}, "“broken.png” can't be opened"},
        {{fakeMovie, broken, picture},
         Point{100, 100},
         {100, 100},
         "“fake.mp4” and 1 other file can't be opened"},
        {{sound, picture}, std::nullopt, {540, 540}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files[0].filename().string() + (row.point ? " at a point" : ""));
        // The toast belongs to the app and outlives a row. So does the library, which is why its
        // growth is counted from the size before the drop.
        app->setToast(std::nullopt);
        ProjectEditor& editor = openPage();
        const std::size_t libraryBefore = app->getLibrary().assets().size();
        editor.importDroppedFiles(row.files, row.point);
        const bool withSound =
            std::find(row.files.begin(), row.files.end(), sound) != row.files.end();
        // The files are read, copied and probed off the main thread, then placed all at once.
        const std::size_t edits = withSound ? 2 : 1;
        ASSERT_TRUE(testing::runEventsUntil(
            [&] { return editor.getHistory().applied.size() == edits; }));
        // The 5 layers of the page and the picture; a sound goes to the timeline and adds no layer
        // here.
        EXPECT_EQ(editor.getCurrentDesign().layers.size(), 6u);
        const Layer layer = pastedOnTop(editor, 1)[0];
        EXPECT_EQ(layer.name, "photo");
        EXPECT_EQ(centre(layer.frame), row.pictureCentre);
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{layer.id});

        // Only what was read came into the library.
        EXPECT_EQ(app->getLibrary().assets().size(), libraryBefore + (withSound ? 2 : 1));
        std::vector<std::string> applied = editor.getHistory().applied;
        // Sorting leaves the order of the two entries open; the case asks only that both are
        // there.
        std::sort(applied.begin(), applied.end());
        const std::vector<std::string> expected =
            withSound ? std::vector<std::string>{"Add image", "Add sound"}
                      : std::vector<std::string>{"Add image"};
        EXPECT_EQ(applied, expected);
        bool soundOnTimeline = false;
        for (const Track& track : editor.getProject().timeline.tracks)
            for (const Clip& clip : track.clips)
                soundOnTimeline = soundOnTimeline || clip.layer.content.is<LayerContent::Audio>();
        EXPECT_EQ(soundOnTimeline, withSound);
        if (!row.error.empty()) {
            ASSERT_TRUE(app->getToast());
            EXPECT_EQ(app->getToast()->message, row.error);
            EXPECT_EQ(app->getToast()->style, Toast::Style::error);
            continue;
        }
        EXPECT_EQ(app->getToast().has_value(), withSound);
        if (!withSound) continue;
        EXPECT_EQ(app->getToast()->message, "Sound added to the video");
        EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    }
}

TEST_F(ClipboardTest, PicturesDroppedOnTheMontageBecomeClips) {
    ProjectEditor& editor = openPage();
    // The workspace decides where the same drop goes: in the montage the picture becomes a clip on
    // the first track, and the page with its layers stays as it was.
    editor.setWorkspace(Workspace::montage);
    const Project before = editor.getProject();
    editor.importDroppedFiles({writePicture("still.png", 64, 64)}, Point{10, 10});
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getUndoName() == "Add to video"; }));
    EXPECT_EQ(editor.getCurrentDesign(), before.designs[0]);
    EXPECT_EQ(editor.getUndoName(), "Add to video");
    EXPECT_EQ(editor.getProject().timeline.tracks[0].clips.size(), 1u);
    EXPECT_FALSE(app->getToast());
}

TEST_F(ClipboardTest, PhotoshopDocumentsWithoutAReaderAreImportedAsPlainFiles) {
    // The length 6 is given because the zero byte inside would otherwise end the string after 4
    // characters.
    const auto psd = scratch.write("poster.psd", std::string("8BPS\0\1", 6) + "rest");
    // Named .psd but one byte short of the signature: the content has to match, the name is not
    // enough.
    const auto notPsd = scratch.write("fake.psd", "8BP");
    EXPECT_TRUE(ProjectEditor::isPhotoshopFile(psd));
    EXPECT_FALSE(ProjectEditor::isPhotoshopFile(notPsd));
    EXPECT_FALSE(ProjectEditor::isPhotoshopFile(scratch / "none.psd"));
    EXPECT_FALSE(ProjectEditor::isPhotoshopFile(writePicture("p.png", 4, 4)));

    // The application model installs the Photoshop reader; this is the editor without one.
    ProjectEditor::setPhotoshopPlacer({});
    ProjectEditor& editor = openPage();
    editor.importDroppedFiles({psd}, Point{100, 100});
    ASSERT_TRUE(testing::runEventsUntil([&] { return !editor.getHistory().applied.empty(); }));
    ASSERT_EQ(app->getLibrary().assets().size(), 1u);
    EXPECT_EQ(app->getLibrary().assets()[0].name, "poster");
    // The layer shows the document as one asset, as with a plain picture; it is not split into
    // several layers.
    EXPECT_EQ(pastedOnTop(editor, 1)[0].content.getAssetID(), app->getLibrary().assets()[0].id);
}

// The import ends after its editor closed, or after another project opened: the files stay in
// the library, but no project changes and nothing is said.
TEST_F(ClipboardTest, AnImportEndingAfterTheProjectClosedAppliesNothing) {
    const std::filesystem::path picture = writePicture("late.png", 64, 64);
    // An unreadable file normally raises an error toast when the import ends, so the missing toast
    // below shows that this report is held back too.
    const std::filesystem::path broken = scratch.write("late-broken.png", "not a picture");
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another project opened" : "no project open");
        app->setToast(std::nullopt);
        ProjectEditor& editor = openPage();
        const Project before = editor.getProject();
        const std::size_t libraryBefore = app->getLibrary().assets().size();
        editor.importDroppedFiles({picture, broken}, Point{100, 100});
        // Closed at once, while the import may still be running. `editor` must not be used from
        // here on, which is why `before` was copied out earlier.
        app->closeEditor();
        if (another) openPage();
        // The readable picture alone is added, so the library grows by 1. Reaching that size shows
        // that the import went on without its editor.
        ASSERT_TRUE(testing::runEventsUntil(
            [&] { return app->getLibrary().assets().size() == libraryBefore + 1; }));
        // The worker pool is drained so a late placement would have happened by now.
        QThreadPool::globalInstance()->waitForDone();
        // Draining the pool is not enough: what the workers posted to this thread runs only when
        // its events are sent.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(app->getToast());
        if (another) {
            ProjectEditor* open = app->getEditor();
            ASSERT_TRUE(open);
            // The other project is built with the same five layers, so a picture placed there by
            // mistake would show as a sixth layer or as an entry.
            EXPECT_TRUE(open->getHistory().applied.empty());
            EXPECT_EQ(open->getCurrentDesign().layers.size(), before.designs[0].layers.size());
        } else {
            EXPECT_FALSE(app->getEditor());
        }
        // The closed project was stored as it was: reopened, it holds no new layer.
        app->openProject(before.id);
        ProjectEditor* reopened = app->getEditor();
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->getCurrentDesign().layers.size(), before.designs[0].layers.size());
        app->closeEditor();
    }
}

}  // namespace
}  // namespace pelmora
