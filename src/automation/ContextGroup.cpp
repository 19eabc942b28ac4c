// The "context" group: what the editing agent is given when the user points. The talk film's
// text clip is selected, a mark is drawn with a real drag across the montage preview in a
// window of its own, and the agent's context is written as JSON and as its picture, then the
// preview is captured at a tall and a narrow size.

#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "agent/AgentContext.h"
#include "appmodel/AppModel.h"
#include "automation/DemoFilms.h"
#include "automation/OffscreenWindow.h"
#include "automation/SceneLookups.h"
#include "automation/SceneReports.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/UITest.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "platform/core/AtomicFile.h"
#include "ui/montage/PreviewArea.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace Shots {

namespace {

constexpr QRect kContextPreviewFrame{-20000, -40000, 560, 760};

// The context as indented JSON with sorted keys; none when it is not valid UTF-8 text.
std::optional<std::string> contextText(const ProjectEditor& editor) {
    try {
        return makeAgentContext(editor).dump(2);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runContextScene(std::shared_ptr<ShotSession> session, bool marking) {
    AppModel& app = session->app();
    Scheduler& clock = session->clock();
    app.closeEditor();
    app.openEditor(Seed::makeTalkProject(1080, 1920));
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    if (!editor) co_return;

    std::vector<Clip> clips;
    for (const Track& track : editor->getProject().timeline.tracks)
        for (const Clip& clip : track.clips) clips.push_back(clip);
    const std::optional<Clip> textClip = findTextClip(clips);
    if (!textClip) co_return;

    editor->setWorkspace(Workspace::montage);
    {
        auto settle = UITest::wait(clock, 1.0);
        co_await settle;
    }
    editor->getPlayer().seek(1.5);
    editor->setSelectedClips({textClip->id});

    auto window =
        std::make_unique<OffscreenWindow>(kContextPreviewFrame, new PreviewArea(*editor));
    window->show();
    if (window->layout()) window->layout()->activate();
    {
        auto settle = UITest::wait(clock, 1.0);
        co_await settle;
    }
    editor->setIsMarking(marking);
    {
        auto settle = UITest::wait(clock, 0.4);
        co_await settle;
    }
    {
        auto drawing = UITest::drag(clock, QPointer<QWidget>(window.get()), QPointF(150, 560),
                                    QPointF(410, 566), 14);
        co_await drawing;
    }
    {
        auto settle = UITest::wait(clock, 0.4);
        co_await settle;
    }
    session->print(formatMarkReport(editor->getAgentMarks()));
    window->hide();

    if (const std::optional<std::string> text = contextText(*editor)) {
        writeFileAtomically(session->folder() / "26-context.json", *text);
        session->print("PERF context: " + editor->describeSelection().value_or("nothing"));
    }

    {
        auto rendering = renderContextPicture(editor, std::nullopt, 1024);
        const std::optional<std::string> jpeg = co_await rendering;
        if (jpeg) {
            const std::filesystem::path file = session->folder() / "26a-context-for-the-agent.jpg";
            // A write that fails says so: a size line would claim a file that is not there.
            if (writeFileAtomically(file, *jpeg))
                session->print(formatKilobytesLine(file, jpeg->size()));
            else
                session->print("SHOT failed 26a-context-for-the-agent");
        }
    }

    {
        auto capture = captureView(session, new PreviewArea(*editor), "26b-context-preview",
                                   QSize(560, 760), 1.0);
        co_await capture;
    }
    {
        auto capture = captureView(session, new PreviewArea(*editor),
                                   "26c-context-preview-narrow", QSize(440, 420), 1.0);
        co_await capture;
    }
    editor->clearAgentMarks();
    window.reset();
}

Task<void> runContextGroup(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> /*demo*/) {
    auto scene = runContextScene(session, true);
    co_await scene;
}

}  // namespace Shots

}  // namespace pelmora
