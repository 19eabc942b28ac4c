#pragma once
// The sheet that changes the current page's size: "Canvas Size" (the page grows or shrinks away
// from a chosen anchor, its layers and guides keep their place relative to it) or "Image Size"
// (the page and everything on it scaled, width and height kept proportional while typing, or
// set by the 50 % and 200 % presets). Nothing changes before OK, which asks the editor for one
// edit and closes the sheet; Cancel and Escape only close it. The fields are read as plain
// decimal numbers whatever the locale; OK is off while a field holds no number or one below 1
// or above 20000.

#include <optional>

#include <QWidget>

#include "editor/EditorTools.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace pelmora {

class ProjectEditor;

class DocumentSizeSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr double maxSide = 20000;

    DocumentSizeSheet(ProjectEditor& editor, DocumentSheet kind, QWidget* parent = nullptr);

    // A field's text as a number: none for anything but a finite plain decimal number.
    static std::optional<double> parseNumber(const QString& text);
    // round(x): the nearest whole number, halves away from zero.
    static double roundSide(double x) { return std::round(x); }

    DocumentSheet kind() const { return kind_; }
    QLineEdit* widthField() const { return width_; }
    QLineEdit* heightField() const { return height_; }
    QCheckBox* keepRatioBox() const { return keepRatio_; }
    QAbstractButton* okButton() const { return ok_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    // The preset of 50 or 200 percent (Image Size), the anchor button at row r, column c
    // (Canvas Size).
    QAbstractButton* presetButton(int percent) const;
    QAbstractButton* anchorButton(int row, int column) const;
    QLabel* currentSizeLine() const { return current_; }
    std::pair<double, double> anchor() const { return anchor_; }
    bool canApply() const;

    // OK: one edit of the editor, then the sheet closes.
    void apply();

signals:
    // The sheet is done (OK or Cancel).
    void finished(bool applied);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void widthEdited(const QString& text);
    void heightEdited(const QString& text);
    void setPreset(int percent);
    void setAnchor(double x, double y);
    void followFields();
    void close(bool applied);

    ProjectEditor& editor_;
    DocumentSheet kind_;
    double w0_ = 0;
    double h0_ = 0;
    std::pair<double, double> anchor_{0.5, 0.5};
    QLabel* current_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* keepRatio_ = nullptr;
    QAbstractButton* ok_;
    QAbstractButton* cancel_;
    std::vector<std::pair<int, QAbstractButton*>> presets_;
    std::vector<QAbstractButton*> anchors_;
};

}  // namespace pelmora
