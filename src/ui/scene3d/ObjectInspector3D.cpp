/*
 * Builds a column of controls for one object, found by its id, and wires them to editor
 * operations. The constructor fills the controls from the object as it stands; a change goes from
 * a control's callback to an operation that takes the editor and the id, so no copy of the object
 * is kept. The way back is refresh(), which looks the object up again and writes its values into
 * the same controls; the owner has to call it after the editor changes.
 */
#include "ui/scene3d/ObjectInspector3D.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "ui/kit/Controls.h"
#include "ui/kit/RoundedField.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"
#include "ui/scene3d/ScrubField.h"

namespace pelmora {

namespace {

// Searches just the current scene, so an object in another scene gives nullopt, as does having no
// scene. The result is a copy that outlives the local scene, and changing it changes nothing in
// the editor.
std::optional<Object3D> findInspectedObject(const ProjectEditor& editor, const Uuid& id) {
    const std::optional<Scene3D> scene = editor.getCurrentScene();
    if (!scene) return std::nullopt;
    for (const Object3D& object : scene->objects)
        if (object.id == id) return object;
    return std::nullopt;
}

// Moves an existing well into the new row, which then owns it through Qt's parent link. The label
// text doubles as the well's accessible name.
QWidget* makeColourRow(const QString& label, ColorWell* well, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, row);
    title->setFont(Theme::body());
    layout->addWidget(title);
    layout->addStretch(1);
    well->setParent(row);
    well->setAccessibleName(label);
    layout->addWidget(well);
    return row;
}

float componentOf(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

ObjectInspector3D::ObjectInspector3D(ProjectEditor& editor, Uuid objectID, QWidget* parent)
    : QWidget(parent), editor_(editor), objectID_(objectID) {
    // With the object gone the controls are still built, from a default Object3D, so the pointers
    // that refresh() and the accessors use are set in either case.
    const Object3D object = findInspectedObject(editor_, objectID_).value_or(Object3D{});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(new SectionTitle(QStringLiteral("Object"), std::nullopt, this));
    name_ = makeRoundedField(QStringLiteral("Name"), this);
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setText(QString::fromStdString(object.name));
    // editingFinished comes on Return or loss of focus, so the object isn't renamed at each
    // keystroke.
    connect(name_, &QLineEdit::editingFinished, this, [this] { commitName(); });
    column->addWidget(name_);

    cartoon_ = new Switch(QStringLiteral("Cartoon"), object.material.toon,
                          [this](bool on) { setObject3DCartoon(editor_, objectID_, on); },
                          Switch::Size::small, this);
    column->addWidget(cartoon_);
    outline_ = new Switch(QStringLiteral("Outline"), object.outline,
                          [this](bool on) { setObject3DOutline(editor_, objectID_, on); },
                          Switch::Size::small, this);
    column->addWidget(outline_);
    outlineColor_ = new ColorWell(
        object.outlineColor, [this](RGBA c) { setObject3DOutlineColor(editor_, objectID_, c); },
        true, this);
    column->addWidget(makeColourRow(QStringLiteral("Outline colour"), outlineColor_, this));
    color_ = new ColorWell(object.material.color,
                           [this](RGBA c) { setObject3DColor(editor_, objectID_, c); }, true, this);
    column->addWidget(makeColourRow(QStringLiteral("Colour"), color_, this));

    const std::array<const char*, 3> axes{"X", "Y", "Z"};
    column->addWidget(new SectionTitle(QStringLiteral("Position"), std::nullopt, this));
    auto* positionRow = new QHBoxLayout();
    for (int axis = 0; axis < 3; ++axis) {
        // Step 0.01 with two decimals: dragging the label 50 points to the right adds 0.50. The
        // axis is captured by value because the callback runs after the loop variable is gone.
        position_[axis] = new ScrubField(
            QString::fromLatin1(axes[axis]), componentOf(object.position, axis), 0.01, 2,
            [this, axis](double v) {
                setObject3DPositionComponent(editor_, objectID_, axis, float(v));
            },
            this);
        positionRow->addWidget(position_[axis]);
    }
    column->addLayout(positionRow);
    column->addWidget(new SectionTitle(QStringLiteral("Rotation"), std::nullopt, this));
    auto* rotationRow = new QHBoxLayout();
    for (int axis = 0; axis < 3; ++axis) {
        // Step 1 with no decimals: a drag of 30 points to the right takes 45 to 75.
        rotation_[axis] = new ScrubField(
            QString::fromLatin1(axes[axis]), componentOf(object.rotation, axis), 1, 0,
            [this, axis](double v) {
                setObject3DRotationComponent(editor_, objectID_, axis, float(v));
            },
            this);
        rotationRow->addWidget(rotation_[axis]);
    }
    column->addLayout(rotationRow);

    auto* buttons = new QHBoxLayout();
    auto* duplicate = new QuietButton(QStringLiteral("Duplicate"), this);
    duplicate->setSymbol("plus.square.on.square");
    connect(duplicate, &QAbstractButton::clicked, this,
            [this] { duplicateObject3D(editor_, objectID_); });
    duplicate_ = duplicate;
    auto* remove = new QuietButton(QStringLiteral("Delete"), this);
    remove->setSymbol("trash");
    remove->setTint(Theme::red());
    connect(remove, &QAbstractButton::clicked, this, [this] { deleteObject3D(editor_, objectID_); });
    delete_ = remove;
    buttons->addWidget(duplicate);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}

void ObjectInspector3D::commitName() {
    renameObject3D(editor_, objectID_, name_->text().toStdString());
}

void ObjectInspector3D::refresh() {
    const std::optional<Object3D> object = findInspectedObject(editor_, objectID_);
    // The object may have been deleted, or the current scene switched, while this widget still
    // exists; the controls then keep their last values.
    if (!object) return;
    // Text being typed is left alone, else a refresh caused by another edit would overwrite it
    // before commitName() reads it.
    if (!name_->hasFocus()) name_->setText(QString::fromStdString(object->name));
    cartoon_->setOn(object->material.toon);
    outline_->setOn(object->outline);
    outlineColor_->setColor(object->outlineColor);
    color_->setColor(object->material.color);
    for (int axis = 0; axis < 3; ++axis) {
        // ScrubField::setValue doesn't call the change callback, so the editor's value written
        // here doesn't come back as a new edit.
        position_[axis]->setValue(componentOf(object->position, axis));
        rotation_[axis]->setValue(componentOf(object->rotation, axis));
    }
}

}  // namespace pelmora
