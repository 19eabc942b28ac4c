#pragma once
// The study sheet of a reference video from the media library: the header, the statistics
// chips, the strip of shots with their thumbnails, the rhythm bar, the selected shot's detail
// with "Cut out its elements", the texts on screen, the row of actions with its note, and the
// agent log. It shows a StudySheetModel and hands every press to it; the timeline's toolbar
// presents it while the editor's study request is set.

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "model/Uuid.h"
#include "study/VideoStudy.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace pelmora {

class PrimaryButton;
class ProjectEditor;
class QuietButton;
class RhythmBar;
class Spinner;
class StudySheetModel;

// One shot of the strip: its thumbnail box (edged in sky when selected, amber for a flash),
// its length and its camera move.
class StudyShotTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int boxWidth = 64;
    static constexpr int portraitHeight = 114;
    static constexpr int landscapeHeight = 36;

    StudyShotTile(const VideoStudy::Shot& shot, bool portrait, QWidget* parent = nullptr);

    std::int64_t index() const { return shot_.index; }
    void setThumbnail(const QImage& picture);
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The thumbnail box in the tile's coordinates.
    QRectF thumbnailBox() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoStudy::Shot shot_;
    bool portrait_;
    bool selected_ = false;
    QImage thumbnail_;
};

class StudySheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 900;
    static constexpr int margin = 22;
    static constexpr const char* musicHelp = "Puts its soundtrack under your video";
    static constexpr const char* rhythmHelp =
        "Gives your main track's shots the same lengths as its shots, in order";
    static constexpr const char* decalHelp =
        "Cuts out every shot's elements into your library and rebuilds the whole video as an "
        "editable project: swap any element for your own picture. Replaces this project's "
        "timeline (Ctrl+Z undoes it).";
    static constexpr const char* promptHelp =
        "A ready prompt to paste into Claude Code, Claude Desktop or Codex once they're "
        "connected to Pelmora (Connect AI): they do the rebuild on your own plan.";
    static constexpr const char* agentHelp =
        "Claude studies it, cuts out its elements and edits your project the same way. Or ask "
        "Claude Code / Codex through Connect AI.";

    StudySheet(ProjectEditor& editor, const Uuid& assetID, QWidget* parent = nullptr);
    ~StudySheet() override;

    // Makes "Study this video…" of the media panel open this sheet.
    static void install();

    StudySheetModel& model() const { return *model_; }
    // Closes the sheet (its dialog when it has one).
    void dismiss();

    // --- What shows ---
    QString titleText() const;
    QString subtitleText() const;
    QWidget* loadingRow() const { return loading_; }
    QLabel* errorLabel() const { return error_; }
    QWidget* content() const { return content_; }
    QStringList chipTexts() const;
    const std::vector<StudyShotTile*>& tiles() const { return tiles_; }
    QScrollArea* strip() const { return strip_; }
    RhythmBar* rhythmBar() const { return rhythm_; }
    QWidget* detailCard() const { return detail_; }
    QStringList detailLines() const;
    QuietButton* cutOutButton() const { return cutOut_; }
    QWidget* textsSection() const { return texts_; }
    // Each row of the texts on screen: start, text and entrance joined by " | ".
    QStringList textRows() const;
    QuietButton* musicButton() const { return music_; }
    QuietButton* rhythmButton() const { return copyRhythm_; }
    QuietButton* decalButton() const { return decal_; }
    QuietButton* promptButton() const { return prompt_; }
    PrimaryButton* agentButton() const { return agent_; }
    QLabel* noteLabel() const { return note_; }
    QWidget* agentLogBox() const { return logBox_; }
    QStringList agentLines() const;
    QAbstractButton* closeButton() const { return close_; }

private:
    void refresh();
    void buildStudy(const VideoStudy& study);
    void refreshDetail();
    void refreshActions();
    void refreshLog();

    std::shared_ptr<StudySheetModel> model_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QWidget* loading_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* content_ = nullptr;
    QHBoxLayout* chips_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QHBoxLayout* tileRow_ = nullptr;
    std::vector<StudyShotTile*> tiles_;
    RhythmBar* rhythm_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* detailLine1_ = nullptr;
    QLabel* detailLine2_ = nullptr;
    QWidget* dots_ = nullptr;
    QuietButton* cutOut_ = nullptr;
    QWidget* texts_ = nullptr;
    QVBoxLayout* textList_ = nullptr;
    QuietButton* music_ = nullptr;
    QuietButton* copyRhythm_ = nullptr;
    QuietButton* decal_ = nullptr;
    QLabel* note_ = nullptr;
    QuietButton* prompt_ = nullptr;
    PrimaryButton* agent_ = nullptr;
    QWidget* logBox_ = nullptr;
    QVBoxLayout* logLines_ = nullptr;
    bool built_ = false;
};

}  // namespace pelmora
