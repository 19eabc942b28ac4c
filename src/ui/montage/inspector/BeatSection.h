#pragma once
// The card at the bottom of the Audio tab that finds the beat of the inspected clip's sound
// on this computer: the tempo the last detection of this clip returned, "Detect beats" (or
// "Detect again" once the timeline has beat marks), and with marks the "Cut clips to the beat"
// menu and "Clear N beat marks". The marks are the editor's; the busy state and the tempo are
// kept under the clip's id in the editor's InspectorRuns.

#include <cstddef>
#include <string>

#include "model/Clip.h"
#include "ui/montage/inspector/InspectorCard.h"

class QAbstractButton;
class QLabel;
class QMenu;

namespace pelmora {

class BusyButton;
class ProjectEditor;

class BeatSection : public InspectorCard {
    Q_OBJECT

public:
    static constexpr const char* description =
        "Finds the beat of this sound on this computer and marks it on the timeline. Clips snap "
        "to the marks.";
    static constexpr const char* detectTitle = "Detect beats";
    static constexpr const char* detectAgainTitle = "Detect again";
    static constexpr const char* cutTitle = "Cut clips to the beat";

    BeatSection(ProjectEditor& editor, const Clip& clip, QWidget* parent = nullptr);

    // The clip as shown now (same id); the marks are read again from the editor.
    void refresh(const Clip& clip);

    // A tempo as the header shows it: rounded half away from zero, " BPM" ("128 BPM").
    static std::string formatTempo(double bpm);
    // "Clear 32 beat marks".
    static std::string formatClearTitle(std::size_t marks);

    QLabel* tempoLabel() const { return tempo_; }
    BusyButton* detectButton() const { return detect_; }
    QAbstractButton* cutButton() const { return cut_; }
    QMenu* cutMenu() const { return menu_; }
    QAbstractButton* clearButton() const { return clear_; }

private:
    void follow();

    ProjectEditor& editor_;
    Clip clip_;
    QLabel* tempo_;
    BusyButton* detect_;
    QAbstractButton* cut_;
    QMenu* menu_;
    QAbstractButton* clear_;
};

}  // namespace pelmora
