/*
 * Drives the shape toolbar on a page with a single shape layer, working its colour wells and menus
 * as a user would. A test opens a shape, which also selects it and builds the toolbar, and only
 * then looks up controls by name. Edits are judged by the layer's whole shape content together
 * with the undo names, so a side effect on another field or an extra undo step fails too. The
 * remaining checks cover which controls a line gets and what the wells, menus and tooltips show.
 */
#include "ui/design/ShapeControls.h"

#include <gtest/gtest.h>

#include <QColorDialog>

#include "ui/design/ToolbarFixture.h"
#include "ui/kit/Controls.h"

namespace pelmora {
namespace {

using testing::makeShapeLayer;

// RGBA channels run from 0 to 1 while QColor here takes 0 to 255, so a well set to QColor(0, 0,
// 255) is expected back as RGBA{0, 0, 1, 1}.
constexpr RGBA shapeWhite{1, 1, 1, 1};
constexpr RGBA shapeRed{1, 0, 0, 1};

// The helpers are public because the case table's lambdas call them through a ShapeControlsTest
// reference. A TEST_F body is a derived class, and C++ bars it from protected members reached that
// way.
class ShapeControlsTest : public testing::ToolbarTest {
public:
    // The layer must exist before it is selected, and be selected before the toolbar is made for
    // it. Loops call this once per case to start over.
    void openShape(ShapeContent shape) {
        openWith({makeShapeLayer({{100, 100}, {300, 200}}, shape)});
        select({0});
        toolbar();
    }
    const ShapeContent& shape() { return *layer(0).content.get<LayerContent::Shape>(); }
    ShapeControls* controls() { return control<ShapeControls>("shapeControls"); }
    // Moves a colour well's panel to the colour and lets the live change close.
    void drag(ColorWell* well, QColor colour) {
        // The click comes first because it opens the panel that the next lines use.
        well->click();
        settle();
        well->panel()->setCurrentColor(colour);
        // Time has to pass before the panel closes so that the live change ends as one undo step;
        // the case table expects exactly one name.
        advance(0.8);
        well->panel()->close();
        settle();
    }
};

TEST_F(ShapeControlsTest, LinesShowOnlyTheBorderControls) {
    // The rectangle is the counterexample: it shows that the fill controls can be found under
    // these names, so their absence for lines means something.
    for (ShapeKind kind : {ShapeKind::line, ShapeKind::dashedLine, ShapeKind::arrowLine,
                           ShapeKind::doubleArrowLine, ShapeKind::rectangle}) {
        openShape(ShapeContent(kind));
        const bool line = kind != ShapeKind::rectangle;
        EXPECT_EQ(control<QWidget>("fillColor") == nullptr, line);
        EXPECT_EQ(control<QWidget>("gradientsMenu") == nullptr, line);
        EXPECT_NE(control<QWidget>("borderColor"), nullptr);
        EXPECT_NE(control<QWidget>("borderMenu"), nullptr);
    }
}

TEST_F(ShapeControlsTest, EdgeCasesOfFillsBordersWidthsDashesAndGradients) {
    struct Case {
        const char* what;
        ShapeContent before;
        // Takes the fixture as an argument, so the table's lambdas need no capture.
        std::function<void(ShapeControlsTest&)> act;
        ShapeContent after;
        const char* undo;
    };
    // Names no border colour or width, so its cases show what a control adds by itself: the well
    // gives its colour and 6, "8 px" white and 8, "Dashed" neither.
    const ShapeContent plain(ShapeKind::rectangle, Fill::color(shapeRed));
    const ShapeContent unfilled(ShapeKind::rectangle, std::nullopt);
    // Already has a colour and a width, so it shows what is kept: "No border" sets only the width
    // to 0, and "No fill" leaves red and 2 alone.
    const ShapeContent redBorder(ShapeKind::rectangle, Fill::color(shapeRed), shapeRed, 2);
    // A dashed border of width 0: "Solid" must clear the dash flag without giving the border a
    // width.
    const ShapeContent dashed(ShapeKind::rectangle, Fill::color(shapeRed), shapeWhite, 0, true);
    const Case cases[] = {
        {"an unfilled shape picks a plain colour", unfilled,
         [](ShapeControlsTest& t) { t.drag(t.controls()->fillWell(), QColor(0, 0, 255)); },
         ShapeContent(ShapeKind::rectangle, Fill::color(RGBA{0, 0, 1, 1})), "Color"},
        {"the border well gives a borderless shape a width of 6", plain,
         [](ShapeControlsTest& t) { t.drag(t.controls()->borderWell(), QColor(0, 255, 0)); },
         ShapeContent(ShapeKind::rectangle, Fill::color(shapeRed), RGBA{0, 1, 0, 1}, 6), "Border"},
        {"8 px gives a white border", plain,
         [](ShapeControlsTest& t) { t.pick("borderMenu", "8 px"); },
         ShapeContent(ShapeKind::rectangle, Fill::color(shapeRed), shapeWhite, 8), "Width"},
        {"no border keeps the colour", redBorder,
         [](ShapeControlsTest& t) { t.pick("borderMenu", "No border"); },
         ShapeContent(ShapeKind::rectangle, Fill::color(shapeRed), shapeRed, 0), "Width"},
        {"dashed whatever the width", plain,
         [](ShapeControlsTest& t) { t.pick("borderMenu", "Dashed"); },
         ShapeContent(ShapeKind::rectangle, Fill::color(shapeRed), std::nullopt, 0, true),
         "Border style"},
        {"solid again", dashed, [](ShapeControlsTest& t) { t.pick("borderMenu", "Solid"); },
         ShapeContent(ShapeKind::rectangle, Fill::color(shapeRed), shapeWhite, 0, false),
         "Border style"},
        {"no fill leaves a white 6-wide border", plain,
         [](ShapeControlsTest& t) { t.pick("gradientsMenu", "No fill"); },
         ShapeContent(ShapeKind::rectangle, std::nullopt, shapeWhite, 6), "Fill"},
        {"no fill keeps a 2-wide red border", redBorder,
         [](ShapeControlsTest& t) { t.pick("gradientsMenu", "No fill"); },
         ShapeContent(ShapeKind::rectangle, std::nullopt, shapeRed, 2), "Fill"},
        {"a gradient", plain,
         [](ShapeControlsTest& t) { t.pick("gradientsMenu", "Sunset gradient"); },
         ShapeContent(ShapeKind::rectangle,
                      Fill::linear({{RGBA{249 / 255.0, 115 / 255.0, 22 / 255.0, 1}, 0},
                                    {RGBA{236 / 255.0, 72 / 255.0, 153 / 255.0, 1}, 1}},
                                   90)),
         "Gradient"},
    };
    for (const Case& c : cases) {
        openShape(c.before);
        c.act(*this);
        EXPECT_EQ(shape(), c.after) << c.what;
        // Compares the full list, so an edit recorded as two steps fails even when the shape is
        // right.
        EXPECT_EQ(history(), (std::vector<std::string>{c.undo})) << c.what;
    }
}

TEST_F(ShapeControlsTest, WellsShowTheFillsColourAndTheMenusTheirTitles) {
    struct Case {
        std::optional<Fill> fill;
        RGBA shown;
    };
    // A plain fill shows its own colour, no fill shows full transparency, and a gradient shows its
    // first stop: green at 0 and red at 1 give green.
    const Case cases[] = {
        {Fill::color(shapeRed), shapeRed},
        {std::nullopt, RGBA{0, 0, 0, 0}},
        {Fill::linear({{RGBA{0, 1, 0, 1}, 0}, {shapeRed, 1}}, 45), RGBA{0, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShapeControls::makeFillWellColor(ShapeContent(ShapeKind::ellipse, c.fill)), c.shown);
    openShape(ShapeContent(ShapeKind::rectangle));
    std::vector<QString> widths;
    for (QAction* a : control<QToolButton>("borderMenu")->menu()->actions())
        widths.push_back(a->isSeparator() ? "—" : a->text());
    // An undashed shape is offered "Dashed" and no "Solid"; the case table picks "Solid" on a
    // dashed one.
    EXPECT_EQ(widths, (std::vector<QString>{"No border", "2 px", "4 px", "8 px", "16 px", "32 px", "—",
                                            "Dashed"}));
    EXPECT_EQ(control("borderMenu")->toolTip(), "Border");
    EXPECT_EQ(control("gradientsMenu")->toolTip(), "Gradients");
    EXPECT_EQ(controls()->fillWell()->toolTip(), "Fill color");
    EXPECT_EQ(controls()->borderWell()->toolTip(), "Border color");
    // The shape was made without a border colour, and its well still shows white, the colour a
    // width picked from the menu gives it.
    EXPECT_EQ(controls()->borderWell()->color(), shapeWhite);
}

}  // namespace
}  // namespace pelmora
