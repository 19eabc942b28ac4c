#pragma once
// The row of tools at the top of the timeline, left to right: undo and redo; split, trims,
// delete and duplicate; freeze frame, speed, detach audio, keyframe and marker; edit in design
// and the one-click AI edits; the voice-over recorder; snapping and zoom. Every control calls
// one editor operation and is disabled by the rules of the selection; the toolbar changes
// nothing in the project itself.
//
// It is also where the timeline's sheets are asked for: the rush cut (for a clip), animate,
// cut to music and study. The sheets themselves come from their own folders through
// TimelineSheets; until one is built its button answers from the list of views not built yet.

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "model/Uuid.h"

class QAbstractButton;
class QSlider;

namespace pelmora {

class ProjectEditor;
class IconButton;
class SpeedMenu;

// The clip the rush cut sheet works on.
struct RushState {
    Uuid clipID;
    bool operator==(const RushState&) const = default;
};

// The sheets the toolbar presents, each made for the editor; installed once at start-up by
// whoever provides them. Closing a sheet clears the request it answered.
struct TimelineSheets {
    using Maker = std::function<QWidget*(ProjectEditor& editor, QWidget* parent)>;
    std::function<QWidget*(ProjectEditor& editor, const RushState& rush, QWidget* parent)> rush;
    Maker animate;
    Maker musicEdit;
    std::function<QWidget*(ProjectEditor& editor, const Uuid& assetID, QWidget* parent)> study;
    static TimelineSheets& installed();
};

class TimelineToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr double minZoom = 8;
    static constexpr double maxZoom = 400;
    static constexpr double zoomStep = 1.4;
    static constexpr const char* roughCutHint = "Select a video clip with speech";

    enum class Sheet { rush, animate, musicEdit, study };

    explicit TimelineToolbar(ProjectEditor& editor, QWidget* parent = nullptr);
    ~TimelineToolbar() override;

    // The control numbered as in the toolbar's table (1 undo … 28 fit); none for separators
    // and spacers.
    QWidget* control(int number) const;
    QSlider* zoomSlider() const { return zoom_; }
    SpeedMenu* speedMenu() const;
    const std::optional<RushState>& rush() const { return rush_; }
    // The sheet shown now for a request, if any.
    QDialog* sheet(Sheet sheet) const;

    // The keyframe button's symbol for the editor's state now.
    static std::string_view keyframeSymbol(const ProjectEditor& editor);
    static double zoomedIn(double pps);
    static double zoomedOut(double pps);
    // Button 17: the rush sheet for the selected video clip, or the main track's first video
    // when nothing is selected; else the hint.
    void chooseRoughCut();

    // Every one of the AI and design buttons shows its title; false when the toolbar is too
    // narrow for them all and the last ones show their symbols only (the title then leads
    // the help).
    bool showsTitles() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitTitles();
    void takeRushRequest();
    void followSheets();
    void present(Sheet kind, bool wanted);
    // Sets back what asked for the sheet.
    void clearRequest(Sheet kind);
    // Closes every sheet this toolbar presented, without asking the editor for anything.
    void closeSheets();

    ProjectEditor& editor_;
    std::map<int, QWidget*> controls_;
    // The buttons with a title, which give way to their symbols when room runs out.
    std::vector<QAbstractButton*> titled_;
    QSlider* zoom_ = nullptr;
    std::optional<RushState> rush_;
    std::map<Sheet, QPointer<QObject>> sheets_;
};

}  // namespace pelmora
