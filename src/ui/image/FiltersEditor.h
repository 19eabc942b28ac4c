#pragma once
// A layer's smart filters: the heading "Smart filters" with the "Add" menu, a hint while the
// list is empty, and one card per filter in the order they run. Cards are kept by filter id:
// a filter that moves keeps its card, and only a change of which filters there are (their ids
// and kinds) makes or removes cards, later when the user is holding a control; every other
// change is written into the cards in place, so a slider drag survives the project change it
// causes. A drag cut short by anything but a release ends the editor's gesture at once.

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "model/Layer.h"

class QLabel;
class QVBoxLayout;

namespace pelmora {

class AddFilterMenu;
class DeferredRebuild;
class FilterCard;
class ProjectEditor;
class SliderDragWatch;

class FiltersEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view hintText =
        "Filters stay editable: change them, turn them off or remove them at any time. They run "
        "after the layer's adjustments.";

    FiltersEditor(ProjectEditor& editor, const Layer& layer, QWidget* parent = nullptr);
    ~FiltersEditor() override;

    void setLayer(const Layer& layer);
    const Layer& layer() const { return layer_; }

    AddFilterMenu* addMenu() const { return add_; }
    QLabel* hint() const { return hint_; }
    // The cards shown, in the list's order.
    const std::vector<FilterCard*>& cards() const { return cards_; }
    // How many cards were ever made (a card kept across changes counts once).
    int cardsMade() const { return made_; }
    SliderDragWatch* dragWatch() const { return watch_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    using StructureKey = std::pair<Uuid, std::vector<std::pair<Uuid, SmartFilterKind>>>;
    static StructureKey structureOf(const Layer& layer);
    void reconcile();
    void showValues();

    QPointer<ProjectEditor> editor_;
    Layer layer_;
    SliderDragWatch* watch_;
    DeferredRebuild* gate_;
    AddFilterMenu* add_;
    QLabel* hint_;
    QVBoxLayout* cardStack_;
    std::vector<FilterCard*> cards_;
    std::optional<StructureKey> built_;
    int made_ = 0;
};

}  // namespace pelmora
