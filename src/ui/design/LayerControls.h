#pragma once
// The controls of the layers panel that act on layers through the editor: the blend-mode picker
// of the single selected layer, the row of layer buttons with the menu of new adjustment
// layers, and the context menu of a layer row. They keep no state: each reads the editor's
// selection and the layer values when it is drawn or built.

#include <string>
#include <string_view>
#include <vector>

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include "model/AdjustmentLayerContent.h"
#include "model/BlendMode.h"
#include "model/Layer.h"
#include "model/Uuid.h"
#include "ui/kit/ActionMenu.h"

namespace pelmora {

class IconButton;
class ProjectEditor;

// The blend modes in the picker's six sections.
const std::vector<std::vector<BlendMode>>& blendModeSections();
// The adjustment-layer kinds in the menu's four sections.
const std::vector<std::vector<AdjustmentKind>>& adjustmentKindSections();

class BlendPicker : public QComboBox {
    Q_OBJECT

public:
    static constexpr std::string_view passValue = "pass";

    BlendPicker(ProjectEditor& editor, const Layer& layer, QWidget* parent = nullptr);

    // The layer of the current render: items are made again only when it becomes or stops
    // being a group.
    void setLayer(const Layer& layer);
    // "pass" for a pass-through group, else the raw value of the layer's blend.
    static std::string shownValue(const Layer& layer);
    // The value of each item in order ("" for a divider).
    std::vector<std::string> itemValues() const;
    // A choice of the value for the layer as drawn: "pass" turns pass-through on; a mode
    // turns a pass-through group's flag off ("Group blend mode") and then sets every selected
    // layer's blend ("Blend mode"); anything else does nothing.
    static void choose(ProjectEditor& editor, const Layer& layer, std::string_view value);

private:
    void fill();

    QPointer<ProjectEditor> editor_;
    Layer layer_;
    bool group_ = false;
};

class NewAdjustmentMenu : public ActionMenu {
    Q_OBJECT

public:
    explicit NewAdjustmentMenu(ProjectEditor& editor, QWidget* parent = nullptr);
    QAction* findItem(AdjustmentKind kind) const;
};

class LayerButtons : public QWidget {
    Q_OBJECT

public:
    explicit LayerButtons(ProjectEditor& editor, QWidget* parent = nullptr);

    // Enabled states and help texts from the editor's selection now.
    void refresh();

    IconButton* groupButton() const { return group_; }
    IconButton* adjustmentButton() const { return adjustment_; }
    IconButton* clipButton() const { return clip_; }
    IconButton* mergeButton() const { return merge_; }
    IconButton* duplicateButton() const { return duplicate_; }
    IconButton* deleteButton() const { return delete_; }
    // The new adjustment layer menu, made for each opening; none while closed.
    NewAdjustmentMenu* adjustmentMenu() const { return menu_; }
    // Opens the new adjustment layer menu under its button.
    void openAdjustmentMenu();

private:
    QPointer<ProjectEditor> editor_;
    IconButton* group_;
    IconButton* adjustment_;
    IconButton* clip_;
    IconButton* merge_;
    IconButton* duplicate_;
    IconButton* delete_;
    QPointer<NewAdjustmentMenu> menu_;
};

// The context menu of a layer row, for the row's layer as it is when the menu is built.
class LayerTreeMenu : public ActionMenu {
    Q_OBJECT

public:
    LayerTreeMenu(ProjectEditor& editor, const Uuid& layerID, QWidget* parent = nullptr);

    // The item with the title, or none.
    QAction* findItem(const QString& title) const;
    // The titles of the items in order, "" for a divider.
    std::vector<QString> titles() const;
};

}  // namespace pelmora
