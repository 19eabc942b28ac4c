/*
 * Types into a text layer on a shown canvas and checks the layer, the undo history, the rendered
 * page and the field's geometry. Setting the editor's editing ID makes the page view open the
 * field, and key events sent to that field change the layer while the typing goes on. The
 * keystrokes share one open gesture, which ends as a single "Edit text" entry. Escape or a lost
 * focus commits, and deletes a text left blank; ending the editing from elsewhere closes the
 * gesture but keeps the layer. Events must be settled after each such change before the field is
 * looked for.
 */
#include "ui/design/InlineTextEditor.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <cmath>
#include <numbers>

#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QTextEdit>

#include "editor/ProjectEditor.h"
#include "render/TextLayout.h"
#include "support/ui/UiTest.h"
#include "ui/design/DesignCanvas.h"
#include "ui/design/PageCanvas.h"
#include "ui/design/PageView.h"
#include "ui/design/ToolbarFixture.h"

namespace pelmora {
namespace {

using testing::makeTextLayer;

class InlineTextEditorTest : public testing::UiTest {
protected:
    ProjectEditor& editor() { return *app->getEditor(); }
    std::vector<std::string> history() { return editor().getHistory().applied; }

    // A canvas at zoom 1 whose page holds the text layer, typed into.
    InlineTextEditor& typeInto(Layer text) {
        ProjectEditor& ed = openProject();
        // Added without undo, so the history holds just what the typing itself records.
        ed.applyWithoutUndo([&](Project& p) { p.designs.mutableAt(0).layers.push_back(text); });
        canvas_ = &make<DesignCanvas>(ed);
        show(*canvas_, {1000, 800});
        // At zoom 1 a size in page units is the same number on screen, which the font size test
        // relies on.
        ed.setZoom(1);
        ed.setSelection({text.id});
        // This is what opens the field. The layer is already on the page and selected, and the
        // page view makes its editor by the time events have settled.
        ed.setEditingTextID(text.id);
        settle();
        auto* typing = qobject_cast<InlineTextEditor*>(canvas_->pageView()->inlineEditor());
        // A non-fatal check, because GoogleTest's fatal ones cannot be used in a function that
        // returns a value.
        EXPECT_NE(typing, nullptr);
        return *typing;
    }
    // Empty once the layer has been deleted, which is how the tests see that a blank text went.
    std::optional<Layer> edited(const Uuid& id) { return editor().getCurrentDesign().findLayer(id); }
    // Replaces the field's text as typing does, keystroke by keystroke.
    static void retype(InlineTextEditor& typing, const QString& text) {
        // Deleting the old text leaves the layer blank until the first new key. It survives that,
        // as blank text is removed on commit and not while typing.
        typing.field()->selectAll();
        QTest::keyClick(typing.field(), Qt::Key_Delete);
        for (QChar c : text) {
            // A line break goes in as the Return key, the way a user would enter it.
            if (c == '\n') {
                QTest::keyClick(typing.field(), Qt::Key_Return);
            } else {
                QTest::keyClicks(typing.field(), QString(c));
            }
        }
    }
    static void escape(InlineTextEditor& typing) { QTest::keyClick(typing.field(), Qt::Key_Escape); }

    // Set by typeInto and null before it; a second call points it at the new canvas.
    DesignCanvas* canvas_ = nullptr;
};

TEST_F(InlineTextEditorTest, AWordThenEscapeIsOneEntryUndoneToTheOldText) {
    const Layer text = makeTextLayer({{100, 100}, {600, 140}}, "Old");
    InlineTextEditor& typing = typeInto(text);
    EXPECT_EQ(typing.field()->toPlainText(), "Old");
    // The gesture is open before the first key, so the whole typing falls inside it.
    EXPECT_TRUE(editor().isGestureOpen());
    // While typing, the layer is left out of the rendered page: the field shows it.
    EXPECT_EQ(canvas_->pageView()->pageCanvas()->content().exclude, (std::set<Uuid>{text.id}));
    retype(typing, "Word");
    // The text and the name made from it are already on the layer before Escape commits.
    EXPECT_EQ(edited(text.id)->content.get<LayerContent::Text>()->text, "Word");
    EXPECT_EQ(edited(text.id)->name, "Word");
    escape(typing);
    settle();
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit text"}));
    EXPECT_FALSE(editor().getEditingTextID());
    EXPECT_EQ(canvas_->pageView()->inlineEditor(), nullptr);
    EXPECT_TRUE(canvas_->pageView()->pageCanvas()->content().exclude.empty());
    // One undo takes back the clearing and all four letters together.
    editor().undo();
    EXPECT_EQ(edited(text.id)->content.get<LayerContent::Text>()->text, "Old");
}

TEST_F(InlineTextEditorTest, BlankTextIsDeletedUnderExactlyOneEntry) {
    const Layer text = makeTextLayer({{100, 100}, {600, 140}}, "Old");
    InlineTextEditor& typing = typeInto(text);
    // Spaces and a line break alone count as blank.
    retype(typing, "  \n ");
    escape(typing);
    settle();
    EXPECT_FALSE(edited(text.id));
    EXPECT_TRUE(editor().getSelection().empty());
    // The typing and the removal are separate entries: the gesture closes as "Edit text" first,
    // then the one deletion follows.
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit text", "Delete empty text"}));
    // The field's focus went with it: that recorded no second commit.
    EXPECT_EQ(canvas_->pageView()->inlineEditor(), nullptr);
}

TEST_F(InlineTextEditorTest, LosingTheFocusCommitsAndEndingElsewhereOnlyClosesTheGesture) {
    const Layer text = makeTextLayer({{100, 100}, {600, 140}}, "");
    InlineTextEditor& typing = typeInto(text);
    // Another field of the same window takes the keys.
    auto* elsewhere = new QLineEdit(canvas_);
    elsewhere->show();
    // Moves the focus inside the same window; the field commits when events settle.
    elsewhere->setFocus(Qt::MouseFocusReason);
    settle();
    // The empty new text was committed and deleted; typing nothing made no "Edit text".
    EXPECT_FALSE(edited(text.id));
    EXPECT_EQ(history(), (std::vector<std::string>{"Delete empty text"}));
    (void)typing;

    // Cleared by a click beside the page: the field goes, the blank text stays.
    const Layer other = makeTextLayer({{100, 100}, {600, 140}}, "Keep");
    // A new project is opened here, so the history checked below does not carry the deletion from
    // above.
    InlineTextEditor& second = typeInto(other);
    retype(second, " ");
    // Ends the editing through the editor and not through the field, so the typed space is kept as
    // "Edit text" and no deletion follows.
    DesignCanvas::deselect(editor());
    settle();
    EXPECT_FALSE(editor().isGestureOpen());
    ASSERT_TRUE(edited(other.id));
    EXPECT_EQ(history(), (std::vector<std::string>{"Edit text"}));
}

TEST_F(InlineTextEditorTest, NamesTakeTheFirstFortyCharacters) {
    const Layer text = makeTextLayer({{100, 100}, {600, 140}}, "");
    InlineTextEditor& typing = typeInto(text);
    const QString sixty = QString("abcdefghij").repeated(6);
    retype(typing, sixty);
    // The layer keeps all sixty characters as its text; the name is cut to the first forty, four
    // rounds of the ten letters.
    EXPECT_EQ(edited(text.id)->name, sixty.left(40).toStdString());
    // The emoji with its skin tone takes four UTF-16 units, yet belongs together. A name this
    // short has to come back unchanged.
    EXPECT_EQ(InlineTextEditor::makeLayerName("é👍🏽x"), "é👍🏽x");
}

TEST_F(InlineTextEditorTest, TheFieldIsSizedByTheZoomAndTheResolvedFont) {
    TextStyle style;
    style.size = 44;
    const Layer text = makeTextLayer({{0, 0}, {400, 20}}, "Hi", style);
    const double fontSize = resolveFont(style, 0.5).pointSize;
    // 44 points at zoom 0.5 give 22, the number the height below is worked out from.
    ASSERT_EQ(fontSize, 22);
    const QSizeF size = InlineTextEditor::makeFieldSize(text, 0.5);
    // 400 * 0.5 = 200, plus 8 around the text. The height follows the font here: 1.4 * 22 = 30.8,
    // plus the same 8, is 38.8, more than the 20 * 0.5 = 10 of the frame.
    EXPECT_DOUBLE_EQ(size.width(), 208);
    EXPECT_NEAR(size.height(), 38.8, 1e-9);
    // A tall layer sets the height by its frame.
    Layer tall = text;
    tall.frame.size.height = 200;
    // Now the frame wins: 200 * 0.5 = 100, plus 8, is more than the 38.8 that the font asks for.
    EXPECT_DOUBLE_EQ(InlineTextEditor::makeFieldSize(tall, 0.5).height(), 108);
}

TEST_F(InlineTextEditorTest, TheFieldShowsTheTextAtItsSizeOnScreenNotAtItsLayoutSize) {
    // 44 points at zoom 1 are laid out at 128 pixels; the field shows them at 44.
    TextStyle style;
    style.size = 44;
    Layer text = makeTextLayer({{100, 100}, {400, 60}}, "Hi", style);
    InlineTextEditor& typing = typeInto(text);
    // Guards the premise: if the layout font were near 44 pixels itself, the next check could not
    // tell the two sizes apart.
    EXPECT_GE(resolveFont(style, 1).font.pixelSize(), 128);
    // QFontInfo reports the font that is really used after matching, not the one asked for, hence
    // the tolerance of one pixel.
    EXPECT_NEAR(QFontInfo(typing.field()->font()).pixelSize(), 44, 1);
    // The words fit the field's box.
    EXPECT_LE(typing.field()->document()->size().height(), typing.field()->height() + 1);
}

TEST_F(InlineTextEditorTest, TheFieldTurnsWithItsLayerAboutItsCentre) {
    Layer text = makeTextLayer({{200, 200}, {400, 100}}, "Turn");
    text.rotation = 30;
    InlineTextEditor& typing = typeInto(text);
    EXPECT_DOUBLE_EQ(typing.proxy()->rotation(), 30);
    const QPolygonF outline = typing.fieldOutline();
    ASSERT_GE(outline.size(), 4);
    // The first two corners span the top edge, so the direction from one to the other is the
    // field's rotation.
    const QPointF top = outline[1] - outline[0];
    EXPECT_NEAR(std::atan2(top.y(), top.x()) * 180 / std::numbers::pi, 30, 0.5);
    // Centred on the layer's centre on the page.
    const QPointF centre = (outline[0] + outline[2]) / 2;
    // The middle of the layer's frame: 200 + 400 / 2 = 400 and 200 + 100 / 2 = 250. Turning about
    // the centre leaves that point in place, so it needs no correction for the 30 degrees.
    const QPointF expected = canvas_->pageView()->toView({400, 250});
    EXPECT_NEAR(centre.x(), expected.x(), 1.5);
    EXPECT_NEAR(centre.y(), expected.y(), 1.5);
}

}  // namespace
}  // namespace pelmora
