/*
 * Turns clicks in the layers panel into editor commands, through a blend picker, a row of buttons
 * and two menus. Each holds a guarded pointer and checks that the editor is alive before running a
 * command. Most commands act on the editor's selection, so the row menu first makes sure that its
 * row belongs to it. The picker and the buttons don't follow the editor by themselves: setLayer()
 * and refresh() must be called to bring them up to date.
 */
#include "ui/design/LayerControls.h"

#include <algorithm>
#include <functional>

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorLayerPanel.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/MenuText.h"
#include "ui/kit/Theme.h"

namespace pelmora {
namespace {

// A menu item's small picture of a symbol.
QIcon makeSymbolIcon(std::string_view symbol) {
    // 32 pixels at a ratio of 2 make a 16 × 16 picture, and the painter works in those units: the
    // 14 × 14 symbol at (1, 1) leaves a margin of 1 all round.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawSymbol(p, symbol, QRectF(1, 1, 14, 14), Theme::textPrimary());
    return QIcon(pixmap);
}

// "Select, then": the row's layer becomes the selection unless it is selected already (a
// multiple selection then acts as a whole). False when the page no longer has the layer.
bool selectRowLayer(ProjectEditor& editor, const Uuid& layerID) {
    if (!editor.getCurrentDesign().findLayerIndex(layerID)) return false;
    // With A and B selected, a command on A's row acts on both; on C's row it acts on C alone.
    if (!editor.getSelection().contains(layerID)) editor.setSelection({layerID});
    return true;
}

}  // namespace

// Built once and shared, so the reference stays valid. A mode left out of this list can't be
// picked, and a layer that has it would leave the picker without a current item.
const std::vector<std::vector<BlendMode>>& blendModeSections() {
    using B = BlendMode;
    static const std::vector<std::vector<BlendMode>> sections = {
        {B::normal},
        {B::darken, B::multiply, B::colorBurn, B::linearBurn},
        {B::lighten, B::screen, B::colorDodge, B::linearDodge},
        {B::overlay, B::softLight, B::hardLight},
        {B::difference, B::exclusion, B::subtract, B::divide},
        {B::hue, B::saturation, B::color, B::luminosity},
    };
    return sections;
}

// The sole source of the menu's items and their order; a kind missing here can't be added from the
// menu.
const std::vector<std::vector<AdjustmentKind>>& adjustmentKindSections() {
    using K = AdjustmentKind;
    static const std::vector<std::vector<AdjustmentKind>> sections = {
        {K::brightnessContrast, K::levels, K::curves, K::exposure},
        {K::vibrance, K::hueSaturation, K::colorBalance, K::blackWhite, K::photoFilter, K::channelMixer},
        {K::invert, K::posterize, K::threshold, K::gradientMap, K::selectiveColor},
        {K::cameraRaw},
    };
    return sections;
}

// --- BlendPicker ---------------------------------------------------------------------------

BlendPicker::BlendPicker(ProjectEditor& editor, const Layer& layer, QWidget* parent)
    : QComboBox(parent), editor_(&editor), layer_(layer), group_(layer.isGroupLayer()) {
    setObjectName("blendPicker");
    setAccessibleName("Blend mode");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    fill();
    // activated fires for a choice by the user and not for setCurrentIndex(), so showing a new
    // value never runs a command.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const std::string value = itemData(index).toString().toStdString();
        // The picker shows the layer's value until the project says otherwise.
        const Layer drawn = layer_;
        // Puts the old value back on show. If the choice takes effect, the new value arrives with
        // a later setLayer().
        setLayer(layer_);
        // Works on the copy, because a change in the editor may lead to setLayer() and replace
        // layer_ while choose() is still reading.
        if (editor_ && editor_->isAlive()) choose(*editor_, drawn, value);
    });
}

// A pass-through group hides its stored blend: one set to multiply still shows as "pass" until the
// flag goes off.
std::string BlendPicker::shownValue(const Layer& layer) {
    if (const GroupContent* group = layer.content.get<LayerContent::Group>(); group && group->passThrough)
        return std::string(passValue);
    return std::string(getRawValue(layer.blend));
}

// Makes all items anew: 20 modes and 5 dividers, 25 in all, or 27 for a group with "Pass Through"
// and its divider. Dividers count as items, so an index is not a position in the list of modes.
void BlendPicker::fill() {
    // Clearing and adding items moves the current index, which must not be signalled as a change.
    const QSignalBlocker quiet(this);
    clear();
    if (group_) {
        addItem("Pass Through", QString::fromUtf8(passValue.data(), static_cast<int>(passValue.size())));
        insertSeparator(count());
    }
    bool first = true;
    for (const std::vector<BlendMode>& section : blendModeSections()) {
        if (!first) insertSeparator(count());
        first = false;
        for (BlendMode mode : section) {
            const std::string_view raw = getRawValue(mode);
            // The raw value travels as item data, so choose() can parse it back whatever the
            // visible title is.
            addItem(makeMenuText(getTitle(mode)),
                    QString::fromUtf8(raw.data(), static_cast<int>(raw.size())));
        }
    }
    // Finds the item by its data; a value that no item has gives -1, which leaves nothing
    // selected.
    setCurrentIndex(findData(QString::fromStdString(shownValue(layer_))));
}

void BlendPicker::setLayer(const Layer& layer) {
    const bool group = layer.isGroupLayer();
    layer_ = layer;
    if (group != group_) {
        // Updated before fill(), which reads it to decide on "Pass Through". fill() also selects
        // the current value, hence the early return.
        group_ = group;
        fill();
        return;
    }
    const QSignalBlocker quiet(this);
    setCurrentIndex(findData(QString::fromStdString(shownValue(layer_))));
}

std::vector<std::string> BlendPicker::itemValues() const {
    std::vector<std::string> values;
    for (int i = 0; i < count(); ++i) values.push_back(itemData(i).toString().toStdString());
    return values;
}

void BlendPicker::choose(ProjectEditor& editor, const Layer& layer, std::string_view value) {
    const GroupContent* group = layer.content.get<LayerContent::Group>();
    // Tested before parsing because it stands for the group's flag and is not a blend mode. For a
    // layer that isn't a group it is ignored.
    if (value == passValue) {
        if (group) editor.setGroupPassThrough(layer.id, true);
        return;
    }
    const std::optional<BlendMode> mode = parseRawValue<BlendMode>(value);
    // Ends here for a divider's empty value or any other text that names no mode.
    if (!mode) return;
    // Without this the group would go on showing "pass" whatever blend is set next.
    if (group && group->passThrough) editor.setGroupPassThrough(layer.id, false);
    // Acts on the editor's selection, not on the layer passed in, which serves only for the flag.
    setSelectedLayersBlend(editor, *mode);
}

// --- NewAdjustmentMenu ---------------------------------------------------------------------

NewAdjustmentMenu::NewAdjustmentMenu(ProjectEditor& editor, QWidget* parent) : ActionMenu(parent) {
    setObjectName("newAdjustmentMenu");
    const QPointer<ProjectEditor> target(&editor);
    bool first = true;
    for (const std::vector<AdjustmentKind>& section : adjustmentKindSections()) {
        if (!first) addSeparator();
        first = false;
        for (AdjustmentKind kind : section) {
            QAction* action = addAction(makeSymbolIcon(getSymbolName(kind)), makeMenuText(getTitle(kind)));
            // Lets findItem() go by kind, independent of the title.
            action->setData(static_cast<int>(kind));
            connect(action, &QAction::triggered, this, [target, kind] {
                if (target && target->isAlive()) target->addAdjustmentLayer(kind);
            });
        }
    }
}

// Dividers are skipped because their missing data reads as 0, which could be mistaken for the kind
// with that number.
QAction* NewAdjustmentMenu::findItem(AdjustmentKind kind) const {
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toInt() == static_cast<int>(kind)) return action;
    return nullptr;
}

// --- LayerButtons --------------------------------------------------------------------------

LayerButtons::LayerButtons(ProjectEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(&editor) {
    setObjectName("layerButtons");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Each button acts on the editor as it is when pressed, if it is still open.
    const auto act = [this](std::function<void(ProjectEditor&)> run) {
        // Capturing this is sound because the buttons are children of the widget and go with it.
        return [this, run = std::move(run)] {
            if (editor_ && editor_->isAlive()) run(*editor_);
        };
    };
    group_ = new IconButton("folder.badge.plus", "New group", act([](ProjectEditor& e) {
        // Decided when pressed, by the same test that refresh() uses for the help text.
        if (e.getSelection().empty()) {
            e.newGroup();
        } else {
            e.groupLayers();
        }
    }), this);
    adjustment_ = new IconButton("circle.lefthalf.filled", "New adjustment layer",
                                 [this] { openAdjustmentMenu(); }, this);
    clip_ = new IconButton("arrow.turn.left.down", "Clip to the layer below (Ctrl+Alt+G)",
                           act([](ProjectEditor& e) { e.toggleClippingMask(); }), this);
    merge_ = new IconButton("square.stack.3d.down.forward", "Merge (Ctrl+E)",
                            act([](ProjectEditor& e) { e.mergeSelectedLayers(); }), this);
    duplicate_ = new IconButton("plus.square.on.square", "Duplicate (Ctrl+D)",
                                act([](ProjectEditor& e) { e.duplicateSelectedLayers(); }), this);
    delete_ = new IconButton("trash", "Delete", act([](ProjectEditor& e) { e.deleteSelectedLayers(); }), this);
    group_->setObjectName("groupButton");
    adjustment_->setObjectName("adjustmentButton");
    clip_->setObjectName("clipButton");
    merge_->setObjectName("mergeButton");
    duplicate_->setObjectName("duplicateButton");
    delete_->setObjectName("deleteButton");
    row->addWidget(group_);
    row->addWidget(adjustment_);
    row->addWidget(clip_);
    row->addWidget(merge_);
    row->addStretch(1);
    row->addWidget(duplicate_);
    row->addWidget(delete_);
    // Comes last, as it touches buttons that must all exist by now.
    refresh();
}

// Reads the selection once and connects to nothing, so it has to be called again after each change
// of the selection or of the selected layer's clipping.
void LayerButtons::refresh() {
    if (!editor_) return;
    const bool any = !editor_->getSelection().empty();
    const std::optional<Layer> single = editor_->getSelectedLayer();
    const auto help = [](IconButton* button, const QString& text) {
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    help(group_, any ? "Group layers (Ctrl+G)" : "New group");
    // Offers the release only when the editor returns a single selected layer and that layer is
    // clipped; otherwise the text is the one for clipping.
    help(clip_, single && single->isClipped() ? "Release clipping mask (Ctrl+Alt+G)"
                                              : "Clip to the layer below (Ctrl+Alt+G)");
    // The group and adjustment buttons are left out because they also work with nothing selected.
    for (IconButton* button : {clip_, merge_, duplicate_, delete_}) button->setEnabled(any);
}

void LayerButtons::openAdjustmentMenu() {
    // menu_ is set while a menu exists, so a second press doesn't open another over it.
    if (!editor_ || !editor_->isAlive() || menu_) return;
    menu_ = new NewAdjustmentMenu(*editor_, this);
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion waits for the event loop, so an item chosen as the menu hides can still deliver its
    // command. menu_ then turns null by itself and the next press makes a new menu.
    connect(menu_, &QMenu::aboutToHide, menu_, &QObject::deleteLater);
    menu_->popup(adjustment_->mapToGlobal(QPoint(0, adjustment_->height())));
}

// --- LayerTreeMenu -------------------------------------------------------------------------

LayerTreeMenu::LayerTreeMenu(ProjectEditor& editor, const Uuid& layerID, QWidget* parent)
    : ActionMenu(parent) {
    setObjectName("layerTreeMenu");
    const QPointer<ProjectEditor> target(&editor);
    const Uuid id = layerID;
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(layerID);
    // Points into the local copy above and is valid only within this constructor; items must
    // capture plain values from it, never the pointer.
    const GroupContent* group = layer ? layer->content.get<LayerContent::Group>() : nullptr;
    // Each item runs on the editor as it is when chosen, if it is still open.
    const auto item = [this, target](const QString& title, std::function<void(ProjectEditor&)> act) {
        return addAction(title, this, [target, act = std::move(act)] {
            if (target && target->isAlive()) act(*target);
        });
    };
    // Builds an action from an editor method. When the row's layer is gone the method isn't
    // called, so it can't hit whatever else is selected.
    const auto selectThen = [id](void (ProjectEditor::*operation)()) {
        return [id, operation](ProjectEditor& e) {
            if (selectRowLayer(e, id)) (e.*operation)();
        };
    };

    item("Duplicate", selectThen(&ProjectEditor::duplicateSelectedLayers));
    markDestructive(item("Delete", selectThen(&ProjectEditor::deleteSelectedLayers)));
    addSeparator();
    item("Group Layers", selectThen(&ProjectEditor::groupLayers));
    if (group) {
        item("Ungroup Layers", selectThen(&ProjectEditor::ungroupLayers));
        // Copied for the item, which sets the opposite of what the menu showed: a checked item
        // turns the flag off even if it changed in the meantime.
        const bool passThrough = group->passThrough;
        QAction* pass = item("Pass Through", [id, passThrough](ProjectEditor& e) {
            e.setGroupPassThrough(id, !passThrough);
        });
        pass->setCheckable(true);
        pass->setChecked(passThrough);
    }
    item(layer && layer->isClipped() ? "Release Clipping Mask" : "Create Clipping Mask",
         selectThen(&ProjectEditor::toggleClippingMask));
    addSeparator();
    item("Merge Layers", selectThen(&ProjectEditor::mergeSelectedLayers));
    // Leaves out groups, adjustments, images and a layer that wasn't found; a text layer, for one,
    // gets the item.
    if (layer && !group && !layer->isAdjustmentLayer() && !layer->isImageLayer())
        item("Rasterize", selectThen(&ProjectEditor::rasterizeSelectedLayers));
    item("Merge Visible", [](ProjectEditor& e) { e.mergeVisibleLayers(); });
    addSeparator();
    // Locks or unlocks the row's layer alone and leaves the selection as it is, unlike the items
    // built with selectThen.
    item(layer && layer->isLocked ? "Unlock" : "Lock", [id](ProjectEditor& e) { toggleLayerLock(e, id); });
}

QAction* LayerTreeMenu::findItem(const QString& title) const {
    for (QAction* action : actions())
        if (action->text() == title) return action;
    return nullptr;
}

// An unlocked, unclipped text layer gives 11 entries: Duplicate, Delete, a divider, Group Layers,
// Create Clipping Mask, a divider, Merge Layers, Rasterize, Merge Visible, a divider, Lock.
std::vector<QString> LayerTreeMenu::titles() const {
    std::vector<QString> out;
    for (QAction* action : actions()) out.push_back(action->isSeparator() ? QString() : action->text());
    return out;
}

}  // namespace pelmora
