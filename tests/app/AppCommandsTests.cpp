// The menu bar on the real main window: every item chosen by QAction::trigger and by its key on
// the active window, acting on a real editor, with text fields, the canvas's inline text editor,
// the montage, the update feed on a loopback server and files made at test time.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTextEdit>

#include "app/AppCommands.h"
#include "cloud/UpdateCenter.h"
#include "editor/ProjectEditor.h"
#include "model/CanvasFormat.h"
#include "platform/ScratchFolder.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "support/MediaFixtures.h"
#include "support/ui/DesktopRun.h"
#include "support/ui/UiTest.h"
#include "ui/design/PageView.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/kit/Theme.h"
#include "ui/shell/RootView.h"
#include "ui/shell/SheetHost.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;

// Key and modifiers are kept apart because press hands them to testing::keyClick as two arguments.
// EditRow holds one as an optional for edits that have a shortcut.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

// The frame is origin then size, so {{100, 100}, {300, 200}} spans x 100 to 400 and y 100 to 300.
// The layer is on no page and in no clip until the caller puts it there.
Layer shape(const std::string& name, Rect frame) {
    return ProjectEditor::makePlainLayer(
        name, LayerContent::shape(ShapeContent(ShapeKind::rectangle)), frame);
}

// The raster tools' overlay installed for a test: pixel selections show through it.
struct ToolOverlayInstalled {
    // Fills a slot shared by the whole process, so the tests declare this object before openDesign
    // brings up the window.
    ToolOverlayInstalled() {
        WorkspaceSlots::installed().toolOverlay = [](ProjectEditor&, PageView& page) -> QWidget* {
            // Parented to the page, so Qt deletes the overlay with it.
            auto* overlay = new QWidget(&page);
            // Without this attribute the overlay would take the mouse events meant for the page
            // beneath it.
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            return overlay;
        };
    }
    // Leaves the slot empty, not as it was before, so that later tests in the same process run
    // without the overlay. Two of these objects must not overlap, since the first to go empties
    // the slot for both.
    ~ToolOverlayInstalled() { WorkspaceSlots::installed().toolOverlay = nullptr; }
};

// Fixture for the menu tests. Projects are filled with applyWithoutUndo, so a test starts with an
// undo depth of 0 and whatever it counts afterwards comes from the menu items it chose.
class AppCommandsTest : public testing::UiTest {
protected:
    // Found among the main window's children and dereferenced unchecked, so it relies on the
    // window having created its AppCommands.
    AppCommands& commands() { return *mainWindow().findChild<AppCommands*>(); }
    // The path lists titles from the menu bar down, such as Filter, Blur, Motion Blur. A missing
    // item marks the test failed but does not end it, and null is returned, so choose checks the
    // pointer before using it.
    QAction* item(const QStringList& path) {
        QAction* found = commands().action(path);
        EXPECT_NE(found, nullptr) << path.join(" > ").toStdString();
        return found;
    }
    // Triggers the action without opening a menu, so keyboard focus stays where it was. The text
    // tests depend on that: "Cut" must still find the field being typed in.
    void choose(const QStringList& path) {
        if (QAction* found = item(path)) found->trigger();
        settle();
    }
    // The key on the active main window, through its shortcuts.
    void press(Key key) {
        // Comes before the focus widget is read, as activating the window can change which widget
        // has focus.
        activate();
        // The key goes to the focused widget when there is one, so a text field gets its chance at
        // Ctrl+Z or Ctrl+A as it would for a real user. With nothing focused the window itself
        // receives it.
        testing::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mainWindow(),
                          key.key, key.modifiers);
        settle();
    }
    // Does nothing when the window is already active. A failed ASSERT here leaves this helper
    // alone: the test is marked failed, but the caller goes on.
    void activate() {
        MainWindow& window = mainWindow();
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 3000));
        }
    }
    // A design page with two shapes (the second on top) and, when asked, a picture on top;
    // the top shape is selected.
    ProjectEditor& openDesign(bool withPicture = false) {
        ProjectEditor& editor = openProject("Poster");
        editor.applyWithoutUndo([](Project& p) {
            // Replaces the whole layer list, which fixes the indices that the tests use: 0 is
            // "Back", 1 is "Front" and, with a picture, 2 is "Dots".
            Design& page = p.designs.mutableAt(0);
            page.layers = {shape("Back", {{100, 100}, {300, 200}}),
                           shape("Front", {{200, 200}, {300, 200}})};
        });
        if (withPicture) {
            const std::filesystem::path file = scratch / "dots.png";
            QImage picture(64, 48, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            // Paints an opaque block over x 8 to 55 and y 8 to 39, that is 48 × 32 pixels at (8,
            // 8), and leaves the border transparent. The "Subject" check later expects exactly
            // this rectangle as the mask's bounds.
            for (int y = 8; y < 40; ++y)
                for (int x = 8; x < 56; ++x) picture.setPixel(x, y, qRgba(200, 40, 40, 255));
            picture.save(QString::fromStdString(file.string()));
            // Goes through the library's real import, as the image layer refers to its picture by
            // asset id. An import that returned nothing would make assets.at(0) throw below.
            const std::vector<Asset> assets =
                app->getLibrary().importFiles({file}, AssetOrigin::imported());
            editor.applyWithoutUndo([&](Project& p) {
                Layer layer;
                layer.name = "Dots";
                ImageContent content;
                content.assetID = assets.at(0).id;
                layer.content = LayerContent::image(content);
                // Ten times the picture's 64 × 48 pixels, so page units and picture pixels differ
                // and a mask measured in the wrong one would be noticed.
                layer.frame = {{0, 0}, {640, 480}};
                p.designs.mutableAt(0).layers.push_back(layer);
            });
        }
        // Index 1 is "Front" even when the picture lies above it. Tests that act on the picture
        // have to select it themselves.
        editor.setSelection({layerAt(editor, 1).id});
        mainWindow();
        settle();
        return editor;
    }
    // Puts two clips end to end on track 0, from 0 to 2 seconds and from 2 to 4 seconds, and
    // selects neither.
    ProjectEditor& openMontage() {
        ProjectEditor& editor = openProject("Reel", Workspace::montage);
        editor.applyWithoutUndo([](Project& p) {
            Track& main = p.timeline.tracks.mutableAt(0);
            for (int i = 0; i < 2; ++i) {
                Clip clip;
                clip.start = 2.0 * i;
                clip.duration = 2;
                clip.layer = shape("Clip", {{0, 0}, {100, 100}});
                main.clips.push_back(clip);
            }
        });
        mainWindow();
        settle();
        return editor;
    }
    // A reference into the current design, with at() throwing for an index past the top layer. The
    // tests copy the id out before they edit, then compare ids or look the layer up again.
    static const Layer& layerAt(const ProjectEditor& editor, std::size_t index) {
        return editor.getCurrentDesign().layers.at(index);
    }
    // Compared with 0, or with a depth taken earlier, to show that a command recorded nothing.
    static std::size_t undoDepth(const ProjectEditor& editor) { return editor.getUndoStack().size(); }
    // Staying optional lets a test compare it straight with a literal: a missing toast then fails
    // the comparison instead of dereferencing nothing.
    std::optional<std::string> toastText() const {
        return app->getToast() ? std::optional(app->getToast()->message) : std::nullopt;
    }
};

// --- Structure -------------------------------------------------------------------------------

TEST_F(AppCommandsTest, MenusItemsAndKeysAreTheOnesTheUserSees) {
    QStringList titles;
    for (QAction* menu : mainWindow().menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"Pelmora", "File", "Edit", "View", "Filter", "Select", "Image",
                                   "Layer"}));
    // Separators become "-", so the expected lists pin down the grouping of the items as well as
    // their order.
    const auto texts = [&](const QString& title) {
        QStringList list;
        for (QAction* action : commands().menu(title)->actions())
            list << (action->isSeparator() ? QString("-") : action->text());
        return list;
    };
    EXPECT_EQ(texts("Pelmora"), (QStringList{"About Pelmora", "Check for Updates…", "-",
                                             "Settings…", "-", "Quit Pelmora"}));
    EXPECT_EQ(texts("File"), (QStringList{"Create…", "New", "New Carousel…", "Open File…",
                                          "Transcribe File…"}));
    EXPECT_EQ(texts("Edit"), (QStringList{"Undo", "Redo", "-", "Copy", "Paste", "Cut", "Duplicate",
                                          "Select All", "Select All Captions"}));
    EXPECT_EQ(texts("View"), (QStringList{"Zoom In", "Zoom Out", "Zoom to Fit"}));
    EXPECT_EQ(texts("Filter"),
              (QStringList{"Blur", "Sharpen", "Noise", "Stylize", "Distort", "Pixelate"}));
    EXPECT_EQ(texts("Select"), (QStringList{"All Pixels", "Deselect", "Inverse", "-", "Subject",
                                            "Layer Transparency", "-", "Modify"}));
    EXPECT_EQ(texts("Image"),
              (QStringList{"Canvas Size…", "Image Size…", "Trim", "-", "Rotate Canvas 90° Clockwise",
                           "Rotate Canvas 90° Counter-Clockwise", "Flip Canvas Horizontal",
                           "Flip Canvas Vertical", "-", "Rulers", "Guides", "Grid", "Clear Guides"}));
    EXPECT_EQ(texts("Layer"),
              (QStringList{"New Layer via Copy", "New Layer via Cut", "-", "New Group",
                           "Group Layers", "Ungroup Layers", "Create Clipping Mask", "-",
                           "New Adjustment Layer", "-", "Bring to Front", "Bring Forward",
                           "Send Backward", "Send to Back", "-", "Merge Layers", "Merge Visible",
                           "Rasterize"}));

    // What a menu shows of a text: Qt takes an ampersand for a mnemonic's mark and "&&" for
    // one ampersand.
    const auto shown = [](const QString& text) {
        // "Black && White" comes out as "Black & White": at the first ampersand the index steps on
        // and the second is copied. "&File" would give "File", and a lone ampersand at the very
        // end is kept.
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size()) ++i;
            out += text[i];
        }
        return out;
    };
    const auto submenu = [&](const QStringList& path) {
        QStringList list;
        // Needs an item that really opens a submenu, since menu() is null for a plain one.
        for (QAction* action : item(path)->menu()->actions())
            list << (action->isSeparator() ? QString("-") : shown(action->text()));
        return list;
    };
    EXPECT_EQ(submenu({"File", "New"}),
              (QStringList{"TikTok video", "YouTube video", "YouTube Short", "YouTube thumbnail",
                           "Instagram post", "Story", "Square post", "Presentation", "Logo",
                           "A4 poster", "-", "Custom Size…"}));
    EXPECT_EQ(submenu({"Filter", "Blur"}),
              (QStringList{"Motion Blur", "Radial Blur (Zoom)", "Lens Blur", "Tilt-Shift"}));
    EXPECT_EQ(submenu({"Filter", "Sharpen"}), (QStringList{"Unsharp Mask", "High Pass"}));
    EXPECT_EQ(submenu({"Filter", "Noise"}), (QStringList{"Reduce Noise", "Median"}));
    EXPECT_EQ(submenu({"Filter", "Stylize"}),
              (QStringList{"Emboss", "Find Edges", "Chromatic Aberration"}));
    EXPECT_EQ(submenu({"Filter", "Distort"}), (QStringList{"Twirl", "Pinch", "Spherize"}));
    EXPECT_EQ(submenu({"Filter", "Pixelate"}),
              (QStringList{"Mosaic", "Crystallize", "Pointillize", "Color Halftone"}));
    EXPECT_EQ(submenu({"Select", "Modify"}),
              (QStringList{"Expand", "Contract", "Feather", "Smooth", "Border"}));
    // The five operations offer the same six radii, so one expected list serves them all.
    for (const char* modify : {"Expand", "Contract", "Feather", "Smooth", "Border"})
        EXPECT_EQ(submenu({"Select", "Modify", modify}),
                  (QStringList{"1 px", "2 px", "5 px", "10 px", "20 px", "50 px"}));
    EXPECT_EQ(submenu({"Layer", "New Adjustment Layer"}),
              (QStringList{"Brightness/Contrast", "Levels", "Curves", "Exposure", "-", "Vibrance",
                           "Hue/Saturation", "Color Balance", "Black & White", "Photo Filter",
                           "Channel Mixer", "-", "Invert", "Posterize", "Threshold",
                           "Gradient Map", "Selective Color", "-", "Camera Raw"}));
    // No item of any menu gives a letter of its title away as a mnemonic (an ampersand of
    // "Black & White" shown as "Black _White").
    const std::function<void(QMenu*)> noMnemonics = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            // For "Black & White" Qt would read the ampersand and the space after it as a mnemonic
            // and return a key sequence. For the doubled form it returns an empty one.
            EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
            if (action->menu()) noMnemonics(action->menu());
        }
    };
    for (QAction* menu : mainWindow().menuBar()->actions()) noMnemonics(menu->menu());
    ASSERT_TRUE(item({"Layer", "New Adjustment Layer", "Black & White"}));
    // The raw text carries the doubled ampersand, while the path that finds the item is written
    // with one.
    EXPECT_EQ(item({"Layer", "New Adjustment Layer", "Black & White"})->text(), "Black && White");

    // The keys form a list compared in order. The first is the one Qt treats as the action's
    // primary shortcut, so swapping two keys fails the test.
    struct Row {
        QStringList path;
        QList<QKeySequence> keys;
    };
    // Qt's modifier and key joined with | make a QKeyCombination, which this turns into the
    // one-step sequence that shortcuts() returns.
    const auto seq = [](QKeyCombination k) { return QKeySequence(k); };
    // Three items carry a second key. "Zoom In" also answers to Ctrl+=, and the two outermost
    // stacking commands also answer to a brace, because on many keyboards Shift with a bracket
    // arrives as the brace character.
    const std::vector<Row> rows{
        {{"Pelmora", "Quit Pelmora"}, {seq(Qt::CTRL | Qt::Key_Q)}},
        {{"File", "Create…"}, {seq(Qt::CTRL | Qt::Key_N)}},
        {{"File", "New Carousel…"}, {seq(Qt::ALT | Qt::CTRL | Qt::Key_K)}},
        {{"File", "Open File…"}, {seq(Qt::CTRL | Qt::Key_O)}},
        {{"File", "Transcribe File…"}, {seq(Qt::ALT | Qt::CTRL | Qt::Key_T)}},
        {{"Edit", "Undo"}, {seq(Qt::CTRL | Qt::Key_Z)}},
        {{"Edit", "Redo"}, {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}},
        {{"Edit", "Copy"}, {seq(Qt::CTRL | Qt::Key_C)}},
        {{"Edit", "Paste"}, {seq(Qt::CTRL | Qt::Key_V)}},
        {{"Edit", "Cut"}, {seq(Qt::CTRL | Qt::Key_X)}},
        {{"Edit", "Duplicate"}, {seq(Qt::CTRL | Qt::Key_D)}},
        {{"Edit", "Select All"}, {seq(Qt::CTRL | Qt::Key_A)}},
        {{"Edit", "Select All Captions"}, {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}},
        {{"View", "Zoom In"}, {seq(Qt::CTRL | Qt::Key_Plus), seq(Qt::CTRL | Qt::Key_Equal)}},
        {{"View", "Zoom Out"}, {seq(Qt::CTRL | Qt::Key_Minus)}},
        {{"View", "Zoom to Fit"}, {seq(Qt::CTRL | Qt::Key_0)}},
        {{"Select", "Inverse"}, {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_I)}},
        {{"Image", "Canvas Size…"}, {seq(Qt::ALT | Qt::CTRL | Qt::Key_C)}},
        {{"Image", "Image Size…"}, {seq(Qt::ALT | Qt::CTRL | Qt::Key_I)}},
        {{"Image", "Rulers"}, {seq(Qt::CTRL | Qt::Key_R)}},
        {{"Image", "Guides"}, {seq(Qt::CTRL | Qt::Key_Semicolon)}},
        {{"Image", "Grid"}, {seq(Qt::CTRL | Qt::Key_Apostrophe)}},
        {{"Layer", "New Layer via Copy"}, {seq(Qt::CTRL | Qt::Key_J)}},
        {{"Layer", "New Layer via Cut"}, {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}},
        {{"Layer", "Group Layers"}, {seq(Qt::CTRL | Qt::Key_G)}},
        {{"Layer", "Ungroup Layers"}, {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_G)}},
        {{"Layer", "Create Clipping Mask"}, {seq(Qt::ALT | Qt::CTRL | Qt::Key_G)}},
        {{"Layer", "Bring to Front"},
         {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight), seq(Qt::CTRL | Qt::Key_BraceRight)}},
        {{"Layer", "Bring Forward"}, {seq(Qt::CTRL | Qt::Key_BracketRight)}},
        {{"Layer", "Send Backward"}, {seq(Qt::CTRL | Qt::Key_BracketLeft)}},
        {{"Layer", "Send to Back"},
         {seq(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft), seq(Qt::CTRL | Qt::Key_BraceLeft)}},
        {{"Layer", "Merge Layers"}, {seq(Qt::CTRL | Qt::Key_E)}},
    };
    for (const Row& row : rows) {
        if (QAction* found = item(row.path)) {
            // Compares the complete list, so an extra shortcut fails as surely as a missing one.
            EXPECT_EQ(found->shortcuts(), row.keys) << row.path.join(" > ").toStdString();
        }
    }
    // Every other item has no key.
    EXPECT_TRUE(item({"Filter", "Blur", "Motion Blur"})->shortcuts().isEmpty());
    // Items without a key are sampled here, one each from the Filter, Image and Layer menus, not
    // walked through in full.
    EXPECT_TRUE(item({"Image", "Trim"})->shortcuts().isEmpty());
    EXPECT_TRUE(item({"Layer", "New Group"})->shortcuts().isEmpty());
}

// --- Without a project -----------------------------------------------------------------------

TEST_F(AppCommandsTest, WithoutAProjectEditingDoesNothingAndFileItemsWork) {
    mainWindow();
    settle();
    // These two titles change with the editor's state, to "Deselect" and "Select Whole Track" in
    // later tests. With no editor they must read as the plain commands.
    EXPECT_EQ(item({"Edit", "Duplicate"})->text(), "Duplicate");
    EXPECT_EQ(item({"Edit", "Select All Captions"})->text(), "Select All Captions");
    EXPECT_FALSE(item({"Edit", "Select All Captions"})->isEnabled());
    EXPECT_FALSE(item({"Image", "Rulers"})->isChecked());
    // The marks show the defaults while no project is open: guides on, rulers and grid off.
    EXPECT_TRUE(item({"Image", "Guides"})->isChecked());
    EXPECT_FALSE(item({"Image", "Grid"})->isChecked());
    for (const QStringList& path :
         {QStringList{"Edit", "Undo"}, {"Edit", "Redo"}, {"Edit", "Copy"}, {"Edit", "Paste"},
          {"Edit", "Cut"}, {"Edit", "Duplicate"}, {"Edit", "Select All"}, {"View", "Zoom In"},
          {"View", "Zoom Out"}, {"View", "Zoom to Fit"}, {"Image", "Rulers"}, {"Image", "Guides"},
          {"Image", "Grid"}, {"Image", "Clear Guides"}, {"Layer", "Group Layers"}}) {
        // Each command is triggered with no editor to act on. It must neither crash nor bring a
        // project into being.
        choose(path);
        EXPECT_EQ(app->getEditor(), nullptr) << path.join(" > ").toStdString();
    }
    // Triggering a checkable action makes Qt flip its mark by itself. With no editor holding the
    // flag, the mark has to be put back, and these lines check that it was.
    EXPECT_FALSE(item({"Image", "Rulers"})->isChecked());
    EXPECT_TRUE(item({"Image", "Guides"})->isChecked());
    // The commands stay silent too: no error is shown for an edit that has nothing to edit.
    EXPECT_FALSE(toastText().has_value());

    // The open panels of the file items belong to the main window (modal over it, and the keys
    // go back to it when they close), by key as by item, again and again.
    for (int round = 0; round < 2; ++round) {
        // Counted afresh in each round, as the list of panels keeps growing. The second round
        // shows that closing a panel left the window able to open another.
        const std::size_t panels = desktop.panels.size();
        // No answer is queued in desktop.panelAnswers, so the panel ends as a cancelled one and no
        // project opens.
        press({Qt::Key_O, Qt::ControlModifier});
        settle();
        ASSERT_EQ(desktop.panels.size(), panels + 1) << round;
        EXPECT_EQ(desktop.panelParents.back().data(), &mainWindow()) << round;
        choose({"File", "Open File…"});
        settle();
        ASSERT_EQ(desktop.panels.size(), panels + 2) << round;
        EXPECT_EQ(desktop.panelParents.back().data(), &mainWindow()) << round;
    }

    press({Qt::Key_N, ctrl});
    EXPECT_TRUE(app->getShowsCreate());
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::forYou);
    // Closed again by hand, otherwise the check after "Custom Size…" would pass on the panel that
    // Ctrl+N had opened.
    app->setShowsCreate(false);
    choose({"File", "New", "Custom Size…"});
    EXPECT_TRUE(app->getShowsCreate());
    EXPECT_EQ(app->getCreateCategory(), CreateCategory::custom);
    app->setShowsCreate(false);

    choose({"File", "New", "A4 poster"});
    ASSERT_NE(app->getEditor(), nullptr);
    EXPECT_EQ(app->getEditor()->getCurrentDesign().size, (Size{2480, 3508}));
    // The new project can be loaded from the store at once, without any edit or explicit save.
    EXPECT_TRUE(app->getProjects().load(app->getEditor()->getProject().id).has_value());

    // The carousel sheet opens with an empty subject and no script.
    press({Qt::Key_K, ctrlAlt});
    // An ASSERT, because the next two lines dereference the request.
    ASSERT_TRUE(app->getCarouselRequest().has_value());
    EXPECT_TRUE(app->getCarouselRequest()->subject.empty());
    EXPECT_FALSE(app->getCarouselRequest()->script);
}

TEST_F(AppCommandsTest, ThePageMenusAreEnabledOnlyWhereThereArePages) {
    // Filter, Select and Layer whole; of Image every item but the three view toggles.
    const auto enabled = [&] {
        // Yields seven states in a fixed order, three whole menus and then four items of Image.
        // Image is sampled item by item because it cannot be disabled as a whole: its three view
        // toggles stay usable.
        std::vector<bool> states;
        for (const char* title : {"Filter", "Select", "Layer"})
            states.push_back(commands().menu(title)->menuAction()->isEnabled());
        for (const char* title : {"Canvas Size…", "Trim", "Flip Canvas Vertical", "Clear Guides"})
            states.push_back(item({"Image", title})->isEnabled());
        return states;
    };
    // The Image menu's own action counts as well, since the toggles could not be reached through a
    // disabled menu.
    const auto togglesEnabled = [&] {
        for (const char* title : {"Rulers", "Guides", "Grid"})
            if (!item({"Image", title})->isEnabled()) return false;
        return commands().menu("Image")->menuAction()->isEnabled();
    };
    // Seven has to match the number of states that enabled() collects. Adding a title there
    // without changing this makes the vectors differ in length and every comparison fail.
    const std::vector<bool> on(7, true), off(7, false);
    mainWindow();
    EXPECT_EQ(enabled(), off);
    ProjectEditor& editor = openDesign();
    EXPECT_EQ(enabled(), on);
    // Same project, other workspace: what matters is whether pages are shown, not whether a
    // project is open.
    editor.setWorkspace(Workspace::montage);
    settle();
    EXPECT_EQ(enabled(), off);
    EXPECT_TRUE(togglesEnabled());
    // Asked for the 3D workspace (not built), the window shows the montage: still no pages.
    editor.setWorkspace(Workspace::scene3D);
    settle();
    EXPECT_EQ(enabled(), off);
    editor.setWorkspace(Workspace::design);
    settle();
    EXPECT_EQ(enabled(), on);
    // Closing the editor must turn the menus off again, not leave them in the state of the last
    // workspace.
    app->closeEditor();
    settle();
    EXPECT_EQ(enabled(), off);
    EXPECT_TRUE(togglesEnabled());
    // The other menus stay as they were.
    for (const char* title : {"File", "Edit", "View"})
        EXPECT_TRUE(commands().menu(title)->menuAction()->isEnabled()) << title;
}

// --- Edits on the design page ----------------------------------------------------------------

struct EditRow {
    QStringList path;
    // Empty for commands without a shortcut, which are then tried through the menu item and not by
    // key.
    std::optional<Key> key;
    std::string undoName;
    // Selects the layers the edit needs (indices on the page, bottom first).
    std::vector<std::size_t> selection{1};
};

TEST_F(AppCommandsTest, PageEditsRecordTheirNamesByItemAndByKey) {
    const std::vector<EditRow> rows{
        {{"Edit", "Duplicate"}, Key{Qt::Key_D, ctrl}, "Duplicate"},
        {{"Layer", "New Group"}, std::nullopt, "New group"},
        {{"Layer", "Group Layers"}, Key{Qt::Key_G, ctrl}, "Group layers", {0, 1}},
        {{"Layer", "Create Clipping Mask"}, Key{Qt::Key_G, ctrlAlt}, "Create clipping mask"},
        {{"Layer", "Bring to Front"}, Key{Qt::Key_BracketRight, ctrlShift}, "Layout", {0}},
        {{"Layer", "Bring Forward"}, Key{Qt::Key_BracketRight, ctrl}, "Layout"},
        {{"Layer", "Send Backward"}, Key{Qt::Key_BracketLeft, ctrl}, "Layout", {0}},
        {{"Layer", "Send to Back"}, Key{Qt::Key_BracketLeft, ctrlShift}, "Layout"},
        {{"Image", "Clear Guides"}, std::nullopt, "Clear guides"},
        {{"Image", "Rotate Canvas 90° Clockwise"}, std::nullopt, "Rotate canvas 90° CW"},
        {{"Image", "Rotate Canvas 90° Counter-Clockwise"}, std::nullopt, "Rotate canvas 90° CCW"},
        {{"Image", "Flip Canvas Horizontal"}, std::nullopt, "Flip canvas horizontal"},
        {{"Image", "Flip Canvas Vertical"}, std::nullopt, "Flip canvas vertical"},
        {{"Layer", "Merge Layers"}, Key{Qt::Key_E, ctrl}, "Merge layers", {0, 1}},
        {{"Layer", "Merge Visible"}, std::nullopt, "Merge visible"},
        {{"Layer", "Rasterize"}, std::nullopt, "Rasterize"},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.path.join(" > ").toStdString());
        // A fresh project for each row, so the depth of 1 checked below counts this row's edit and
        // nothing from the row before.
        ProjectEditor& editor = openDesign();
        std::set<Uuid> selection;
        // Indices are turned into ids before the edit runs, since an edit may reorder the page.
        for (std::size_t index : row.selection) selection.insert(layerAt(editor, index).id);
        editor.setSelection(selection);
        const Project before = editor.getProject();
        choose(row.path);
        // An edit may finish in the background, so its undo entry is looked for after that work
        // has drained and the window has settled.
        drainBackgroundWork();
        settle();
        EXPECT_EQ(editor.getUndoName(), row.undoName);
        EXPECT_EQ(undoDepth(editor), 1u);
        if (!row.key) continue;
        // Taking the edit back lets the key start from the same page as the item did. The
        // selection is set again because the edit or its undo may have left a different one.
        editor.undo();
        editor.setSelection(selection);
        press(*row.key);
        drainBackgroundWork();
        settle();
        EXPECT_EQ(editor.getUndoName(), row.undoName) << "by key";
    }
}

TEST_F(AppCommandsTest, StackingAtTheEndsStillRecordsLayout) {
    ProjectEditor& editor = openDesign();
    const Uuid top = layerAt(editor, 1).id;
    // "Front" is already the top layer, so nothing moves. The test fixes that the command records
    // a "Layout" entry all the same.
    choose({"Layer", "Bring Forward"});
    EXPECT_EQ(layerAt(editor, 1).id, top);
    EXPECT_EQ(editor.getUndoName(), "Layout");
    editor.setSelection({layerAt(editor, 0).id});
    const Uuid bottom = layerAt(editor, 0).id;
    choose({"Layer", "Send Backward"});
    EXPECT_EQ(layerAt(editor, 0).id, bottom);
    // Two commands that moved nothing have left two entries.
    EXPECT_EQ(undoDepth(editor), 2u);
    EXPECT_EQ(editor.getUndoName(), "Layout");
}

TEST_F(AppCommandsTest, ClippingMaskClipsBothThenReleasesBoth) {
    ProjectEditor& editor = openDesign();
    // Must come before "Base" is inserted, while "Front" still has index 1.
    editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).layers.mutableAt(1).clipped = true; });
    editor.applyWithoutUndo([](Project& p) {
        Design& page = p.designs.mutableAt(0);
        // Moves "Back" to index 1 and "Front" to index 2 and puts a layer beneath them to clip to.
        // The two selected layers now differ: "Front" is clipped, "Back" is not.
        page.layers.insert(0, shape("Base", {{0, 0}, {500, 500}}));
    });
    editor.setSelection({layerAt(editor, 1).id, layerAt(editor, 2).id});
    // A mixed selection becomes clipped as a whole; the command does not flip each layer
    // separately. With both clipped, the same command then releases both and the undo name changes
    // to match.
    choose({"Layer", "Create Clipping Mask"});
    EXPECT_TRUE(layerAt(editor, 1).isClipped());
    EXPECT_TRUE(layerAt(editor, 2).isClipped());
    EXPECT_EQ(editor.getUndoName(), "Create clipping mask");
    choose({"Layer", "Create Clipping Mask"});
    EXPECT_FALSE(layerAt(editor, 1).isClipped());
    EXPECT_FALSE(layerAt(editor, 2).isClipped());
    EXPECT_EQ(editor.getUndoName(), "Release clipping mask");
}

TEST_F(AppCommandsTest, SheetsTogglesAndPageAdditions) {
    // Lives to the end of the test and is declared ahead of openDesign, so the page is built with
    // the overlay slot filled.
    const ToolOverlayInstalled overlay;
    ProjectEditor& editor = openDesign(true);
    // The size sheets' keys ask the frame for them.
    press({Qt::Key_C, ctrlAlt});
    EXPECT_EQ(editor.getDocumentSheet(), DocumentSheet::canvasSize);
    // Cleared so that the next key has to open its own sheet, not find the previous one still set.
    editor.setDocumentSheet(std::nullopt);
    settle();
    press({Qt::Key_I, ctrlAlt});
    EXPECT_EQ(editor.getDocumentSheet(), DocumentSheet::imageSize);
    editor.setDocumentSheet(std::nullopt);
    settle();

    // The toggles: by key and by item, each flips the flag and its check mark, no undo entry.
    press({Qt::Key_R, ctrl});
    // Sent while rulers are on and grid and guides are untouched: each key may flip its own flag
    // and no other.
    press({Qt::Key_Semicolon, ctrl});
    press({Qt::Key_Apostrophe, ctrl});
    EXPECT_TRUE(editor.getShowsRulers());
    // Guides start on, so one press turns them off, whereas one press turns rulers and grid on.
    EXPECT_FALSE(editor.getShowsGuides());
    EXPECT_TRUE(editor.getShowsGrid());
    EXPECT_TRUE(item({"Image", "Rulers"})->isChecked());
    EXPECT_FALSE(item({"Image", "Guides"})->isChecked());
    choose({"Image", "Grid"});
    EXPECT_FALSE(editor.getShowsGrid());
    EXPECT_FALSE(item({"Image", "Grid"})->isChecked());
    // View flags belong to the editor's state and not to the edit history.
    EXPECT_EQ(undoDepth(editor), 0u);

    // Copied before a layer is added, so the picture can be found by id wherever it ends up in the
    // stack.
    const Uuid picture = layerAt(editor, 2).id;
    const std::size_t layers = editor.getCurrentDesign().layers.size();
    choose({"Layer", "New Adjustment Layer", "Levels"});
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), layers + 1);
    // openDesign selected "Front", and adding the adjustment layer may have moved the selection.
    // The filter has to land on the picture.
    editor.setSelection({picture});
    choose({"Filter", "Blur", "Motion Blur"});
    const std::optional<Layer> filtered = editor.getCurrentDesign().findLayer(picture);
    ASSERT_TRUE(filtered.has_value());
    // The filter list is itself optional and has to be present before its size is read.
    ASSERT_TRUE(filtered->filters.has_value());
    EXPECT_EQ(filtered->filters->size(), 1u);
    EXPECT_EQ(filtered->filters->front().kind, SmartFilterKind::motionBlur);

    // "Subject" selects the picture's subject: here its opaque pixels.
    editor.setPixelSelection(std::nullopt);
    choose({"Select", "Subject"});
    // The subject is found asynchronously, so the event loop has to run until the selection
    // appears.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor.getPixelSelection().has_value(); }));
    EXPECT_EQ(editor.getPixelSelection()->layerID, picture);
    // The mask is measured in the picture's own pixels, not in page units: the bounds match the
    // painted block although the layer is drawn at 640 × 480.
    EXPECT_EQ(findMaskBounds(*editor.getPixelSelection()->mask), QRect(8, 8, 48, 32));
}

TEST_F(AppCommandsTest, PixelSelectionsDeselectAndSelectAll) {
    const ToolOverlayInstalled overlay;
    ProjectEditor& editor = openDesign(true);
    const Uuid picture = layerAt(editor, 2).id;
    editor.setSelection({picture});
    // The tool decides what Ctrl+A means. With the brush it selects the pixels of the selected
    // layer; with the move tool, further down, it selects layers.
    editor.setTool(CanvasTool::brush);
    press({Qt::Key_A, ctrl});
    ASSERT_TRUE(editor.getPixelSelection().has_value());
    EXPECT_EQ(editor.getPixelSelection()->layerID, picture);
    // While pixels are selected the item is titled "Deselect", in step with what Ctrl+D does at
    // that moment.
    EXPECT_EQ(item({"Edit", "Deselect"})->text(), "Deselect");

    // Ctrl+D clears the selection and duplicates nothing; the next one duplicates.
    const std::size_t layers = editor.getCurrentDesign().layers.size();
    press({Qt::Key_D, ctrl});
    EXPECT_FALSE(editor.getPixelSelection().has_value());
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), layers);
    EXPECT_EQ(item({"Edit", "Duplicate"})->text(), "Duplicate");
    press({Qt::Key_D, ctrl});
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), layers + 1);
    EXPECT_EQ(editor.getUndoName(), "Duplicate");
    // Removes the duplicate and returns to the picture, as the Select menu steps below work on the
    // selected layer.
    editor.undo();
    editor.setSelection({picture});

    // The Select menu on the picture.
    choose({"Select", "All Pixels"});
    EXPECT_TRUE(editor.getPixelSelection().has_value());
    choose({"Select", "Deselect"});
    EXPECT_FALSE(editor.getPixelSelection().has_value());
    choose({"Select", "Layer Transparency"});
    ASSERT_TRUE(editor.getPixelSelection().has_value());
    // QImage shares its pixels until one side writes, so this copy keeps the original mask
    // whatever happens to the selection later.
    const QImage opaque = *editor.getPixelSelection()->mask;
    press({Qt::Key_I, ctrlShift});
    ASSERT_TRUE(editor.getPixelSelection().has_value());
    EXPECT_NE(*editor.getPixelSelection()->mask, opaque);

    // Modify > Feather > 20 px softens the selection's edge as the editor's own feather does.
    choose({"Select", "Layer Transparency"});
    ProjectEditor::Modify feather = ProjectEditor::Modify::feather;
    // Called on the editor directly to obtain the reference mask that the menu's "20 px" must
    // reproduce.
    editor.modifySelection(feather, 20);
    const QImage expected = *editor.getPixelSelection()->mask;
    // Starts over from the unfeathered mask. Feathering the result a second time would soften it
    // further and could not match the reference.
    choose({"Select", "Layer Transparency"});
    choose({"Select", "Modify", "Feather", "20 px"});
    ASSERT_TRUE(editor.getPixelSelection().has_value());
    EXPECT_EQ(*editor.getPixelSelection()->mask, expected);
    // Guards the comparison above: if feathering did nothing, both masks would be equal and the
    // menu item would seem to work.
    EXPECT_NE(expected, opaque);

    // With the move tool Ctrl+A selects every unlocked layer of the page.
    editor.setPixelSelection(std::nullopt);
    editor.setTool(CanvasTool::move);
    // Locks "Back", leaving "Front" and the picture as the two layers that Ctrl+A should pick up.
    editor.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).layers.mutableAt(0).isLocked = true; });
    press({Qt::Key_A, ctrl});
    EXPECT_EQ(editor.getSelection(), (std::set<Uuid>{layerAt(editor, 1).id, picture}));
    EXPECT_FALSE(editor.getPixelSelection().has_value());

    // Cut outside a text field changes nothing.
    const std::size_t depth = undoDepth(editor);
    // The whole project is compared as well as the undo depth, which would also reveal a change
    // made without an undo entry.
    const Project before = editor.getProject();
    press({Qt::Key_X, ctrl});
    EXPECT_EQ(undoDepth(editor), depth);
    EXPECT_EQ(editor.getProject(), before);

    // Copy then paste puts the copied layers on the page.
    choose({"Edit", "Copy"});
    const std::size_t count = editor.getCurrentDesign().layers.size();
    press({Qt::Key_V, ctrl});
    // Two layers were selected when copying, so two are added. The undo and redo keys below then
    // take away and restore both in one step.
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), count + 2);
    press({Qt::Key_Z, ctrl});
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), count);
    press({Qt::Key_Z, ctrlShift});
    EXPECT_EQ(editor.getCurrentDesign().layers.size(), count + 2);
}

// --- Zoom --------------------------------------------------------------------------------------

TEST_F(AppCommandsTest, ZoomChangesBothScalesWithinTheirBounds) {
    ProjectEditor& editor = openDesign();
    // Near the upper bound on purpose. A step is a factor of 1.25, so 7 would become 8.75 and is
    // held at 8, and 350 would become 437.5 and is held at 400.
    editor.setZoom(7);
    editor.setPixelsPerSecond(350);
    press({Qt::Key_Plus, ctrl});
    EXPECT_DOUBLE_EQ(editor.getZoom(), 8);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 400);
    // The second key of "Zoom In", pressed when both scales are at their maximum: neither may
    // move.
    press({Qt::Key_Equal, ctrl});
    EXPECT_DOUBLE_EQ(editor.getZoom(), 8);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 400);
    // Near the lower bound. 0.06 divided by 1.25 is 0.048, held at 0.05, and 9 divided by 1.25 is
    // 7.2, held at 8.
    editor.setZoom(0.06);
    editor.setPixelsPerSecond(9);
    press({Qt::Key_Minus, ctrl});
    EXPECT_DOUBLE_EQ(editor.getZoom(), 0.05);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 8);
    // "Zoom to Fit" is a counter that goes up by one per request, so the check compares with the
    // value before the key instead of expecting a zoom factor.
    const std::int64_t fit = editor.getFitRequest();
    press({Qt::Key_0, ctrl});
    EXPECT_EQ(editor.getFitRequest(), fit + 1);
    EXPECT_EQ(undoDepth(editor), 0u);

    // From the montage too, the design zoom changes with the timeline's scale.
    editor.setWorkspace(Workspace::montage);
    settle();
    // Values well inside the bounds, so that in and out are exact opposites: 1 to 1.25 and back,
    // 100 to 125 and back.
    editor.setZoom(1);
    editor.setPixelsPerSecond(100);
    choose({"View", "Zoom In"});
    EXPECT_DOUBLE_EQ(editor.getZoom(), 1.25);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 125);
    choose({"View", "Zoom Out"});
    EXPECT_DOUBLE_EQ(editor.getZoom(), 1);
    EXPECT_DOUBLE_EQ(editor.getPixelsPerSecond(), 100);
}

// --- Text being typed --------------------------------------------------------------------------

// Types "hello" into the field and selects nothing.
void typeInto(QWidget* field) {
    // Focus has to come first: AppCommands::isTypingText, asserted by the caller, is about the
    // field that has the focus.
    field->setFocus();
    QTest::keyClicks(field, "hello");
    QCoreApplication::processEvents();
}

TEST_F(AppCommandsTest, TypingInAFieldKeepsTheTextKeysForTheText) {
    ProjectEditor& editor = openDesign(true);
    // Owned by the main window, which deletes it. It lies over the open design, so the same keys
    // could go either to the text or to the page.
    auto* field = new QLineEdit(&mainWindow());
    field->setGeometry(400, 300, 200, 30);
    field->show();
    activate();
    typeInto(field);
    ASSERT_EQ(QApplication::focusWidget(), field);
    // A precondition for everything below. If the field were not recognised, the keys would edit
    // the page instead.
    ASSERT_TRUE(AppCommands::isTypingText());
    const auto checkText = [&](const char* expected) { EXPECT_EQ(field->text().toStdString(), expected); };

    // The line edit takes the five typed letters back as one step, leaving it empty, and the redo
    // key brings them back together.
    press({Qt::Key_Z, ctrl});
    checkText("");
    press({Qt::Key_Z, ctrlShift});
    checkText("hello");
    press({Qt::Key_A, ctrl});
    EXPECT_EQ(field->selectedText(), "hello");
    press({Qt::Key_C, ctrl});
    // Cutting empties the field, so the "hello" that the next paste brings back must have come
    // through the clipboard.
    press({Qt::Key_X, ctrl});
    checkText("");
    press({Qt::Key_V, ctrl});
    checkText("hello");
    // The same through the items themselves.
    choose({"Edit", "Select All"});
    EXPECT_EQ(field->selectedText(), "hello");
    choose({"Edit", "Cut"});
    checkText("");
    choose({"Edit", "Undo"});
    checkText("hello");
    // None of the text commands so far has leaked into the project's history.
    EXPECT_EQ(undoDepth(editor), 0u);
    // Still the one layer selected by openDesign. Had "Select All" reached the page, its other
    // layers would be selected too.
    EXPECT_TRUE(editor.getSelection().size() == 1);

    // Ctrl+D still duplicates on the page; Ctrl+Shift+A does nothing.
    press({Qt::Key_D, ctrl});
    EXPECT_EQ(editor.getUndoName(), "Duplicate");
    checkText("hello");
    press({Qt::Key_A, ctrlShift});
    checkText("hello");

    // The four menus change nothing but the toggles.
    const std::size_t depth = undoDepth(editor);
    for (const QStringList& path :
         {QStringList{"Layer", "Group Layers"}, {"Layer", "New Group"}, {"Image", "Clear Guides"},
          {"Image", "Canvas Size…"}, {"Select", "All Pixels"}, {"Filter", "Blur", "Lens Blur"},
          {"Layer", "New Adjustment Layer", "Curves"}})
        choose(path);
    EXPECT_EQ(undoDepth(editor), depth);
    EXPECT_FALSE(editor.getDocumentSheet().has_value());
    EXPECT_FALSE(editor.getPixelSelection().has_value());
    // View toggles are the exception: they work while a text field has the focus.
    choose({"Image", "Rulers"});
    EXPECT_TRUE(editor.getShowsRulers());
}

TEST_F(AppCommandsTest, TypingInTheInlineTextEditorBehindAProxy) {
    ProjectEditor& editor = openDesign();
    // Set from inside the factory below, which captures it by reference. It stays null if the
    // inline editor is never opened, and the ASSERT further down catches that.
    QTextEdit* field = nullptr;
    PageView* page = mainWindow().findChild<PageView*>();
    ASSERT_NE(page, nullptr);
    // The inline editor's shape: a graphics view holding the text field in a proxy.
    page->setInlineEditorFactory([&field](PageView& view, const Layer&, double) -> QWidget* {
        auto* holder = new QGraphicsView(&view);
        auto* scene = new QGraphicsScene(holder);
        holder->setScene(scene);
        // Created without a parent because QGraphicsScene::addWidget puts it in a proxy, and the
        // scene then owns both.
        field = new QTextEdit;
        QGraphicsProxyWidget* proxy = scene->addWidget(field);
        holder->setGeometry(20, 20, 240, 80);
        holder->show();
        // Focus is set on three levels: the view in the window, the proxy in the scene and the
        // text edit inside the proxy. Qt reports the view as the application's focus widget, so
        // the commands have to look through the scene to find the text.
        holder->setFocus();
        scene->setFocusItem(proxy);
        field->setFocus();
        return holder;
    });
    editor.applyWithoutUndo([](Project& p) {
        Layer text = ProjectEditor::makePlainLayer("Title", LayerContent::text(TextContent{}), {{10, 10}, {300, 60}});
        p.designs.mutableAt(0).layers.push_back(text);
    });
    // Starts the inline editing of the new text layer at index 2, which calls the factory. The
    // factory must be in place by then.
    editor.setEditingTextID(layerAt(editor, 2).id);
    activate();
    settle();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(AppCommands::isTypingText());
    // Inserted as an edit of the document, so the field has content for "Select All" and "Cut" and
    // a history for "Undo".
    field->insertPlainText("hello");

    choose({"Edit", "Select All"});
    EXPECT_EQ(field->textCursor().selectedText(), "hello");
    choose({"Edit", "Cut"});
    EXPECT_EQ(field->toPlainText(), "");
    choose({"Edit", "Undo"});
    EXPECT_EQ(field->toPlainText(), "hello");
    // These three must do nothing while text is edited, which the undo depth of 0 then shows.
    choose({"Edit", "Select All Captions"});
    choose({"Layer", "Group Layers"});
    choose({"Image", "Flip Canvas Vertical"});
    EXPECT_EQ(undoDepth(editor), 0u);
    choose({"Image", "Grid"});
    EXPECT_TRUE(editor.getShowsGrid());
    // As with the plain text field, "Duplicate" goes past the text to the page.
    choose({"Edit", "Duplicate"});
    EXPECT_EQ(editor.getUndoName(), "Duplicate");
}

// --- The montage -------------------------------------------------------------------------------

TEST_F(AppCommandsTest, InTheMontageTheFourMenusAreInertButTheToggles) {
    ProjectEditor& editor = openMontage();
    EXPECT_TRUE(item({"Edit", "Select All Captions"})->isEnabled());
    EXPECT_EQ(item({"Edit", "Select All Captions"})->text(), "Select All Captions");
    // Here "Select All" means clips, and the main track holds two.
    press({Qt::Key_A, ctrl});
    EXPECT_EQ(editor.getSelectedClips().size(), 2u);
    // With clips selected the captions item takes another title, so it is looked up under that
    // one.
    EXPECT_EQ(item({"Edit", "Select Whole Track"})->text(), "Select Whole Track");
    press({Qt::Key_D, ctrl});
    EXPECT_EQ(editor.getUndoName(), "Duplicate clip");
    // Taken after the clip was duplicated, so the depth and the project below are compared with
    // the montage as it stands now.
    const std::size_t depth = undoDepth(editor);
    const Project before = editor.getProject();
    for (const QStringList& path :
         {QStringList{"Layer", "Group Layers"}, {"Layer", "Bring to Front"},
          {"Image", "Clear Guides"}, {"Image", "Canvas Size…"}, {"Select", "All Pixels"},
          {"Filter", "Noise", "Median"}, {"Image", "Rotate Canvas 90° Clockwise"}})
        choose(path);
    EXPECT_EQ(undoDepth(editor), depth);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_FALSE(editor.getDocumentSheet().has_value());
    // Rulers can be switched from the montage although no page is in view.
    press({Qt::Key_R, ctrl});
    EXPECT_TRUE(editor.getShowsRulers());

    // Without captions, "Select All Captions" says there are none.
    editor.setSelectedClips({});
    settle();
    press({Qt::Key_A, ctrlShift});
    EXPECT_EQ(toastText(), "No captions yet");
}

// --- Update check --------------------------------------------------------------------------------

TEST_F(AppCommandsTest, CheckForUpdatesToastsTheFeedsAnswer) {
    mainWindow();
    // No network: the cloud address (a loopback port nobody listens on) refuses connections,
    // which says nothing about the version.
    choose({"Pelmora", "Check for Updates…"});
    // The request runs in the background, so the test pumps events until a toast is there, for at
    // most 20 seconds.
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastText().has_value(); },
                                        std::chrono::seconds(20)));
    EXPECT_EQ(toastText(), "Couldn't check for updates.");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    testing::HttpTestServer server;
    std::string agent;
    // The route is added before the server starts, so the first request finds it. The handler also
    // keeps the User-Agent header, which is checked once the toast has arrived.
    server.server().Get("/linux/latest.json", [&](const httplib::Request& request, httplib::Response& response) {
        agent = request.get_header_value("User-Agent");
        response.set_content(R"({"version": "99.1", "url": "https://127.0.0.1/download/99.1"})",
                             "application/json");
    });
    server.start();
    // The trailing slash is deliberate: the feed must still be asked for under /linux/latest.json,
    // without a doubled slash.
    settings->setCloudURL(server.url() + "/");
    // Without this the wait below would end at once on the previous toast.
    app->setToast(std::nullopt);
    choose({"Pelmora", "Check for Updates…"});
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastText().has_value(); },
                                        std::chrono::seconds(20)));
    EXPECT_EQ(toastText(), "Pelmora 99.1 is available: see the sidebar of the home");
    EXPECT_EQ(agent, "Pelmora-Mac/" + UpdateCenter::currentVersion());
    // Besides the toast, the update is kept in the update center together with its download
    // address.
    ASSERT_TRUE(updateCenterOf(*app).available().has_value());
    EXPECT_EQ(updateCenterOf(*app).available()->url, "https://127.0.0.1/download/99.1");

    // A feed naming this very version: the latest.
    {
        testing::HttpTestServer same;
        same.server().Get("/linux/latest.json", [](const httplib::Request&, httplib::Response& response) {
            // The version is inserted at run time, so this case goes on meaning "the same version"
            // after the app's version changes.
            response.set_content(R"({"version": ")" + UpdateCenter::currentVersion() +
                                     R"(", "url": "https://127.0.0.1/download/same"})",
                                 "application/json");
        });
        same.start();
        settings->setCloudURL(same.url() + "/");
        app->setToast(std::nullopt);
        choose({"Pelmora", "Check for Updates…"});
        ASSERT_TRUE(testing::runEventsUntil([&] { return toastText().has_value(); },
                                            std::chrono::seconds(20)));
        EXPECT_EQ(toastText(), "Pelmora " + UpdateCenter::currentVersion() + " is the latest version");
        EXPECT_EQ(app->getToast()->style, Toast::Style::info);
        // The answer also withdraws the 99.1 that the first feed had announced.
        EXPECT_FALSE(updateCenterOf(*app).available().has_value());
    }
}

// --- Opening files ---------------------------------------------------------------------------------

TEST_F(AppCommandsTest, OpenFileMakesAPhotoOrMontageProject) {
    mainWindow();
    const std::filesystem::path big = scratch / "Harbour.png";
    // Larger than the page may become. The long side is brought from 6000 to 4096, and the short
    // one follows: 4000 × 4096 / 6000 = 2730.67, rounded to 2731.
    QImage picture(6000, 4000, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 160));
    ASSERT_TRUE(picture.save(QString::fromStdString(big.string())));
    // The answer has to be queued before the key is pressed, because the panel takes it when it
    // opens.
    desktop.panelAnswers.push_back({big});
    press({Qt::Key_O, ctrl});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getEditor() != nullptr; },
                                        std::chrono::seconds(30)));
    ProjectEditor* editor = app->getEditor();
    EXPECT_EQ(editor->getCurrentDesign().size, (Size{4096, 2731}));
    EXPECT_EQ(editor->getWorkspace(), Workspace::design);
    ASSERT_EQ(editor->getCurrentDesign().layers.size(), 1u);
    // The photo editor opens on the picture, selected.
    EXPECT_EQ(editor->getImageEditLayerID(), layerAt(*editor, 0).id);
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{layerAt(*editor, 0).id});

    // A movie opens as a montage with its clip, at the movie's frame rate.
    desktop.panelAnswers.push_back({testing::MediaFixtures::get("rate-25.mp4")});
    choose({"File", "Open File…"});
    // An editor already exists from the photo, so the wait is for one in the montage workspace.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return app->getEditor() && app->getEditor()->getWorkspace() == Workspace::montage; },
        std::chrono::seconds(30)));
    // Fetched again, since the earlier pointer belonged to the photo project that has been
    // replaced.
    editor = app->getEditor();
    // The frame rate arrives after the project has opened, as an edit of its own, so it gets a
    // separate wait. Its "Frame rate" entry is then the latest one in the history.
    ASSERT_TRUE(testing::runEventsUntil([&] { return editor->getProject().timeline.fps == 25; },
                                        std::chrono::seconds(30)));
    const Track& main = editor->getProject().timeline.tracks[editor->getProject().timeline.findMainTrackIndex()];
    EXPECT_EQ(main.clips.size(), 1u);
    EXPECT_EQ(editor->getUndoName(), "Frame rate");

    // A damaged picture makes no project.
    const Uuid open = editor->getProject().id;
    const std::filesystem::path broken = scratch / "broken.png";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the panel hands the file over.
    std::ofstream(broken) << "not a picture at all";
    desktop.panelAnswers.push_back({broken});
    choose({"File", "Open File…"});
    ASSERT_TRUE(testing::runEventsUntil([&] { return toastText().has_value(); },
                                        std::chrono::seconds(20)));
    EXPECT_EQ(toastText(), "This picture can't be opened");
    EXPECT_EQ(app->getEditor()->getProject().id, open);

    // "Transcribe File…": a cancelled panel imports nothing; a chosen sound comes into the
    // library and the transcript sheet opens on it.
    app->setToast(std::nullopt);
    const std::size_t panels = desktop.panels.size();
    const std::size_t assets = app->getLibrary().assets().size();
    // Pressed with no answer queued: the panel must open, and neither an asset nor a transcript
    // request may come of it.
    press({Qt::Key_T, ctrlAlt});
    settle();
    EXPECT_EQ(desktop.panels.size(), panels + 1);
    EXPECT_EQ(app->getLibrary().assets().size(), assets);
    EXPECT_FALSE(app->getTranscriptRequest().has_value());
    desktop.panelAnswers.push_back({testing::MediaFixtures::get("tone.wav")});
    choose({"File", "Transcribe File…"});
    ASSERT_TRUE(testing::runEventsUntil([&] { return app->getTranscriptRequest().has_value(); },
                                        std::chrono::seconds(30)));
    EXPECT_EQ(app->getLibrary().assets().size(), assets + 1);
    // The request's source is a variant, so get_if gives null, and the ASSERT fails, if it names
    // anything but a library asset.
    const auto* file =
        std::get_if<TranscriptRequest::Source::Asset>(&app->getTranscriptRequest()->source.value);
    ASSERT_TRUE(file);
    EXPECT_TRUE(app->getLibrary().findAsset(file->id));
    settle();
    EXPECT_TRUE(mainWindow().rootView()->sheets()->transcriptSheet());
    // Dropping the request closes the sheet before the next panel is opened.
    app->setTranscriptRequest(std::nullopt);
    settle();
    // A cancelled panel changes nothing.
    const Uuid still = app->getEditor()->getProject().id;
    choose({"File", "Open File…"});
    settle();
    EXPECT_EQ(app->getEditor()->getProject().id, still);
}

// --- On a real display -------------------------------------------------------------------------

// Runs xdotool on the display; false when it did not run to its end.
bool xdotoolSucceeds(const QString& display, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the child process alone, so the test's own environment and display connection stay
    // as they are.
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    // Waits up to ten seconds. A tool that cannot be started, runs too long or exits with an error
    // counts as failure.
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Does without the fixture: the app runs as a process of its own and is judged by screen grabs and
// real pointer and key input.
TEST(MenuBarScreen, APageMenuOpenOnARealDisplay) {
    testing::ScratchFolder scratch;
    testing::DesktopRun run(scratch.path(), {});
    ASSERT_TRUE(run.start()) << run.error();
    QProcess& app = run.app();
    testing::XvfbSession& display = run.display();

    // The strip has 1480 × 16 = 23680 pixels, and the wait below asks for more than half of them
    // in the background colour. Text in the strip therefore doesn't spoil it.
    const QRect menuStrip(0, 0, 1480, 16);
    QImage& screen = run.screen;
    ASSERT_TRUE(run.waitFor([&](const QImage& shot) {
        return testing::countNear(shot, Theme::background(), 2, menuStrip) > 1480 * 16 / 2;
    }));
    // The backdrop shows from the first moment the window maps: the home's own text says the
    // window is ready for input.
    ASSERT_TRUE(run.waitForHome());
    // The next grab becomes the reference for every later comparison, so anything still moving
    // would be counted as an open menu.
    run.waitForStill();
    const QImage closed = screen;
    // The menu's panel: a box below the strip that the closed window did not show.
    const QRect below(0, 24, 1480, 600);
    int changed = 0;
    // Looks at every fourth pixel in both directions, 370 × 150 = 55500 samples. One sample stands
    // for 16 pixels, so a threshold of 200 means roughly 3200 changed pixels and 4000 roughly
    // 64000.
    const auto menuShows = [&](int samples) {
        screen = display.grabScreen();
        // A failed grab counts as "not yet", and the event loop tries again.
        if (screen.isNull()) return false;
        changed = 0;
        for (int y = below.top(); y < below.bottom(); y += 4)
            for (int x = below.left(); x < below.right(); x += 4)
                changed += screen.pixel(x, y) != closed.pixel(x, y);
        return changed > samples;
    };
    // The application menu opens under the pointer (a busy machine may still be starting the
    // window when the first click lands); once it shows, the arrow keys walk on to the page menus.
    bool opened = false;
    // Clicks again when 15 seconds brought no menu, and stops after the first success, because
    // another click on the title would close the menu.
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(xdotoolSucceeds(display.display(), {"mousemove", "24", "10", "click", "1"}));
        opened = testing::runEventsUntil([&] { return menuShows(200); }, std::chrono::seconds(15));
    }
    ASSERT_TRUE(opened) << "the application menu did not open";
    // Each press waits for the next menu's panel, so no key lands while a panel is still opening.
    const auto differs = [&](const QImage& before) {
        screen = display.grabScreen();
        if (screen.isNull()) return false;
        int moved = 0;
        for (int y = below.top(); y < below.bottom(); y += 4)
            for (int x = below.left(); x < below.right(); x += 4)
                moved += screen.pixel(x, y) != before.pixel(x, y);
        return moved > 50;
    };
    // A page menu's tall panel. A key a loaded machine swallows only means one press more: the
    // walk goes on (round the strip if need be) until the tall panel shows.
    bool tall = false;
    for (int i = 0; i < 18 && !tall; ++i) {
        // Shares the pixels of the last grab. It stays as it is when the next grab is assigned to
        // the screen.
        const QImage before = screen;
        ASSERT_TRUE(xdotoolSucceeds(display.display(), {"key", "Right"}));
        // The result is ignored on purpose, as a swallowed key ends in a timeout and the loop
        // presses again.
        testing::runEventsUntil([&] { return differs(before); }, std::chrono::seconds(5));
        // The tall panel is not looked for before the seventh press. There are eight titles, so if
        // each press moves on by one, seven lead from "Pelmora" to "Layer".
        tall = i >= 6 &&
               testing::runEventsUntil([&] { return menuShows(4000); }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(tall) << "no page menu opened";
    testing::saveShot(screen, "xvfb-menu-open");
    // The app must have come through the whole walk without exiting.
    EXPECT_EQ(app.state(), QProcess::Running);
}

}  // namespace
}  // namespace pelmora
