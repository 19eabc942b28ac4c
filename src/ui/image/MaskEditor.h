#pragma once
// The Pro panel's Masks tab for the one selected layer: without a mask, "Reveal all", "Hide
// all", "From the selection" (only for a pixel selection on this layer), the subject button
// (image layers) and a hint; with one, the "Mask on" and "Invert" switches, the "Feather"
// slider (0 to 80, "12 px"), "Paint the mask" (the mask brush), "Apply" (image layers: the
// mask baked into the picture) and "Delete mask". Every change is a named editor operation
// (editor/LayerMasks); the view keeps no copy of the document beyond the layer it is shown.
// It is made again only when the rows it needs change; otherwise values are set in place, so a
// feather drag survives the project change it causes.

#include <optional>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "model/Layer.h"

class QVBoxLayout;
class QLabel;

namespace pelmora {

class ProjectEditor;
enum class EditorField;
class QuietButton;
class SliderRow;
class Spinner;
class Switch;

class MaskEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view subjectHelp = "The subject is found on this computer";
    static constexpr std::string_view plainHint =
        "A mask hides without erasing: paint to hide, Alt to reveal.";
    static constexpr std::string_view maskHint = "Paint black to hide, white (Alt) to reveal.";
    static constexpr std::string_view applyHelp = "Bake the mask into the pixels, then remove it";

    // The hint under a layer without a mask.
    static std::string hintFor(const Layer& layer);
    // The feather's value text: the whole number cut toward zero and " px".
    static std::string featherText(double value);

    MaskEditor(ProjectEditor& editor, const Layer& layer, QWidget* parent = nullptr);

    void setLayer(const Layer& layer);
    const Layer& layer() const { return layer_; }
    bool isBusy() const { return busy_; }

    // The controls shown now (none when not shown).
    QuietButton* button(std::string_view title) const;
    Switch* maskSwitch() const { return enabled_; }
    Switch* invertSwitch() const { return inverted_; }
    SliderRow* featherRow() const { return feather_; }
    Spinner* spinner() const { return spinner_; }
    QLabel* hintLabel() const { return hint_; }

private:
    struct Shape {
        bool hasMask = false;
        bool image = false;
        bool fromSelection = false;
        std::string hint;
        bool operator==(const Shape&) const = default;
    };
    Shape shapeFor(const Layer& layer) const;
    void follow(EditorField field);
    void rebuild();
    void showValues();
    QuietButton* addButton(const QString& title, QWidget* parent);
    void setBusy(bool busy);

    QPointer<ProjectEditor> editor_;
    Layer layer_;
    Shape shape_;
    bool busy_ = false;
    QVBoxLayout* stack_;
    QWidget* rows_ = nullptr;
    Switch* enabled_ = nullptr;
    Switch* inverted_ = nullptr;
    SliderRow* feather_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace pelmora
