// The opt-in "perf" group: how busy and how large the application is on the home screen, with
// its sky forced to animate, in both editors and while the montage plays, and whether the
// closed video editor and its player are let go. Only "PERF" lines; no shot.

#include <cstdlib>
#include <memory>

#include <QPointer>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/PerfSampling.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "ui/shell/NightSky.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace Shots {

namespace {

std::string releaseLine(int afterSeconds, const std::weak_ptr<ProjectEditor>& editor,
                        const QPointer<MontagePlayer>& player) {
    return fmt::format("PERF closed editor freed after {} s: {}, its player freed: {}",
                       afterSeconds, editor.expired(), player.isNull());
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runPerfGroup(std::shared_ptr<ShotSession> session,
                        std::shared_ptr<const Seed::Result> demo) {
    AppModel& app = session->app();
    Scheduler& clock = session->clock();
    app.closeEditor();
    app.setSection(HomeSection::home);
    {
        auto settle = UITest::wait(clock, 8);
        co_await settle;
    }
    {
        auto sample = samplePerf(session, "home, idle", 6);
        co_await sample;
    }

    NightSkyView::setAlwaysAnimate(true);
    {
        auto sample = samplePerf(session, "home, sky scintillating", 6);
        co_await sample;
    }

    app.openEditor(demo->designProject);
    {
        auto settle = UITest::wait(clock, 2);
        co_await settle;
    }
    {
        auto sample = samplePerf(session, "design editor, idle", 6);
        co_await sample;
    }

    app.closeEditor();
    app.openEditor(demo->videoProject);
    {
        auto settle = UITest::wait(clock, 2);
        co_await settle;
    }
    {
        auto sample = samplePerf(session, "video editor, idle", 6);
        co_await sample;
    }

    if (ProjectEditor* editor = app.getEditor()) editor->getPlayer().seek(0);
    if (ProjectEditor* editor = app.getEditor()) editor->getPlayer().togglePlayback();
    {
        auto sample = samplePerf(session, "video editor, playing", 6);
        co_await sample;
    }

    // Watched without keeping: a strong reference here would be the leak it looks for.
    std::weak_ptr<ProjectEditor> editorWatch;
    QPointer<MontagePlayer> playerWatch;
    if (ProjectEditor* editor = app.getEditor()) {
        editor->getPlayer().pause();
        editorWatch = app.shareEditor();
        playerWatch = &editor->getPlayer();
    }
    app.closeEditor();
    {
        auto settle = UITest::wait(clock, 2);
        co_await settle;
    }
    session->print(releaseLine(2, editorWatch, playerWatch));
    {
        auto settle = UITest::wait(clock, 4);
        co_await settle;
    }
    session->print(releaseLine(6, editorWatch, playerWatch));

    if (std::shared_ptr<ProjectEditor> held = editorWatch.lock()) {
        // PL_HOLD keeps the leaked editor 60 s for a memory tool to find it.
        if (std::getenv("PL_HOLD")) {
            session->print(fmt::format("PERF editor at {}", static_cast<const void*>(held.get())));
            auto holding = UITest::wait(clock, 60);
            co_await holding;
        }
    }
    {
        auto sample = samplePerf(session, "home again, after both editors", 3);
        co_await sample;
    }
    NightSkyView::setAlwaysAnimate(false);
}

}  // namespace Shots

}  // namespace pelmora
