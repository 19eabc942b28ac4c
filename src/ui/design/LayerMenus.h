#pragma once
// The small menus of the context toolbar: transparency presets, flips, and the six alignments
// (as a menu of their own, and as the tail of the "Position" menu). Each is a toolbar button
// whose menu opens on a press; they act only through what they are given.

#include <functional>

#include <QMenu>

#include "editor/LayerEditing.h"
#include "ui/design/ToolbarButton.h"

namespace pelmora {

class ProjectEditor;

// The transparency presets, in menu order.
inline constexpr double opacityPresets[] = {1.0, 0.9, 0.75, 0.5, 0.25, 0.1};

class OpacityMenu : public ToolbarButton {
    Q_OBJECT

public:
    OpacityMenu(double value, std::function<void(double)> onChange, QWidget* parent = nullptr);
    // "Transparency · 50 %": the value × 100 truncated.
    static QString makeHelp(double value);
    // "75 %".
    static QString makePresetTitle(double preset);
};

class FlipMenu : public ToolbarButton {
    Q_OBJECT

public:
    FlipMenu(LayerEditing editing, QWidget* parent = nullptr);
};

// The six alignment buttons of the editor's selected layers, appended to a menu.
void addAlignButtons(QMenu& menu, ProjectEditor& editor);

class AlignMenu : public ToolbarButton {
    Q_OBJECT

public:
    AlignMenu(ProjectEditor& editor, QWidget* parent = nullptr);
};

}  // namespace pelmora
