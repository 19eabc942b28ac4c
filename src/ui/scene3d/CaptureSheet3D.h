#pragma once
// The 3D workspace's capture sheet: a video of the library in which a real object turns, the
// span where it turns, then the object rebuilt in 3D (frames cut out, photogrammetry), the
// model put in the library and added, spinning, to the current scene. Progress shows as it
// goes; Cancel ends the capture under way (its work is removed) or, when none runs, closes
// the sheet.

#include <optional>
#include <string_view>
#include <vector>

#include <QDialog>

#include "model/Asset.h"
#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;

namespace pelmora {

class ProjectEditor;

class CaptureSheet3D : public QDialog {
    Q_OBJECT

public:
    static constexpr int captureFrames = 48;
    // The name of the model a capture brings in, and of its object.
    static constexpr std::string_view capturedModelName = "Captured";

    explicit CaptureSheet3D(ProjectEditor& editor, QWidget* parent = nullptr);
    ~CaptureSheet3D() override;

    QComboBox* videoChoice() const { return videos_; }
    QDoubleSpinBox* fromField() const { return from_; }
    QDoubleSpinBox* toField() const { return to_; }
    QAbstractButton* captureButton() const { return capture_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* statusLine() const { return status_; }
    bool isCapturing() const { return running_ != nullptr; }

    // Starts the capture of the chosen video and span; a wrong span or no photogrammetry is
    // said on the status line.
    void startCapture();
    // Ends the capture under way, or closes the sheet when none runs.
    void cancelOrClose();

protected:
    void reject() override;

private:
    struct Run;
    static Task<void> runCapture(std::shared_ptr<Run> run);
    void showProgress(double fraction);
    void finish(const std::optional<std::string>& failure);
    void followChoice();

    ProjectEditor& editor_;
    std::vector<Asset> videoAssets_;
    QComboBox* videos_ = nullptr;
    QDoubleSpinBox* from_ = nullptr;
    QDoubleSpinBox* to_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QAbstractButton* capture_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    std::shared_ptr<Run> running_;
};

}  // namespace pelmora
