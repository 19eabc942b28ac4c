// The "animate" group: each motion style applied to the demo video in turn, its contact sheet
// written and the style taken back, then the window with the animate sheet open.

#include <optional>
#include <string>

#include <QImage>

#include "automation/OptInOpening.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/MotionDirector.h"
#include "editor/ProjectEditor.h"
#include "model/JsonRecord.h"
#include "motion/MotionStyle.h"
#include "video/MotionContactSheet.h"

namespace pelmora::Shots {

Task<void> runAnimateGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> demo) {
    auto opening = openDemoVideo(session, demo);
    const std::shared_ptr<ProjectEditor> editor = co_await opening;
    if (!editor) co_return;
    for (const MotionStyle style : allCases<MotionStyle>()) {
        MotionDirector::applyStyle(*editor, style, false, std::nullopt);
        const Project project = editor->getProject();
        const std::vector<Clip> clips = MotionDirector::collectClips(*editor, 6, std::nullopt);
        if (const std::optional<QImage> sheet =
                MotionDirector::renderContactSheet(project, clips, 6, 200))
            writeShot(*session, *sheet, "60-animate-" + std::string(getRawValue(style)));
        editor->undo();
    }
    editor->setShowsAnimate(true);
    {
        auto shot = snapWindow(session, "61-animate-sheet", 1.5);
        co_await shot;
    }
    if (editor->isAlive()) editor->setShowsAnimate(false);
}

}  // namespace pelmora::Shots
