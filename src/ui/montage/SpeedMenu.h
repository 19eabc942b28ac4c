#pragma once
// The timeline toolbar's speed menu for the one selected clip: nine constant speeds (the clip
// keeps its stretch of media and changes length), and for a video the named ramps (the clip
// keeps its length). The menu is built when it opens, from the clip selected then.

#include <string_view>
#include <vector>

#include <QMenu>
#include <QPointer>

#include "model/Clip.h"
#include "ui/kit/IconButton.h"

namespace pelmora {

class ProjectEditor;

class SpeedMenu : public IconButton {
    Q_OBJECT

public:
    static constexpr std::string_view symbolName = "gauge.with.dots.needle.67percent";
    static constexpr double speeds[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
    struct Ramp {
        std::string_view key;
        std::string_view title;
    };
    static const std::vector<Ramp>& ramps();
    static constexpr const char* rampSection = "Ramps · the clip keeps its length";

    explicit SpeedMenu(ProjectEditor& editor, QWidget* parent = nullptr);

    // Fills `menu` for the clip selected now (nothing without a single selected clip).
    static void fill(QMenu& menu, ProjectEditor& editor);
    // The centre of a ramp put on the clip: the playhead's place in it, or 0.55 off the clip.
    static double rampCentre(const Clip& clip, double playhead);
    // The menu while it is open.
    QMenu* openMenu() const { return menu_; }

private:
    void open();

    ProjectEditor& editor_;
    QPointer<QMenu> menu_;
};

}  // namespace pelmora
