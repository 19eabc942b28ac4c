#pragma once
// The editor of one factory series, in four numbered cards: the hooks (the pool of clips, one
// video each, and how much of each is used), the ending, the music, and the publication on
// YouTube. It edits a working copy and hands the whole copy to `save` after every change; the
// copy is taken when the form is built and never replaced while the same series is shown.
// Clips come from files the user picks (folders too, for the hooks), imported off the main
// thread, or from the videos already in the media library.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "factory/FactoryBatch.h"
#include "model/CanvasFormat.h"
#include "model/Asset.h"
#include "platform/calendar/LocalCalendar.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;

namespace pelmora {

class AppModel;
class SliderRow;
class Stepper;

// Frames a view as the factory's cards: a rounded panel at 78 % with a hairline inside its edge.
class FactoryCard : public QWidget {
    Q_OBJECT

public:
    explicit FactoryCard(double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

class FactoryForm : public QWidget {
    Q_OBJECT

public:
    using Save = std::function<void(const FactoryBatch&)>;
    static constexpr int maxThumbnails = 30;
    static constexpr int libraryBatch = 100;

    // What a content type of the open panel takes.
    enum class PickKind { movie, image, audio };

    FactoryForm(AppModel& app, FactoryBatch batch, Save save, LocalCalendar calendar,
                QWidget* parent = nullptr);

    const FactoryBatch& batch() const { return batch_; }

    // "%.1f s".
    static std::string formatSeconds(double seconds);
    // "1 clip → 1 video".
    static std::string makeCountLine(std::size_t hooks);
    // "4 videos a day".
    static std::string makePerDayLine(int perDay);
    // The times field's text split at commas, each piece trimmed of spaces and tabs, empty
    // pieces dropped.
    static std::vector<std::string> parseTimes(const std::string& text);
    // The four formats of the "Format" picker.
    static const std::vector<CanvasFormat>& formats();
    // The files a choice stands for: each folder's direct entries of the wanted kinds (sorted
    // by name, byte by byte), and each file itself.
    static std::vector<std::filesystem::path> expandChoice(
        const std::vector<std::filesystem::path>& chosen, const std::vector<PickKind>& kinds);
    // Copies into `into` what the form edits (the recipe and the publishing settings), leaving
    // the list of videos and the rest of the stored series as they are.
    static void copyEdits(const FactoryBatch& edited, FactoryBatch& into);

    // --- The user's actions ---
    void addClips();
    void addLibraryVideos();
    void clearHooks();
    void chooseEnding();
    void chooseSound();
    // Opens the panel for the kinds; the imported assets go to `action`.
    void pickFiles(std::vector<PickKind> kinds, bool several,
                   std::function<void(FactoryForm&, std::vector<Asset>)> action);
    // Imports the chosen files off the main thread, then hands the assets to `action` while
    // the form still shows the same series.
    void importChosen(std::vector<std::filesystem::path> chosen, std::vector<PickKind> kinds,
                      std::function<void(FactoryForm&, std::vector<Asset>)> action);

    // --- Controls ---
    QAbstractButton* addClipsButton() const { return addClips_; }
    QAbstractButton* libraryButton() const { return library_; }
    QAbstractButton* clearButton() const { return clear_; }
    QLabel* countLabel() const { return count_; }
    QWidget* thumbnailStrip() const { return thumbs_; }
    int thumbnailCount() const;
    SliderRow* hookLengthRow() const { return hookLength_; }
    SliderRow* startRow() const { return hookStart_; }
    QLineEdit* hookTextField() const { return hookText_; }
    QCheckBox* muteBox() const { return mute_; }
    QAbstractButton* endingButton() const { return ending_; }
    QLabel* endingName() const { return endingName_; }
    SliderRow* endingLengthRow() const { return outroLength_; }
    QLineEdit* endingTextField() const { return outroText_; }
    QComboBox* transitionPicker() const { return transition_; }
    QAbstractButton* soundButton() const { return sound_; }
    QLabel* soundName() const { return soundName_; }
    SliderRow* volumeRow() const { return volume_; }
    QComboBox* formatPicker() const { return format_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QLineEdit* tagsField() const { return tags_; }
    Stepper* perDayStepper() const { return perDay_; }
    QLineEdit* timesField() const { return times_; }
    QDateEdit* startField() const { return start_; }
    QCheckBox* aiBox() const { return ai_; }
    QLabel* lastVideoLabel() const { return lastVideo_; }

private:
    // Applies a change to the working copy and saves it when it differs.
    void edit(const std::function<void(FactoryBatch&)>& change);
    // Shows what follows from the copy (counts, thumbnails, names, the last video).
    void refresh();
    QWidget* makeSection(int number, const QString& title, const QString& subtitle,
                         QWidget*& body);

    AppModel& app_;
    FactoryBatch batch_;
    Save save_;
    LocalCalendar calendar_;
    QAbstractButton* addClips_ = nullptr;
    QAbstractButton* library_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* thumbs_ = nullptr;
    std::vector<Uuid> shownThumbs_;
    SliderRow* hookLength_ = nullptr;
    SliderRow* hookStart_ = nullptr;
    QLineEdit* hookText_ = nullptr;
    QCheckBox* mute_ = nullptr;
    QAbstractButton* ending_ = nullptr;
    QLabel* endingName_ = nullptr;
    SliderRow* outroLength_ = nullptr;
    QLineEdit* outroText_ = nullptr;
    QComboBox* transition_ = nullptr;
    QAbstractButton* sound_ = nullptr;
    QLabel* soundName_ = nullptr;
    SliderRow* volume_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* tags_ = nullptr;
    Stepper* perDay_ = nullptr;
    QLineEdit* times_ = nullptr;
    QDateEdit* start_ = nullptr;
    QCheckBox* ai_ = nullptr;
    QLabel* lastVideo_ = nullptr;
};

}  // namespace pelmora
