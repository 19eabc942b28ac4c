// The UI test run in this process on the real main window and the seeded demo content, with
// faults put into the application: each fault fails only the lines it concerns and the run
// goes on. Also the path of an application that cannot come to the front: the readout looks,
// staged without a single event.

#include <gtest/gtest.h>

#include <sstream>

#include <QAction>
#include <QTest>
#include <QTimer>

#include "app/AppCommands.h"
#include "app/ApplicationWindow.h"
#include "appmodel/AppModelFixture.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "automation/UITest.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "support/EventLoopWait.h"
#include "support/KeptMedia.h"
#include "ui/frame/EditorViews.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

class UITestRunTest : public testing::AppModelTest {
protected:
    void SetUp() override {
        AppModelTest::SetUp();
        installEditorViews();
        setenv("PULSE_SERVER", "unix:/nonexistent-uitest-run", 1);
        // The run's waits, the player and the editor on real time, as in the application.
        app.reset();
        app.emplace(defaults, &*settings, &*account, &Scheduler::main());
        window = makeMainWindow(*app);
        window->resize(1480, 920);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 3000));
        session = std::make_shared<ShotSession>(*app, scratch / "shots", lines, Scheduler::main(),
                                                false);
        std::filesystem::create_directories(scratch / "shots");
        bool seeded = false;
        startTask<Seed::Result>(Seed::makeLaunchContent(*app, testing::keptRushFolderOfThisProgram()), [&](TaskResult<Seed::Result> r) {
            ASSERT_FALSE(r.failed());
            seed = std::make_shared<const Seed::Result>(std::get<1>(std::move(r.outcome)));
            seeded = true;
        });
        ASSERT_TRUE(testing::runEventsUntil([&] { return seeded; }));
        UITest::resetEventCount();
    }
    void TearDown() override {
        UITest::setActiveOverride(std::nullopt);
        if (app && app->getEditor()) app->getEditor()->getPlayer().teardown();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModelTest::TearDown();
    }

    void runToEnd(Task<void> task) {
        bool ended = false;
        startTask<void>(std::move(task), [&](TaskResult<void> result) {
            EXPECT_FALSE(result.failed());
            ended = true;
        });
        ASSERT_TRUE(testing::runEventsUntil([&] { return ended; }, std::chrono::seconds(300)));
    }

    std::vector<std::string> printed() {
        std::vector<std::string> all;
        std::istringstream text(lines.str());
        for (std::string line; std::getline(text, line);) all.push_back(line);
        return all;
    }
    // The names of the report lines that failed.
    std::vector<std::string> failedNames() {
        std::vector<std::string> names;
        for (const std::string& line : printed())
            if (line.starts_with("FAIL ")) names.push_back(line.substr(5, line.find(' ', 5) - 5));
        return names;
    }
    std::size_t reportCount() {
        std::size_t count = 0;
        for (const std::string& line : printed())
            count += line.starts_with("PASS ") || line.starts_with("FAIL ");
        return count;
    }

    std::unique_ptr<MainWindow> window;
    std::ostringstream lines;
    std::shared_ptr<ShotSession> session;
    std::shared_ptr<const Seed::Result> seed;
};

TEST_F(UITestRunTest, ADisabledCreateCommandAndASplitThatMakesNothingFailOnlyTheirLines) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_N)) action->setEnabled(false);
    // The first clip ends 0.02 s after the split time: too near its end to be cut.
    Seed::Result faulty = *seed;
    faulty.videoProject.timeline.tracks.mutableAt(faulty.videoProject.timeline.findMainTrackIndex())
        .clips.mutableAt(0)
        .duration = 1.52;
    runToEnd(UITest::runUI(session, std::make_shared<const Seed::Result>(faulty)));

    // Of the keyboard's lines only the two faults fail (the playback lines that follow are
    // judged by time and are not looked at here).
    std::vector<std::string> keyboardFailures;
    for (const std::string& name : failedNames())
        if (name.starts_with("ui.")) keyboardFailures.push_back(name);
    EXPECT_EQ(keyboardFailures, (std::vector<std::string>{"ui.cmd-n-create", "ui.cmd-b-splits"}))
        << lines.str();
    const std::vector<std::string> all = printed();
    EXPECT_NE(std::find(all.begin(), all.end(), "FAIL ui.cmd-n-create"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "FAIL ui.cmd-b-splits \u00B7 3 \u2192 3 clips on the main track"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "PASS ui.esc-closes-create"), all.end());
    EXPECT_EQ(reportCount(), 14u) << lines.str();
    EXPECT_TRUE(std::filesystem::exists(scratch / "shots" / "41-ui-after-split.png"));
}

TEST_F(UITestRunTest, APlayerThatRedrawsOnAMarkerAndAnEmptySinkFailTheirChecks) {
    // A player that redraws when a marker is added (the marker's edit also changes how the
    // last clip looks).
    app->openEditor(seed->videoProject);
    QPointer<ProjectEditor> editor = app->getEditor();
    editor->setWorkspace(Workspace::montage);
    std::size_t markers = 0;
    QObject::connect(editor, &ProjectEditor::changed, editor, [&](EditorField field) {
        if (field != EditorField::project || !editor) return;
        const std::size_t now = editor->getProject().timeline.markers.size();
        const bool first = now == 1 && markers == 0;
        markers = now;
        // After the marker's own update, as a player reacting to it would.
        if (first)
            QTimer::singleShot(0, editor, [&] {
                editor->applyWithoutUndo([](Project& p) {
                    Track& main = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex());
                    main.clips.mutableAt(main.clips.size() - 1).layer.opacity = 0.5;
                });
            });
    });
    runToEnd(UITest::runPlayback(session, editor));
    const std::vector<std::string> failed = failedNames();
    EXPECT_NE(std::find(failed.begin(), failed.end(), "play.marker-changes-nothing"), failed.end())
        << lines.str();
    EXPECT_EQ(reportCount(), 8u) << lines.str();

    // An empty sink: both picture checks fail with the missing readings in their details.
    lines.str("");
    app->openEditor(seed->videoProject);
    editor = app->getEditor();
    editor->setWorkspace(Workspace::montage);
    runToEnd(UITest::runPlayback(session, editor,
                                 [](const MontagePlayer&) { return std::optional<QImage>(); }));
    const std::vector<std::string> all = printed();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "FAIL play.adjust-redraws-paused \u00B7 luma -1.00 \u2192 -1.00"),
              all.end())
        << lines.str();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "FAIL play.slider-follows-live \u00B7 luma -1.00 \u2192 -1.00 mid-drag"),
              all.end())
        << lines.str();
    EXPECT_EQ(reportCount(), 8u) << lines.str();
}

TEST_F(UITestRunTest, APlayerThatNeverGetsItsItemFailsTheSetupAlone) {
    // The montage's player, once shown and built, torn down: no item, no longer following.
    app->openEditor(seed->videoProject);
    QPointer<ProjectEditor> editor = app->getEditor();
    editor->setWorkspace(Workspace::montage);
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return editor->getPlayer().player().currentItem() != nullptr; }));
    editor->getPlayer().teardown();
    runToEnd(UITest::runPlayback(session, editor));
    EXPECT_EQ(printed(), std::vector<std::string>{"FAIL play.setup"}) << lines.str();
}

TEST_F(UITestRunTest, AnApplicationThatCannotComeToTheFrontStagesTheReadoutLooksWithoutEvents) {
    UITest::setActiveOverride(false);
    runToEnd(UITest::runGestures(session, seed));
    const std::vector<std::string> all = printed();
    ASSERT_EQ(all.size(), 4u) << lines.str();
    EXPECT_EQ(all[0], UITest::kSkipLine);
    const std::vector<std::string> names = {"53-look-move-readout", "54-look-resize-readout",
                                            "55-look-trim-readout"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::filesystem::path file = scratch / "shots" / (names[i] + ".png");
        EXPECT_EQ(all[i + 1], "SHOT " + file.string() + " 1480x920");
        EXPECT_FALSE(Shots::isMostlyTransparent(QImage(QString::fromStdString(file.string()))));
    }
    EXPECT_EQ(UITest::eventCount(), 0);
    // The staging is cleared again; the video project stays open in the montage.
    ProjectEditor* editor = app->getEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getWorkspace(), Workspace::montage);
    EXPECT_FALSE(editor->getTimelineGuide());
    EXPECT_FALSE(editor->getClipReadout());
    EXPECT_NEAR(editor->getPlayhead(), 1.8, 1e-9);
}

}  // namespace
}  // namespace pelmora
