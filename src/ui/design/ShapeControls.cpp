/*
 * Builds the toolbar row for a single shape and turns clicks into named changes. The shape is read
 * during construction and not kept, so the starting colours and menu titles reflect it as it was
 * then. The colour wells report through editing_.live, while the swatches and menus go through
 * editing_.edit; the changes themselves come from ShapeChanges.
 */
#include "ui/design/ShapeControls.h"

#include <QHBoxLayout>
#include <QMenu>

#include "appmodel/AppModel.h"
#include "editor/ShapeChanges.h"
#include "ui/design/ToolbarButton.h"
#include "ui/kit/Controls.h"
#include "ui/kit/MenuText.h"
#include "ui/shell/SharedViews.h"

namespace pelmora {

namespace {

constexpr RGBA white{1, 1, 1, 1};

// Turns a 0 to 255 channel into the 0 to 1 range of RGBA, so 51 becomes 0.2.
constexpr double byte(double value) { return value / 255; }

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ShapeControls::Gradient>& ShapeControls::gradients() {
    static const std::vector<Gradient> list = {
        {"Galaxy gradient", 45, {byte(34), byte(211), byte(238), 1}, {byte(139), byte(92), byte(246), 1}},
        {"Sunset gradient", 90, {byte(249), byte(115), byte(22), 1}, {byte(236), byte(72), byte(153), 1}},
        {"Night gradient", 90, {byte(15), byte(23), byte(42), 1}, {byte(59), byte(130), byte(246), 1}},
    };
    return list;
}

// A shape without a fill gives a fully transparent colour.
RGBA ShapeControls::makeFillWellColor(const ShapeContent& shape) {
    return shape.fill ? shape.fill->getSolidColor() : RGBA{0, 0, 0, 0};
}

ShapeControls::ShapeControls(const ShapeContent& shape, LayerEditing editing, AppModel* app,
                             QWidget* parent)
    : QWidget(parent), editing_(std::move(editing)) {
    setObjectName("shapeControls");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Does nothing when no callback was supplied. The handlers below copy this lambda and live by
    // value, since both are locals that end with the constructor.
    const auto edit = [this](std::string_view name, LayerEditing::Change change) {
        if (editing_.edit) editing_.edit(name, change);
    };
    const auto live = [this](std::string_view name, LayerEditing::Change change) {
        if (editing_.live) editing_.live(name, change);
    };
    const bool line = isLine(shape.kind);

    // For a line fill_ stays null, so users of fillWell must check it.
    if (!line) {
        fill_ = new ColorWell(makeFillWellColor(shape), [live](RGBA c) {
            live("Color", ShapeChanges::setFillColor(c));
        }, true, this);
        fill_->setObjectName("fillColor");
        fill_->setToolTip("Fill color");
        row->addWidget(fill_);
        // Brand swatches need the application model; without one the rest of the row is still
        // built.
        if (app) {
            auto* brand = new BrandSwatches(*app, [edit](RGBA c) {
                edit("Color", ShapeChanges::setFillColor(c));
            }, this);
            brand->setObjectName("brandSwatches");
            row->addWidget(brand);
        }
    }

    // A shape with no stroke colour starts the well at white; this changes the well, not the
    // shape.
    border_ = new ColorWell(shape.strokeColor.value_or(white), [live](RGBA c) {
        live("Border", ShapeChanges::setBorderColor(c));
    }, true, this);
    border_->setObjectName("borderColor");
    border_->setToolTip("Border color");
    row->addWidget(border_);

    auto* borders = new ToolbarButton("line.3.horizontal", {}, this);
    borders->setObjectName("borderMenu");
    borders->setHelp("Border");
    QMenu* widths = borders->makeMenu();
    for (double w : borderWidths) {
        // The width 0 reads "No border" and 4 reads "4 px". The cast drops any fraction, so the
        // widths in borderWidths should stay whole for the titles to be true.
        const QString title = w == 0 ? QStringLiteral("No border")
                                     : QStringLiteral("%1 px").arg(static_cast<long long>(w));
        widths->addAction(title, this, [edit, w] {
            edit("Width", ShapeChanges::setBorderWidth(w));
        });
    }
    widths->addSeparator();
    // The title names the state a click leads to: a dashed shape offers "Solid". It is chosen
    // once, here, while the action itself toggles.
    widths->addAction(shape.dashed ? "Solid" : "Dashed", this, [edit] {
        edit("Border style", ShapeChanges::toggleDash());
    });
    row->addWidget(borders);

    if (!line) {
        auto* palette = new ToolbarButton("paintpalette", {}, this);
        palette->setObjectName("gradientsMenu");
        palette->setHelp("Gradients");
        QMenu* fills = palette->makeMenu();
        for (const Gradient& gradient : gradients()) {
            // The change is made once per gradient and captured by value, so the action does not
            // depend on the loop variable.
            const LayerEditing::Change change =
                ShapeChanges::setGradient(gradient.start, gradient.end, gradient.angle);
            fills->addAction(makeMenuText(QString(gradient.title)), this,
                             [edit, change] { edit("Gradient", change); });
        }
        fills->addAction("No fill", this, [edit] {
            edit("Fill", ShapeChanges::removeFill());
        });
        row->addWidget(palette);
    }
}

}  // namespace pelmora
