// The page-size sheet as the editor frame shows it, typed into as a person types: the current
// size, the linked fields, the presets, which sizes turn OK on, the anchors moving real layers,
// one entry for OK (by Return), and Cancel or Escape leaving everything as it was.

#include "ui/design/DocumentSizeSheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "editor/ProjectEditor.h"
#include "support/ui/UiTest.h"
#include "ui/frame/EditorView.h"

namespace pelmora {
namespace {

// Drives the sheet through the real editor frame: the editor's state asks for a sheet, the frame
// puts it up, and the tests type, click and then read both sides. Every change goes through
// settle() before anything is checked, so the frame and the sheet have caught up.
class DocumentSizeSheetTest : public testing::UiTest {
protected:
    // A page of the size with two shapes; the editor frame shown.
    ProjectEditor& openPage(Size size) {
        ProjectEditor& ed = openProject("Poster");
        // Built without undo so the history starts empty and tests can count entries from zero.
        // Layer order matters: the tests read A as index 0, at 100, 200, and B as index 1, at 500,
        // 600.
        ed.applyWithoutUndo([&](Project& p) {
            Design& page = p.designs.mutableAt(0);
            page.size = size;
            page.layers.push_back(ProjectEditor::makePlainLayer(
                "A", LayerContent::shape(ShapeContent(ShapeKind::rectangle)), {{100, 200}, {300, 300}}));
            page.layers.push_back(ProjectEditor::makePlainLayer(
                "B", LayerContent::shape(ShapeContent(ShapeKind::ellipse)), {{500, 600}, {200, 100}}));
        });
        mainWindow();
        settle();
        return ed;
    }
    EditorView& view() { return *qobject_cast<EditorView*>(mainWindow().rootView()->contentView()); }
    // Opens the sheet by setting the editor's state, not through a menu. settle() has to come
    // before the lookup, because the frame creates the sheet in answer to that state.
    DocumentSizeSheet& openSheet(DocumentSheet kind) {
        app->getEditor()->setDocumentSheet(kind);
        settle();
        EXPECT_TRUE(view().documentSheet());
        return *view().documentSheet()->findChild<DocumentSizeSheet*>();
    }
    // Sends real key events instead of calling setText(), which would not count as a user's edit
    // in Qt. Backspace on the selection clears the field first, so an empty text leaves it empty
    // rather than unchanged.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        settle();
    }
    static double origin(const ProjectEditor& ed, std::size_t i, bool y) {
        const Rect& f = ed.getCurrentDesign().layers[i].frame;
        return y ? f.origin.y : f.origin.x;
    }
};

TEST_F(DocumentSizeSheetTest, ItShowsThePagesSizeAndLinksTheFieldsOnlyForImageSize) {
    ProjectEditor& ed = openPage({1080, 1920});
    for (DocumentSheet kind : {DocumentSheet::canvasSize, DocumentSheet::imageSize}) {
        DocumentSizeSheet& sheet = openSheet(kind);
        EXPECT_EQ(sheet.currentSizeLine()->text(), "Now 1080 × 1920 px");
        EXPECT_EQ(sheet.widthField()->text(), "1080");
        EXPECT_EQ(sheet.heightField()->text(), "1920");
        EXPECT_EQ(sheet.width(), 400);
        retype(sheet.widthField(), "540");
        // With the ratio kept, 540 is half of 1080, so the height follows to half of 1920, which
        // is 960. Canvas size leaves the other field alone.
        EXPECT_EQ(sheet.heightField()->text(), kind == DocumentSheet::imageSize ? "960" : "1920");
        // Rejecting drops the typed 540, so the next opening must show the page's own 1080 again.
        view().documentSheet()->reject();
        settle();
    }
    // Keep proportions off: the height stays.
    DocumentSizeSheet& sheet = openSheet(DocumentSheet::imageSize);
    sheet.keepRatioBox()->setChecked(false);
    retype(sheet.widthField(), "540");
    EXPECT_EQ(sheet.heightField()->text(), "1920");
    view().documentSheet()->reject();
    settle();
    // The height typed on a square page gives the width.
    ed.applyWithoutUndo([](Project& p) { p.designs.mutableAt(0).size = {1080, 1080}; });
    DocumentSizeSheet& square = openSheet(DocumentSheet::imageSize);
    retype(square.heightField(), "960");
    EXPECT_EQ(square.widthField()->text(), "960");
    view().documentSheet()->reject();
    settle();
    // Three kinds of typing were all rejected and the square size was set without undo, so the
    // history must still be empty.
    EXPECT_EQ(ed.getUndoStack().size(), 0u);
}

// Odd page sides make 50 % land on exact halves: 540.5 must become 541 and 960.5 must become 961.
TEST_F(DocumentSizeSheetTest, PresetsRoundHalvesAwayAndOnlySizesFrom1To20000TurnOKOn) {
    openPage({1081, 1921});
    DocumentSizeSheet& sheet = openSheet(DocumentSheet::imageSize);
    // Unlinked fields keep what is typed into them; otherwise each entry below would rewrite the
    // other field and blur which one decides OK.
    sheet.keepRatioBox()->setChecked(false);
    testing::click(sheet.presetButton(50), sheet.presetButton(50)->rect().center());
    settle();
    EXPECT_EQ(sheet.presetButton(50)->text(), "50 %");
    EXPECT_EQ(sheet.widthField()->text(), "541");
    EXPECT_EQ(sheet.heightField()->text(), "961");
    testing::click(sheet.presetButton(200), sheet.presetButton(200)->rect().center());
    settle();
    // Presets start from the page's size, not from the fields: 1081 doubled is 2162, while
    // doubling the 541 now shown would give 1082.
    EXPECT_EQ(sheet.widthField()->text(), "2162");
    EXPECT_EQ(sheet.heightField()->text(), "3842");

    // Both ends of the range count as valid. Fractions and a leading space are accepted too, while
    // 1e400 is too large for a double.
    const struct {
        const char* typed;
        bool on;
    } rows[] = {{"0", false},     {"20001", false}, {"1", true},   {"20000", true},
                {"", false},      {"abc", false},   {"-5", false}, {"1e400", false},
                {"1234567890123456789012345", false}, {"12.5", true}, {" 800", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The other field holds a valid 1000 first, so the row's text alone decides OK. The second
        // half swaps the roles to prove that both fields are checked.
        retype(sheet.heightField(), "1000");
        retype(sheet.widthField(), row.typed);
        EXPECT_EQ(sheet.okButton()->isEnabled(), row.on);
        retype(sheet.widthField(), "1000");
        retype(sheet.heightField(), row.typed);
        EXPECT_EQ(sheet.okButton()->isEnabled(), row.on);
    }
    // OK off: Return writes nothing.
    retype(sheet.widthField(), "abc");
    QTest::keyClick(sheet.widthField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(app->getEditor()->getUndoStack().size(), 0u);
    EXPECT_EQ(app->getEditor()->getCurrentDesign().size, (Size{1081, 1921}));
}

TEST_F(DocumentSizeSheetTest, AnchorsMoveTheLayersAndReturnMakesOneEntry) {
    struct Row {
        const char* name;
        Size from;
        Size to;
        int row;
        int column;
        double dx;
        double dy;
    };
    // The shift is the growth times the anchor's share: 1920 - 1080 = 840, so the top row gives 0,
    // the middle 420 and the bottom 840. Shrinking 1000 to 501 from the centre gives -249.5, which
    // must land on the whole number -250.
    const Row rows[] = {
        {"centre", {1080, 1080}, {1080, 1920}, 1, 1, 0, 420},
        {"top", {1080, 1080}, {1080, 1920}, 0, 1, 0, 0},
        {"bottom", {1080, 1080}, {1080, 1920}, 2, 1, 0, 840},
        {"shrink from the centre", {1000, 1000}, {501, 1000}, 1, 1, -250, 0},
        {"bottom right", {1000, 1000}, {1200, 1100}, 2, 2, 200, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectEditor& ed = openPage(row.from);
        DocumentSizeSheet& sheet = openSheet(DocumentSheet::canvasSize);
        // The anchor is picked before the size is typed, so the choice also has to survive the
        // edits to both fields.
        testing::click(sheet.anchorButton(row.row, row.column),
                       sheet.anchorButton(row.row, row.column)->rect().center());
        retype(sheet.widthField(), QString::number(row.to.width));
        retype(sheet.heightField(), QString::number(row.to.height));
        QTest::keyClick(sheet.heightField(), Qt::Key_Return);
        settle();
        // Checked on both sides: the frame has taken the sheet down and the editor no longer asks
        // for one.
        EXPECT_FALSE(view().documentSheet());
        EXPECT_FALSE(ed.getDocumentSheet());
        EXPECT_EQ(ed.getCurrentDesign().size, row.to);
        // The new size and the moves of both layers share a single entry, so one undo takes back
        // all of it. Each row opens its own project, which is why the count is 1 every time.
        EXPECT_EQ(ed.getUndoStack().size(), 1u);
        EXPECT_EQ(ed.getUndoName(), "Canvas size");
        EXPECT_EQ(origin(ed, 0, false), 100 + row.dx);
        EXPECT_EQ(origin(ed, 0, true), 200 + row.dy);
        EXPECT_EQ(origin(ed, 1, false), 500 + row.dx);
        EXPECT_EQ(origin(ed, 1, true), 600 + row.dy);
    }
    // Image Size by OK: everything scaled, one entry.
    ProjectEditor& ed = openPage({1000, 1000});
    DocumentSizeSheet& sheet = openSheet(DocumentSheet::imageSize);
    testing::click(sheet.presetButton(50), sheet.presetButton(50)->rect().center());
    testing::click(sheet.okButton(), sheet.okButton()->rect().center());
    settle();
    EXPECT_EQ(ed.getCurrentDesign().size, (Size{500, 500}));
    EXPECT_EQ(ed.getUndoName(), "Image size");
    // B started at 500, and halving the page halves its position as well.
    EXPECT_EQ(origin(ed, 1, false), 250);
}

TEST_F(DocumentSizeSheetTest, CancelAndEscapeKeepTheProjectAndItsHistory) {
    ProjectEditor& ed = openPage({1080, 1080});
    ed.setSelection({ed.getCurrentDesign().layers[0].id});
    // Gives the history an entry of its own, so a Cancel that wrongly undid something would show
    // as a changed depth.
    ed.updateDesign("Move", [](Layer& l) { l.frame.origin.x += 5; });
    // A full copy taken after the move, so later changes in the editor cannot reach it.
    const Project before = ed.getProject();
    const std::size_t depth = ed.getUndoStack().size();
    for (bool escape : {false, true}) {
        DocumentSizeSheet& sheet = openSheet(DocumentSheet::canvasSize);
        retype(sheet.widthField(), "2000");
        if (escape) {
            // Sent to the dialog itself, where Qt turns Escape into a reject.
            QTest::keyClick(view().documentSheet(), Qt::Key_Escape);
        } else {
            testing::click(sheet.cancelButton(), sheet.cancelButton()->rect().center());
        }
        settle();
        EXPECT_FALSE(view().documentSheet());
        EXPECT_FALSE(ed.getDocumentSheet());
        EXPECT_EQ(ed.getProject(), before);
        EXPECT_EQ(ed.getUndoStack().size(), depth);
        // Applying the size and then undoing it would restore the project and the depth but leave
        // a redo entry; this rules that out.
        EXPECT_TRUE(ed.getRedoStack().empty());
    }
}

TEST(DocumentSizeSheetNumbers, FieldsReadPlainDecimalsWhateverTheLocale) {
    // Must be taken before the default changes, since a plain QLocale copies whatever default is
    // current.
    const QLocale before;
    // German writes decimals with a comma, so a parser that followed the locale would fail on both
    // 12.5 and 12,5.
    QLocale::setDefault(QLocale(QLocale::German));
    // -5 is read as a number here; refusing it is left to the range check behind OK. Overflow, inf
    // and nan give no value at all.
    const struct {
        const char* text;
        std::optional<double> value;
    } rows[] = {{"1080", 1080},  {"12.5", 12.5}, {"12,5", std::nullopt}, {"", std::nullopt},
                {"abc", std::nullopt}, {"-5", -5}, {"1e400", std::nullopt}, {"inf", std::nullopt},
                {"nan", std::nullopt}, {"1 080", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(DocumentSizeSheet::parseNumber(row.text), row.value) << row.text;
    // The default locale is shared by the whole process, so later tests would otherwise run in
    // German.
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace pelmora
