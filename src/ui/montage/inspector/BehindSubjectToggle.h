#pragma once
// "Behind the subject": the switch that makes a clip pass behind who or what stands in front
// of the video. It reaches the clip's edit targets (the selection when the clip is one of
// several selected; else the clip, and with `allCaptions` every caption clip of its track).

#include <set>

#include <QWidget>

#include "model/Clip.h"

namespace pelmora {

class ProjectEditor;
class SwitchRow;

class BehindSubjectToggle : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* title = "Behind the subject";
    static constexpr const char* description =
        "Passes behind who or what stands in front of the video. Found on this computer, frame by "
        "frame.";

    BehindSubjectToggle(ProjectEditor& editor, const Clip& clip, bool allCaptions,
                        QWidget* parent = nullptr);
    void refresh(const Clip& clip);
    SwitchRow* row() const { return row_; }

private:
    void toggle(bool on);
    void placeBehind(const std::set<Uuid>& targets);

    ProjectEditor& editor_;
    Clip clip_;
    bool allCaptions_;
    SwitchRow* row_;
};

}  // namespace pelmora
