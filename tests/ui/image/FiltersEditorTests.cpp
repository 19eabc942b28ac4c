// The smart filter editor on a real editor: "Motion Blur" from the Add menu on a mixed
// selection, the toast when nothing can be filtered, the row table of all eighteen kinds
// (labels, ranges and value texts), hiding, reordering and deleting with their undo names, a
// slider drag as one live entry with no card made again, and an off card drawn at 60 %.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSlider>

#include "editor/ProjectEditor.h"
#include "ui/design/LayersPanelFixture.h"
#include "ui/image/AddFilterMenu.h"
#include "ui/image/FilterCard.h"
#include "ui/image/FilterFormats.h"
#include "ui/image/LayerEffectsFixture.h"

namespace pelmora {
namespace {

using testing::makeImageLayer;
using K = SmartFilterKind;

// The list's order is also the order of the cards, which the tests rely on when they index
// cards().
Layer filteredPicture(std::vector<SmartFilter> filters) {
    Layer layer = makeImageLayer({{0, 0}, {400, 300}});
    layer.filters = std::move(filters);
    return layer;
}

SmartFilter probeFilter(K kind, double amount, double radius = 0) {
    SmartFilter f = SmartFilter::make(kind);
    f.amount = amount;
    f.radius = radius;
    f.angle = 135.9;
    f.center = {0.555, 0.25};
    f.opacity = 0.5;
    return f;
}

// The brightest pixel of an area: the core of the glyphs drawn there.
int brightestIn(const QImage& image, QRect area) {
    int best = 0;
    // QRect's bottom() and right() are the last pixels inside it, hence <=. The area must lie
    // within the image and be in its pixel coordinates; an empty area gives 0.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FiltersEditorTest : public testing::LayerEffectsTest {};

// Adds filters through the menu with two selections: two pictures and a group first, then the
// group alone. The first must make one entry, the second none.
TEST_F(FiltersEditorTest, MotionBlurGoesOnThePicturesOfTheSelectionOnlyAndNothingToFilterSaysSo) {
    const Layer group = testing::makeGroupLayer("Group");
    openWith({makeImageLayer({{0, 0}, {100, 100}}), makeImageLayer({{50, 50}, {100, 100}}), group});
    select({0, 1, 2});
    FiltersEditor& view = filtersEditor(0);
    EXPECT_TRUE(view.hint()->isVisible());
    EXPECT_TRUE(view.cards().empty());
    EXPECT_EQ(view.hint()->text().toStdString(), FiltersEditor::hintText);
    // The menu: the six groups in order, each kind once by its name.
    std::vector<std::string> titles;
    // insert() reports a kind seen before, so a kind listed in two groups fails. Together with the
    // size of 18 below, each kind is found exactly once.
    std::set<K> listed;
    for (QAction* group : view.addMenu()->popup()->actions()) {
        // An action without a submenu returns a null menu, so the test stops before the inner loop
        // uses it.
        ASSERT_TRUE(group->menu());
        titles.push_back(group->text().toStdString());
        for (QAction* item : group->menu()->actions()) {
            // Each menu item carries its kind as an integer in its data; the text is only compared
            // with the kind's name.
            const K kind = static_cast<K>(item->data().toInt());
            EXPECT_EQ(item->text().toStdString(), getDisplayName(kind));
            EXPECT_TRUE(listed.insert(kind).second);
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Blur", "Sharpen", "Noise", "Stylize", "Distort", "Pixelate"}));
    EXPECT_EQ(listed.size(), 18u);

    // Leaves the filters tab first, so that the check for ProTab::filters below proves that adding
    // a filter switches to it.
    editor().setProTab(ProTab::layers);
    view.addMenu()->action(K::motionBlur)->trigger();
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Motion Blur"});
    // Both lists must exist before the next lines reach into them.
    ASSERT_TRUE(layer(0).filters && layer(1).filters);
    EXPECT_EQ(layer(0).filters->size(), 1u);
    EXPECT_EQ(layer(1).filters->front().kind, K::motionBlur);
    // The group gets no list at all, rather than an empty one.
    EXPECT_FALSE(layer(2).filters);
    EXPECT_EQ(editor().getProTab(), ProTab::filters);
    // Two layers were filtered, but the view shows the filters of layer 0 alone, so there is one
    // card.
    ASSERT_EQ(view.cards().size(), 1u);
    EXPECT_FALSE(view.hint()->isVisible());

    // Only the group selected: nothing changes, the toast says why.
    select({2});
    // The view still belongs to layer 0, a picture. The menu has to work on the selection; working
    // on the view's layer would add a second entry.
    view.addMenu()->action(K::lensBlur)->trigger();
    settle();
    EXPECT_EQ(history().size(), 1u);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "Select a layer to filter");
}

// Puts one filter of each kind on a single picture and compares each card with its row in the
// table.
TEST_F(FiltersEditorTest, EveryKindShowsItsRowsRangesAndValueTexts) {
    struct Row {
        K kind;
        double amount, radius;
        std::vector<QString> labels;
        QString amountText, radiusText;
    };
    const std::vector<QString> fade{"Fade"};
    // The amounts are picked so that the number format shows: 199.7 is cut to 199, 1.26 is rounded
    // to 1.3 and 0.034 to 0.03. An empty radius text marks a kind without a radius row.
    const Row rows[] = {
        {K::motionBlur, 199.7, 0, {"Distance", "Angle", "Fade"}, "199", ""},
        {K::zoomBlur, 12.9, 0, {"Distance", "Centre across", "Centre down", "Fade"}, "12", ""},
        {K::lensBlur, 40.5, 0, {"Radius", "Fade"}, "40", ""},
        {K::tiltShift, 18.99, 0.456, {"Blur", "Focus band", "Angle", "Centre across", "Centre down", "Fade"}, "18", "0.46"},
        {K::unsharpMask, 1.26, 3.7, {"Amount", "Radius", "Fade"}, "1.3", "3"},
        {K::highPass, 6.9, 0, {"Radius", "Fade"}, "6", ""},
        {K::reduceNoise, 0.034, 0.456, {"Strength", "Sharpness", "Fade"}, "0.03", "0.46"},
        {K::median, 4.44, 0, {"Radius", "Fade"}, "4.4", ""},
        {K::emboss, 2.06, 0, {"Height", "Angle", "Fade"}, "2.1", ""},
        {K::findEdges, 3.33, 0, {"Intensity", "Fade"}, "3.3", ""},
        {K::chromaticAberration, 6.7, 0, {"Shift", "Fade"}, "6", ""},
        {K::twirl, -3.14, 0.456, {"Angle", "Radius", "Centre across", "Centre down", "Fade"}, "-3.1", "0.46"},
        {K::pinch, -0.5, 0.5, {"Amount", "Radius", "Centre across", "Centre down", "Fade"}, "-0.50", "0.50"},
        {K::spherize, 0.6, 1, {"Amount", "Radius", "Centre across", "Centre down", "Fade"}, "0.60", "1.00"},
        {K::mosaic, 16.9, 0, {"Cell size", "Fade"}, "16", ""},
        {K::crystallize, 2.5, 0, {"Cell size", "Fade"}, "2", ""},
        {K::pointillize, 80, 0, {"Cell size", "Fade"}, "80", ""},
        {K::halftone, 8.8, 0, {"Dot size", "Angle", "Fade"}, "8", ""},
    };
    std::vector<SmartFilter> filters;
    // Keeps the table's order, so card i below belongs to rows[i].
    for (const Row& row : rows) filters.push_back(probeFilter(row.kind, row.amount, row.radius));
    openWith({filteredPicture(filters)});
    select({0});
    FiltersEditor& view = filtersEditor(0, 5200);
    // The loop indexes the cards by table row, so a wrong count has to stop the test here.
    ASSERT_EQ(view.cards().size(), 18u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        FilterCard* card = view.cards()[i];
        SCOPED_TRACE(std::string(getDisplayName(row.kind)));
        EXPECT_EQ(card->titleLabel()->text().toStdString(), getDisplayName(row.kind));
        std::vector<QString> labels;
        for (SliderRow* r : card->rows()) labels.push_back(r->label());
        // Compares the whole list, so a missing, extra or misplaced row fails. This also covers
        // the optional rows below, which are skipped when the card lacks them.
        EXPECT_EQ(labels, row.labels);
        const SmartFilterControl amount = getAmountControl(row.kind);
        SliderRow* main = card->row(SmartFilterValue::amount);
        EXPECT_EQ(main->range().lower, amount.minimum);
        EXPECT_EQ(main->range().upper, amount.maximum);
        EXPECT_EQ(main->valueLabel()->text(), row.amountText);
        // The number format depends on the control's maximum as well as the amount. Checking the
        // function beside the label shows that both give the same text.
        EXPECT_EQ(formatFilterAmount(row.amount, amount.maximum), row.amountText.toStdString());
        // row() gives null for a value this kind lacks. The else branch then requires the table to
        // expect no radius, so a lost row cannot pass unnoticed.
        if (SliderRow* second = card->row(SmartFilterValue::radius)) {
            EXPECT_EQ(second->range().upper, getRadiusControl(row.kind)->maximum);
            EXPECT_EQ(second->valueLabel()->text(), row.radiusText);
        } else {
            EXPECT_TRUE(row.radiusText.isEmpty());
        }
        if (SliderRow* angle = card->row(SmartFilterValue::angle)) {
            EXPECT_EQ(angle->range().lower, -180);
            EXPECT_EQ(angle->valueLabel()->text(), "135°");
        }
        if (SliderRow* across = card->row(SmartFilterValue::centerX)) EXPECT_EQ(across->valueLabel()->text(), "55 %");
        EXPECT_EQ(card->row(SmartFilterValue::opacity)->valueLabel()->text(), "50 %");
        // Only the first card cannot move earlier and only the last cannot move later.
        EXPECT_EQ(card->earlierButton()->isEnabled(), i > 0);
        EXPECT_EQ(card->laterButton()->isEnabled(), i + 1 < std::size(rows));
    }
    testing::saveShot(grab(*view.window()).copy(0, 0, view.window()->width(), 1500), "filters-all-kinds");
}

// Runs the card buttons in turn on one stack of three filters; the final history check depends on
// this exact order of clicks.
TEST_F(FiltersEditorTest, HideShowReorderAndDeleteEachMakeTheirEntry) {
    openWith({filteredPicture({SmartFilter::make(K::motionBlur), SmartFilter::make(K::lensBlur),
                               SmartFilter::make(K::mosaic)})});
    select({0});
    FiltersEditor& view = filtersEditor(0);
    ASSERT_EQ(view.cards().size(), 3u);
    // The pointer is kept across the move, to prove later that the card was moved and not
    // replaced.
    FilterCard* lens = view.cards()[1];
    EXPECT_FALSE(view.cards()[0]->earlierButton()->isEnabled());
    EXPECT_TRUE(view.cards()[0]->laterButton()->isEnabled());
    EXPECT_FALSE(view.cards()[2]->laterButton()->isEnabled());

    // The middle one later: it is last, keeps its card and can go no later.
    testing::click(lens->laterButton(), QPointF(11, 11));
    settle();
    EXPECT_EQ(history(), std::vector<std::string>{"Reorder filters"});
    // Motion blur, lens blur, mosaic has become motion blur, mosaic, lens blur.
    EXPECT_EQ(layer(0).filters->at(2).kind, K::lensBlur);
    ASSERT_EQ(view.cards().size(), 3u);
    EXPECT_EQ(view.cards()[2], lens);
    EXPECT_FALSE(lens->laterButton()->isEnabled());
    // Counts the cards created so far. Still three after the move means that none was rebuilt.
    EXPECT_EQ(view.cardsMade(), 3);

    // The eye: off inside a gesture "Hide filter", on again in the next "Show filter".
    FilterCard* first = view.cards()[0];
    testing::click(first->eyeButton(), QPointF(11, 11));
    settle();
    EXPECT_FALSE(layer(0).filters->at(0).enabled);
    EXPECT_EQ(first->eyeButton()->symbol(), "eye.slash");
    // Separates the two clicks on the eye, so that hiding and showing are recorded as two entries.
    advance(1);
    testing::click(first->eyeButton(), QPointF(11, 11));
    advance(1);
    EXPECT_TRUE(layer(0).filters->at(0).enabled);
    EXPECT_EQ(first->eyeButton()->symbol(), "eye");

    // Deleting every filter leaves none, and the hint again.
    while (!view.cards().empty()) {
        // Takes the front card anew on each turn, since the card just deleted is gone from the
        // list. The loop ends only because each deletion shortens that list.
        testing::click(view.cards()[0]->deleteButton(), QPointF(11, 11));
        settle();
    }
    // Removing the last filter clears the list itself, so the layer is as it was before it had
    // filters.
    EXPECT_FALSE(layer(0).filters);
    EXPECT_TRUE(view.hint()->isVisible());
    // Three deletions with the same name stay three entries, each to be undone alone.
    EXPECT_EQ(history(), (std::vector<std::string>{"Reorder filters", "Hide filter", "Show filter", "Delete filter",
                                                   "Delete filter", "Delete filter"}));
}

// Drags a slider on the first of two motion blur cards, then compares how brightly the titles of
// the enabled and the disabled card are drawn.
TEST_F(FiltersEditorTest, ASliderDragIsOneLiveEntryAndAnOffCardIsDrawnAtSixtyPercent) {
    SmartFilter off = SmartFilter::make(K::motionBlur);
    off.enabled = false;
    openWith({filteredPicture({SmartFilter::make(K::motionBlur), off})});
    select({0});
    FiltersEditor& view = filtersEditor(0);
    SliderRow* distance = view.cards()[0]->row(SmartFilterValue::amount);
    holdAndDrag(distance, 6);
    releaseDrag(distance);
    // The layer already holds the new amount here, before advance(1) and the check of the history.
    EXPECT_GT(layer(0).filters->at(0).amount, 30);
    advance(1);
    EXPECT_EQ(history(), std::vector<std::string>{"Distance"});
    // The drag updates the cards in place. This also keeps the pointer to the row valid for the
    // label check that follows.
    EXPECT_EQ(view.cardsMade(), 2);
    // The drag's final amount is not a fixed number, so the expected text is made from the stored
    // value, with 200 as the slider's maximum.
    EXPECT_EQ(distance->valueLabel()->text().toStdString(),
              formatFilterAmount(layer(0).filters->at(0).amount, 200));

    // The same title in both cards: the off one's glyphs are 60 % of the way from the panel.
    const QImage picture = grab(*view.window());
    // The picture shows the whole window, so the label's area has to be mapped from its own
    // coordinates to the window's.
    const auto titleArea = [&](FilterCard* card) {
        return QRect(card->titleLabel()->mapTo(view.window(), QPoint(0, 0)), card->titleLabel()->size());
    };
    // The panel's grey level, about 20 of 255, is the base from which a faded title is measured.
    const int navy = qGray(QColor::fromRgbF(0.055f, 0.071f, 0.157f).rgb());
    const int on = brightestIn(picture, titleArea(view.cards()[0]));
    const int dimmed = brightestIn(picture, titleArea(view.cards()[1]));
    // Without bright text the next check would prove little: if both titles were as dark as the
    // panel, it would still pass.
    EXPECT_GT(on, 200);
    // With an opacity of 0.6 and a full title at 240, the dimmed one should be near 20 + 0.6 × 220
    // = 152. The margin of 8 grey levels allows for small differences in drawing.
    EXPECT_NEAR(dimmed, navy + FilterCard::offOpacity * (on - navy), 8);
    testing::saveShot(picture.copy(0, 0, picture.width(), 700), "filters-stack");
}

}  // namespace
}  // namespace pelmora
