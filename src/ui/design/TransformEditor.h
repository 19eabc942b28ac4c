#pragma once
// "Position and size": a layer's frame and rotation as whole numbers the user types over, each
// commit one named change through the given LayerEditing. With an editor (the Pro panel) it also
// offers free transform: the distort and perspective modes of the canvas and the reset of the
// corner pins; without one (the clip inspector), and for groups and adjustment layers, it does
// not.

#include <optional>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "editor/LayerEditing.h"
#include "editor/TransformChanges.h"
#include "model/Layer.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace pelmora {

class ProjectEditor;

class TransformEditor : public QWidget {
    Q_OBJECT

public:
    using Field = TransformField;

    TransformEditor(Layer layer, LayerEditing editing, ProjectEditor* editor,
                    QWidget* parent = nullptr);
    ~TransformEditor() override;

    // The layer of the current render; a field being typed in keeps its text.
    void setLayer(const Layer& layer);
    const Layer& layer() const { return layer_; }

    // The number as a field shows it: rounded (halves away from zero), in the user's locale
    // with its grouping, without fraction digits.
    static QString formatNumber(double value);
    // The number typed, in the user's locale (its grouping allowed) or else with a point; none
    // when it is not a finite one ("inf" and "nan" read in every locale, and are refused).
    static std::optional<double> parseNumber(const QString& text);

    QLineEdit* field(Field field) const;
    // The free transform row and its hint; null without an editor.
    QWidget* freeTransform() const { return freeTransform_; }
    QAbstractButton* modeButton(bool perspective) const;
    QAbstractButton* resetButton() const { return reset_; }
    QLabel* hint() const { return hint_; }

private:
    void commit(Field field);
    void showLayer();
    void showMode();

    Layer layer_;
    LayerEditing editing_;
    QPointer<ProjectEditor> editor_;
    QLineEdit* fields_[5] = {};
    QWidget* freeTransform_ = nullptr;
    QAbstractButton* distort_ = nullptr;
    QAbstractButton* perspective_ = nullptr;
    QAbstractButton* reset_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace pelmora
