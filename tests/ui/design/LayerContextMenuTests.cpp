/*
 * Builds the canvas's layer menu for a layer ID, triggers its items by title and checks the editor
 * afterwards. The rule under test is that an item acts on the clicked layer, selecting it first,
 * whatever was selected before; Paste is the exception and leaves the selection to the paste
 * itself. Copy and Paste meet in the application's clipboard, which is shared state and is cleared
 * before use. The last test goes through the page view, which decides by point and tool whether a
 * menu opens at all.
 */
#include "ui/design/LayerContextMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>

#include "editor/ProjectEditor.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/PageView.h"
#include "ui/design/ToolbarFixture.h"
#include "ui/shell/UnbuiltViews.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;
using testing::makeShapeLayer;
using testing::makeTextLayer;

class LayerContextMenuTest : public testing::ToolbarTest {
protected:
    // Separators are written as dashes, so the expected lists fix the sections too.
    std::vector<QString> titles(const LayerContextMenu& menu) {
        std::vector<QString> out;
        for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "—" : a->text());
        return out;
    }
    // A new menu is built for each choice, so its items match the layer's present state, and the
    // index is looked up in the present stacking order. A missing title fails the test but only
    // leaves this helper; the calling test runs on.
    void choose(std::size_t index, const QString& title) {
        LayerContextMenu menu(editor(), layer(index).id);
        QAction* item = menu.findItem(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        item->trigger();
        settle();
    }
};

TEST_F(LayerContextMenuTest, ItemsFollowTheLayersKindAndLock) {
    Layer locked = makeShapeLayer({{0, 0}, {100, 100}});
    locked.isLocked = true;
    openWith({makeTextLayer({{0, 0}, {400, 100}}), makeImageLayer({{0, 200}, {200, 200}}), locked});
    const std::vector<QString> common = {
        "Copy",          "Paste",         "Duplicate",    "—", "Bring to Front",
        "Bring Forward", "Send Backward", "Send to Back", "—"};
    // Puts the part that depends on the layer behind the items that these three layers share.
    auto with = [&](std::vector<QString> tail) {
        std::vector<QString> all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // A text adds nothing of its own before "Lock", a picture adds two items, and a locked layer
    // has "Unlock" in the same place.
    EXPECT_EQ(titles(LayerContextMenu(editor(), layer(0).id)),
              with({"Lock", "Send to video", "—", "Delete"}));
    EXPECT_EQ(titles(LayerContextMenu(editor(), layer(1).id)),
              with({"Edit image", "Set as background", "Lock", "Send to video", "—", "Delete"}));
    EXPECT_EQ(titles(LayerContextMenu(editor(), layer(2).id)),
              with({"Unlock", "Send to video", "—", "Delete"}));

    choose(2, "Unlock");
    EXPECT_FALSE(layer(2).isLocked);
    // Unlocking is recorded under "Lock" as well; there is no separate undo name for it.
    EXPECT_EQ(editor().getUndoName(), "Lock");
    // "Edit image" selects the picture and opens the photo editor on it.
    choose(1, "Edit image");
    EXPECT_EQ(editor().getImageEditLayerID(), layer(1).id);
    EXPECT_EQ(editor().getSelection(), std::set<Uuid>{layer(1).id});
}

TEST_F(LayerContextMenuTest, CopyTakesTheClickedLayerAloneAndPasteKeepsTheSelection) {
    openWith({makeShapeLayer({{0, 0}, {100, 100}}), makeShapeLayer({{300, 0}, {100, 100}})});
    // The clipboard belongs to the whole application, so leftovers from elsewhere are dropped
    // first.
    QApplication::clipboard()->clear();
    select({0});
    choose(1, "Copy");
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{layer(1).id}));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QByteArray layers = copied->data(QString::fromUtf8(ProjectEditor::layersMimeType.data()));
    // The copied bytes hold layer IDs as text, so a search tells which layers were taken without
    // parsing the data.
    EXPECT_TRUE(layers.contains(layer(1).id.toString().c_str()));
    // This layer was the selected one. Its absence shows that the click's layer replaced the
    // selection and was not added to it.
    EXPECT_FALSE(layers.contains(layer(0).id.toString().c_str()));

    // Paste from the first layer's menu: the selection is not changed first; the paste selects
    // what it adds, as the editor's paste does.
    select({1});
    choose(0, "Paste");
    // The pasted layer joins the two at the end of the list, so it is found at index 2.
    ASSERT_EQ(editor().getCurrentDesign().layers.size(), 3u);
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{layer(2).id}));
    EXPECT_EQ(editor().getUndoName(), "Paste");
    // An empty clipboard pastes nothing and the selection stays.
    QApplication::clipboard()->clear();
    select({0, 1});
    choose(2, "Paste");
    // The menu belonged to layer 2, which was not selected. Had Paste selected its layer first,
    // this would hold layer 2 alone.
    EXPECT_EQ(editor().getSelection(), (std::set<Uuid>{layer(0).id, layer(1).id}));
}

TEST_F(LayerContextMenuTest, StackingAndDeleteSelectTheClickedLayerFirst) {
    openWith({makeShapeLayer({{0, 0}, {100, 100}}), makeShapeLayer({{300, 0}, {100, 100}})});
    // Kept by ID, because stacking changes the index at which the layer is found.
    const Uuid bottom = layer(0).id;
    select({1});
    choose(0, "Bring to Front");
    // The end of the list is the front of the page, so the layer moves from index 0 to 1.
    EXPECT_EQ(layer(1).id, bottom);
    choose(1, "Bring Forward");
    // Already in front, so the order stays the same, but the command still leaves a second
    // "Layout" entry.
    EXPECT_EQ(layer(1).id, bottom);
    EXPECT_EQ(editor().getHistory().applied, (std::vector<std::string>{"Layout", "Layout"}));
    choose(1, "Delete");
    EXPECT_EQ(editor().getCurrentDesign().layers.size(), 1u);
    EXPECT_EQ(editor().getUndoName(), "Delete");
}

TEST_F(LayerContextMenuTest, SendToVideoPutsAFourSecondClipAtThePlayhead) {
    struct Case {
        const char* what;
        Layer layer;
        TrackKind track;
    };
    // The kind of layer decides the track: a text goes to a text track, a shape to an overlay
    // track.
    const Case cases[] = {
        {"a text", makeTextLayer({{0, 0}, {400, 100}}), TrackKind::text},
        {"a shape", makeShapeLayer({{0, 0}, {100, 100}}), TrackKind::overlay},
    };
    for (const Case& c : cases) {
        openWith({c.layer});
        // Away from zero, so a clip that ignored the playhead would show. It runs from 2.5 to 6.5.
        editor().setPlayhead(2.5);
        choose(0, "Send to video");
        EXPECT_EQ(editor().getWorkspace(), Workspace::montage) << c.what;
        EXPECT_EQ(editor().getUndoName(), "Send to video") << c.what;
        // The layer stays on the page.
        EXPECT_TRUE(editor().getCurrentDesign().findLayer(c.layer.id)) << c.what;
        const std::optional<Clip> clip = editor().getSelectedClip();
        ASSERT_TRUE(clip) << c.what;
        EXPECT_EQ(clip->start, 2.5);
        EXPECT_EQ(clip->duration, 4);
        EXPECT_EQ(clip->motionIn, MotionPreset::pop);
        EXPECT_EQ(clip->motionOut, MotionPreset::none);
        // The clip has a layer of its own with the same content under a new ID, so the page and
        // the timeline do not share an identity.
        EXPECT_NE(clip->layer.id, c.layer.id);
        EXPECT_EQ(clip->layer.content, c.layer.content);
        const Timeline& timeline = editor().getProject().timeline;
        // The selected clip does not say which track it is on, so the tracks are searched for its
        // ID, and a find counts only on a track of the expected kind.
        bool onTrack = false;
        for (const Track& track : timeline.tracks)
            for (const Clip& placed : track.clips)
                onTrack |= placed.id == clip->id && track.kind == c.track;
        EXPECT_TRUE(onTrack) << c.what;
    }
}

TEST_F(LayerContextMenuTest, ASecondaryClickOnALayerOpensItsMenu) {
    ProjectEditor& ed = openWith({makeShapeLayer({{100, 100}, {300, 300}})});
    DesignCanvas& canvas = make<DesignCanvas>(ed);
    show(canvas, {1000, 800});
    ed.setZoom(1);
    settle();
    PageView& page = *canvas.pageView();
    // The first point is the one tested against the layers: 250 lies inside the shape, which runs
    // from 100 to 400 both ways. The second is the screen position, mapped from the view.
    LayerContextMenu* menu = page.openContextMenu({250, 250}, page.mapToGlobal(QPoint(370, 370)));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_NE(menu->findItem("Send to video"), nullptr);
    menu->close();
    // Nothing lies at (900, 900), so the caller gets null and no menu opens.
    EXPECT_EQ(page.openContextMenu({900, 900}, {}), nullptr);
    // Other tools take the page: no menu.
    ed.setTool(CanvasTool::brush);
    // The same point gave a menu above, so it is the brush alone that makes the difference.
    EXPECT_EQ(page.openContextMenu({250, 250}, {}), nullptr);
}

}  // namespace
}  // namespace pelmora
