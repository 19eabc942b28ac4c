#pragma once
// The 3D workspace's left column: the sixteen shapes, a 3D text entry, the library's pictures
// (each a PictureTile3D) and its 3D models; each adds one object to the current scene. Under the
// models, "Capture from Video…" opens the capture sheet.

#include <vector>

#include <QWidget>

#include "model/Object3D.h"

class QLineEdit;
class QAbstractButton;

namespace pelmora {

class ProjectEditor;
class PictureTile3D;

class AddPanel3D : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view textFont = "Avenir Next Heavy";
    static constexpr float textDepth = 0.35f;

    explicit AddPanel3D(ProjectEditor& editor, QWidget* parent = nullptr);

    // The shape buttons in the order of Primitive3D.
    const std::vector<QAbstractButton*>& shapeButtons() const { return shapes_; }
    QLineEdit* textField() const { return text_; }
    QAbstractButton* addTextButton() const { return addText_; }
    const std::vector<PictureTile3D*>& pictureTiles() const { return pictures_; }
    const std::vector<QAbstractButton*>& modelButtons() const { return models_; }
    QAbstractButton* captureButton() const { return capture_; }
    // The capture sheet, opened over the window.
    void openCaptureSheet();

    void addShape(Primitive3D primitive);
    // The typed text as 3D text; blank text adds nothing.
    void addText();

private:
    void followLibrary();

    ProjectEditor& editor_;
    std::vector<QAbstractButton*> shapes_;
    QLineEdit* text_ = nullptr;
    QAbstractButton* addText_ = nullptr;
    QWidget* libraryBox_ = nullptr;
    std::vector<PictureTile3D*> pictures_;
    std::vector<QAbstractButton*> models_;
    QAbstractButton* capture_ = nullptr;
};

}  // namespace pelmora
