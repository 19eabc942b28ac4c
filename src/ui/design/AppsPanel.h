#pragma once
// The design workspace's "Apps" side panel: a QR code of a text added to the page as a
// picture, one giant emoji added as text, six colours taken from the selected picture into the
// project's palette (saved to the brand kit on request, applied with a click), and the way to
// the Video Factory. The two texts are the panel's own view state; every change to the project
// is a named editor operation.

#include <string>

#include <QPointer>
#include <QWidget>

#include "model/RGBA.h"

class QAbstractButton;
class QLineEdit;

namespace pelmora {

class ProjectEditor;
class AppModel;
class SwatchRow;

class AppsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::string_view initialQRText = "https://pelmora.app";
    static constexpr std::string_view initialEmoji = "\xF0\x9F\x94\xA5";  // 🔥
    // Colours taken from a picture.
    static constexpr int paletteCount = 6;

    AppsPanel(AppModel& app, ProjectEditor& editor, QWidget* parent = nullptr);
    // The panel for the editor of an application model; none for an editor without one.
    static QWidget* make(ProjectEditor& editor, QWidget* parent);

    // The panel's actions, as its controls run them.
    void addQRCode();
    void addEmoji();
    void extractColors();
    void saveColorsToBrand();
    void applyColor(RGBA color);
    void openFactory();

    QLineEdit* qrField() const { return qrField_; }
    QLineEdit* emojiField() const { return emojiField_; }
    QAbstractButton* saveButton() const { return saveButton_; }
    SwatchRow* swatches() const { return swatches_; }
    // QR jobs started and not yet ended.
    int pendingQRCodes() const { return *pendingQR_; }

private:
    void followPalette();

    AppModel& app_;
    ProjectEditor& editor_;
    QLineEdit* qrField_;
    QLineEdit* emojiField_;
    QAbstractButton* saveButton_;
    SwatchRow* swatches_;
    std::shared_ptr<int> pendingQR_ = std::make_shared<int>(0);
};

}  // namespace pelmora
