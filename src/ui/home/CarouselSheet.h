#pragma once
// The carousel sheet (1010 × 690): what the carousel is about or the user's own slides, who
// writes, how many slides in which voice, the format, the look with its four tiles, pictures
// for the photo look and the signature; beside the form the live preview of the selected
// slide, the slide editor (or the "How it goes" guide before a script exists) and the strip of
// slides; the footer's progress, error or summary and its buttons. State and work are the
// model's (CarouselSheetModel).

#include <memory>
#include <vector>

#include <QWidget>

#include "state/Requests.h"

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace pelmora {

class AppModel;
class CarouselSheetModel;
class CarouselSlideEditor;
class LookTile;
class SegmentedControl;
class SectionTitle;
class SlidePictureBox;
class SlideThumb;
class Spinner;
class Stepper;

class CarouselSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 1010;
    static constexpr int sheetHeight = 690;
    static constexpr int formWidth = 328;
    static constexpr int previewRowHeight = 404;
    static constexpr int stripHeight = 118;
    static constexpr int footerHeight = 34;

    CarouselSheet(AppModel& app, const CarouselRequest& request, QWidget* parent = nullptr);
    ~CarouselSheet() override;

    CarouselSheetModel& model() const { return *model_; }

    QAbstractButton* closeButton() const { return close_; }
    SectionTitle* subjectTitle() const { return subjectTitle_; }
    QPlainTextEdit* subjectField() const { return subject_; }
    QWidget* subjectBox() const { return subjectBox_; }
    QLabel* subjectPlaceholder() const { return placeholder_; }
    SegmentedControl* engineControl() const { return engine_; }
    QLabel* writerNoteLabel() const { return note_; }
    QWidget* countRow() const { return countRow_; }
    Stepper* countStepper() const { return stepper_; }
    QComboBox* voicePicker() const { return voice_; }
    SegmentedControl* shapeControl() const { return shape_; }
    const std::vector<LookTile*>& lookTiles() const { return lookTiles_; }
    QLabel* lookNote() const { return lookNote_; }
    QWidget* picturesRow() const { return picturesRow_; }
    QAbstractButton* picturesButton() const { return pictures_; }
    QAbstractButton* clearPicturesButton() const { return clearPictures_; }
    QLineEdit* handleField() const { return handle_; }
    SlidePictureBox* previewBox() const { return preview_; }
    QWidget* guide() const { return guide_; }
    QLabel* guideFirstStep() const { return guideStep1_; }
    CarouselSlideEditor* slideEditor() const { return editor_; }
    QScrollArea* strip() const { return strip_; }
    const std::vector<SlideThumb*>& thumbs() const { return thumbs_; }
    Spinner* spinner() const { return spinner_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* summaryLabel() const { return summary_; }
    QAbstractButton* againButton() const { return again_; }
    QAbstractButton* makeButton() const { return make_; }
    QAbstractButton* writeButton() const { return write_; }
    QAbstractButton* stopWritingButton() const { return stopWriting_; }

    // Runs the picture panel: image files, several at once.
    void pickPictures();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeForm();
    QWidget* makePreviewColumn();
    QWidget* makeFooter();
    QWidget* makeGuide();
    void refresh();
    void refreshPreviews();
    void refreshStrip();
    void scrollToSelected();
    void close();
    void runDefaultAction();

    std::shared_ptr<CarouselSheetModel> model_;

    QAbstractButton* close_ = nullptr;
    SectionTitle* subjectTitle_ = nullptr;
    QPlainTextEdit* subject_ = nullptr;
    QWidget* subjectBox_ = nullptr;
    QLabel* placeholder_ = nullptr;
    SegmentedControl* engine_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* countRow_ = nullptr;
    Stepper* stepper_ = nullptr;
    QComboBox* voice_ = nullptr;
    SegmentedControl* shape_ = nullptr;
    std::vector<LookTile*> lookTiles_;
    QLabel* lookNote_ = nullptr;
    QWidget* picturesRow_ = nullptr;
    QAbstractButton* pictures_ = nullptr;
    QAbstractButton* clearPictures_ = nullptr;
    QLabel* noPicturesNote_ = nullptr;
    QLineEdit* handle_ = nullptr;
    SlidePictureBox* preview_ = nullptr;
    QWidget* previewHolder_ = nullptr;
    QWidget* guide_ = nullptr;
    QLabel* guideStep1_ = nullptr;
    CarouselSlideEditor* editor_ = nullptr;
    QHBoxLayout* previewRow_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* stripRow_ = nullptr;
    std::vector<SlideThumb*> thumbs_;
    std::vector<std::string> thumbIds_;
    Spinner* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* summary_ = nullptr;
    QAbstractButton* again_ = nullptr;
    QAbstractButton* stopWriting_ = nullptr;
    QAbstractButton* make_ = nullptr;
    QAbstractButton* write_ = nullptr;
};

}  // namespace pelmora
