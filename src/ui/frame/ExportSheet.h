#pragma once
// The export sheet over the editor: in the montage the video choices (MP4, GIF or sound alone,
// resolution and codec), the review before export and the length; in the design and 3D
// workspaces the page choices (PNG, JPG or Photoshop, the scale, a transparent background,
// every page). Under them the progress, the error line, the way to the written file and the
// export button. The export itself and its state belong to the editor's ExportRun.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "study/VideoCheck.h"
#include "ui/frame/ExportRun.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace pelmora {

class ProjectEditor;

// A row of labelled choices, one lit.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QString label;
        QString value;
    };
    SegmentedPicker(const QString& title, std::vector<Option> options, QString value,
                    std::function<void(const QString&)> onChange, QWidget* parent = nullptr);
    QString value() const { return value_; }
    void setValue(const QString& value);
    // The segment showing the label; none when there is no such segment.
    QAbstractButton* segment(const QString& label) const;
    std::vector<QString> labels() const;

private:
    std::vector<Option> options_;
    std::vector<QAbstractButton*> buttons_;
    QString value_;
    std::function<void(const QString&)> onChange_;
};

// "Before you export": the review of the montage, listed by weight with a way to each finding.
class ExportChecks : public QWidget {
    Q_OBJECT

public:
    static constexpr int collapsedCount = 4;
    static constexpr int scrollHeight = 300;

    // Reviews a copy of the project (sound checks included) and answers the findings, fix
    // first, each group by time, later, on the main thread.
    using Reviewer = std::function<void(const Project&,
                                        std::function<void(std::vector<VideoCheck>)> done)>;
    // The montage review; until one is installed, the sheet has no checks section.
    static void setReviewer(Reviewer reviewer);
    static bool hasReviewer();

    ExportChecks(ProjectEditor& editor, std::function<void(const VideoCheck&)> show,
                 std::optional<std::vector<VideoCheck>> given, QWidget* parent = nullptr);

    // The list presented: the given one, else the last review's; none while a review runs.
    const std::optional<std::vector<VideoCheck>>& list() const;
    bool showsAll() const { return showsAll_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* lookingLabel() const { return looking_; }
    QLabel* nothingLabel() const { return nothing_; }
    QAbstractButton* toggleButton() const { return toggle_; }
    QWidget* spinner() const { return spinner_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The "Show" buttons of the rows shown, in order.
    std::vector<QAbstractButton*> showButtons() const;
    // Runs the review again (a new revision of the project).
    void review();

private:
    void rebuild();

    QPointer<ProjectEditor> editor_;
    std::function<void(const VideoCheck&)> show_;
    std::optional<std::vector<VideoCheck>> given_;
    std::optional<std::vector<VideoCheck>> found_;
    bool showsAll_ = false;
    std::uint64_t round_ = 0;
    QLabel* summary_;
    QWidget* spinner_;
    QLabel* looking_;
    QLabel* nothing_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QScrollArea* scroll_;
    QAbstractButton* toggle_;
};

class ExportSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 480;
    static constexpr const char* gifNote = "Loops forever · 12 fps · up to 20 s · 540 px";
    static constexpr const char* soundNote = "The mixed soundtrack as AAC (.m4a)";

    ExportSheet(ProjectEditor& editor, ExportRun& run, QWidget* parent = nullptr);
    ~ExportSheet() override;

    bool isMontage() const;
    QLabel* titleLabel() const { return title_; }
    QAbstractButton* closeButton() const { return close_; }
    SegmentedPicker* formatPicker() const { return format_; }
    SegmentedPicker* scalePicker() const { return scale_; }
    QCheckBox* transparentToggle() const { return transparent_; }
    QCheckBox* allPagesToggle() const { return allPages_; }
    QLabel* sizeLabel() const { return size_; }
    SegmentedPicker* movieFormatPicker() const { return movieFormat_; }
    QLabel* noteLabel() const { return note_; }
    SegmentedPicker* resolutionPicker() const { return resolution_; }
    SegmentedPicker* codecPicker() const { return codec_; }
    QLabel* lengthLabel() const { return length_; }
    ExportChecks* checks() const { return checks_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QLabel* errorLabel() const { return error_; }
    // The path shown when no file manager answers.
    QLabel* whereLabel() const { return where_; }
    QAbstractButton* showInFileManagerButton() const { return reveal_; }
    QAbstractButton* exportButton() const { return export_; }
    // "Cancel", shown while a montage export runs: stops it (ExportRun::cancel).
    QAbstractButton* cancelButton() const { return cancel_; }

    // "Rendering… 42%" below 1, "Done" from 1 on.
    static QString makeProgressLabel(double progress);
    // The export button's action: asks where, then writes (pages) or starts (montage).
    void exportNow();
    // "Show" of a finding: the playhead to its time, its clips selected, the sheet closed.
    void showCheck(const VideoCheck& check);
    void showInFileManager();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();
    void followRun();

    QPointer<ProjectEditor> editor_;
    ExportRun& run_;
    QString format_value_ = "png";
    QString movieFormatValue_ = "mp4";
    bool allPagesValue_ = false;
    bool transparentValue_ = false;
    double scaleValue_ = 1;
    ExportSettings video_;

    QLabel* title_;
    QAbstractButton* close_;
    QWidget* designOptions_ = nullptr;
    SegmentedPicker* format_ = nullptr;
    SegmentedPicker* scale_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* allPages_ = nullptr;
    QLabel* size_ = nullptr;
    QWidget* videoOptions_ = nullptr;
    SegmentedPicker* movieFormat_ = nullptr;
    QLabel* note_ = nullptr;
    SegmentedPicker* resolution_ = nullptr;
    SegmentedPicker* codec_ = nullptr;
    QLabel* length_ = nullptr;
    ExportChecks* checks_ = nullptr;
    QWidget* progress_;
    QProgressBar* progressBar_;
    QLabel* progressLabel_;
    QLabel* error_;
    QLabel* where_;
    QAbstractButton* reveal_;
    QAbstractButton* cancel_;
    QAbstractButton* export_;
};

}  // namespace pelmora
