#pragma once
// The inspector of the selected 3D object: its name, "Cartoon", "Outline", "Outline colour",
// "Colour", the position and rotation rows (three scrub fields each), and duplicate and
// delete. Every row changes the object through a named editor operation.

#include <array>

#include <QWidget>

#include "model/Uuid.h"

class QLineEdit;
class QAbstractButton;

namespace pelmora {

class ProjectEditor;
class ColorWell;
class ScrubField;
class Switch;

class ObjectInspector3D : public QWidget {
    Q_OBJECT

public:
    ObjectInspector3D(ProjectEditor& editor, Uuid objectID, QWidget* parent = nullptr);

    const Uuid& objectID() const { return objectID_; }
    // Shows the object's values as the editor holds them now.
    void refresh();

    QLineEdit* nameField() const { return name_; }
    Switch* cartoonSwitch() const { return cartoon_; }
    Switch* outlineSwitch() const { return outline_; }
    ColorWell* outlineColorWell() const { return outlineColor_; }
    ColorWell* colorWell() const { return color_; }
    const std::array<ScrubField*, 3>& positionFields() const { return position_; }
    const std::array<ScrubField*, 3>& rotationFields() const { return rotation_; }
    QAbstractButton* duplicateButton() const { return duplicate_; }
    QAbstractButton* deleteButton() const { return delete_; }

private:
    void commitName();

    ProjectEditor& editor_;
    Uuid objectID_;
    QLineEdit* name_;
    Switch* cartoon_;
    Switch* outline_;
    ColorWell* outlineColor_;
    ColorWell* color_;
    std::array<ScrubField*, 3> position_{};
    std::array<ScrubField*, 3> rotation_{};
    QAbstractButton* duplicate_;
    QAbstractButton* delete_;
};

}  // namespace pelmora
