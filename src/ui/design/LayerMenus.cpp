/*
 * Builds toolbar buttons whose menus pass a choice on. Each constructor fills its menu once, and
 * the actions carry copies of what they need, since they fire long after the constructor has
 * returned. Opacity and flip go out through the caller's callbacks, which may be empty; alignment
 * calls the editor directly, through a guarded pointer tested at the moment of the click.
 */
#include "ui/design/LayerMenus.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "editor/CommonLayerChanges.h"
#include "editor/ProjectEditor.h"
#include "ui/kit/MenuText.h"

namespace pelmora {

namespace {

// A whole percentage of a fraction, truncated toward zero; 0 for what is not a number.
long long truncatedPercent(double value) {
    const double percent = value * 100;
    // Testing the product also catches a finite value that overflows when multiplied.
    if (!std::isfinite(percent)) return 0;
    // The clamp keeps the cast within the range of long long, outside which it would be undefined.
    // Truncation shows 0.999 as 99, not 100.
    return static_cast<long long>(std::trunc(std::clamp(percent, -1e15, 1e15)));
}

}  // namespace

OpacityMenu::OpacityMenu(double value, std::function<void(double)> onChange, QWidget* parent)
    : ToolbarButton("circle.lefthalf.filled", {}, parent) {
    setObjectName("opacityMenu");
    setHelp(makeHelp(value));
    QMenu* menu = makeMenu();
    for (double preset : opacityPresets) {
        menu->addAction(makePresetTitle(preset), this, [onChange, preset] {
            if (onChange) onChange(preset);
        });
    }
}

QString OpacityMenu::makeHelp(double value) {
    return QStringLiteral("Transparency · %1 %").arg(truncatedPercent(value));
}

QString OpacityMenu::makePresetTitle(double preset) {
    return QStringLiteral("%1 %").arg(truncatedPercent(preset));
}

FlipMenu::FlipMenu(LayerEditing editing, QWidget* parent)
    : ToolbarButton("arrow.left.and.right.righttriangle.left.righttriangle.right", {}, parent) {
    setObjectName("flipMenu");
    setHelp("Flip");
    QMenu* menu = makeMenu();
    menu->addAction("Flip horizontal", this, [editing] {
        if (editing.edit) editing.edit("Flip", CommonLayerChanges::toggleFlipX());
    });
    menu->addAction("Flip vertical", this, [editing] {
        if (editing.edit) editing.edit("Flip", CommonLayerChanges::toggleFlipY());
    });
}

void addAlignButtons(QMenu& menu, ProjectEditor& editor) {
    const QPointer<ProjectEditor> target(&editor);
    for (AlignMode mode : {AlignMode::left, AlignMode::centerHorizontally, AlignMode::right,
                           AlignMode::top, AlignMode::centerVertically, AlignMode::bottom}) {
        // With the menu as context object, the connection ends when the menu does.
        menu.addAction(makeMenuText(getTitle(mode)), &menu, [target, mode] {
            if (target && target->isAlive()) target->alignSelectedLayers(mode);
        });
    }
}

AlignMenu::AlignMenu(ProjectEditor& editor, QWidget* parent)
    : ToolbarButton("align.horizontal.center", "Align", parent) {
    setObjectName("alignMenu");
    addAlignButtons(*makeMenu(), editor);
}

}  // namespace pelmora
