#include "app/PelmoraApp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include "agent/AgentBridge.h"
#include "agent/ToolTable.h"
#include "editor/ProjectEditor.h"
#include "platform/ScratchFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/media/TemporaryOutput.h"
#include "storage/JsonCoders.h"
#include "support/CloudTestServer.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;

class PelmoraAppTest : public testing::UiTest {};

TEST_F(PelmoraAppTest, QuittingSavesTheOpenProject) {
    PelmoraApp::saveOnQuit(*app);  // nothing open: nothing to do
    app->openEditor(makeProject("Before"));
    app->getEditor()->renameProject("After");
    ASSERT_TRUE(app->getEditor()->hasUnsavedChanges());
    PelmoraApp::saveOnQuit(*app);
    EXPECT_FALSE(app->getEditor()->hasUnsavedChanges());
    EXPECT_EQ(readSaved(app->getEditor()->getProject().id)->name, "After");
}

// Quitting (the event loop's end, SIGTERM) waits for the write under way and the newest
// state; past the bound, the edits go to a recovery copy before the process ends.
TEST_F(PelmoraAppTest, QuittingWaitsForThePendingWriteWithinABound) {
    for (const bool slowerThanTheBound : {false, true}) {
        app->openEditor(makeProject("Before"));
        const Uuid id = app->getEditor()->getProject().id;
        testing::HeldWrites disk(app->getProjects());
        app->getEditor()->renameProject("Held");
        app->getEditor()->save();
        disk.waitForBegun(1);
        app->getEditor()->renameProject("Last");

        if (slowerThanTheBound) {
            app->getProjects().setPendingSaveLimit(std::chrono::milliseconds(0));
            PelmoraApp::saveOnQuit(*app);
            ASSERT_EQ(recoveryCopies().size(), 1u);
            const std::optional<std::string> copy = readWholeFile(recoveryCopies()[0]);
            ASSERT_TRUE(copy);
            EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*copy).name, "Last");
            disk.release();
            drainBackgroundWork();
            app->getProjects().setPendingSaveLimit(ProjectStore::pendingSaveLimit);
        } else {
            std::thread slowDisk = disk.releaseOnceBegun(1);
            PelmoraApp::saveOnQuit(*app);
            slowDisk.join();
            EXPECT_FALSE(app->getEditor()->hasUnsavedChanges());
            EXPECT_TRUE(recoveryCopies().empty());
            const std::optional<std::string> text = readWholeFile(projectFile(id));
            ASSERT_TRUE(text);
            EXPECT_EQ(MediaLibrary::makeDecoder().decode<Project>(*text).name, "Last");
        }
        app->closeEditor();
    }
}

TEST_F(PelmoraAppTest, LaunchStartsTheMcpServerWhenAskedAndSaysWhere) {
    const ToolTable tools({});
    {
        AgentBridge bridge(*app, tools, {std::nullopt, "token"}, defaults);
        std::ostringstream log;
        EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, {}), PelmoraApp::Launch::running);
        EXPECT_FALSE(bridge.isRunning());
        EXPECT_EQ(log.str(), "");
    }
    AgentBridge bridge(*app, tools, {0, "token"}, defaults);
    std::ostringstream log;
    EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, {}), PelmoraApp::Launch::running);
    ASSERT_TRUE(bridge.isRunning());
    EXPECT_EQ(log.str().substr(0, log.str().find('\n') + 1),
              "pelmora: MCP server at " + bridge.endpointURL() + "\n");
    bridge.stop();
}

// Only a windowed run asks whether the cloud service is open; a UI-test run still starts the
// MCP server when it is enabled; the command-line mode does no launch work of its own;
// --offscreen without --shot is refused, since a windowless process would never end.
TEST_F(PelmoraAppTest, OnlyWindowedRunsProbeTheCloud) {
    testing::CloudTestServer server("a1", "r1");
    settings->setCloudURL(server.url());
    const ToolTable tools({});
    struct Case {
        LaunchMode mode;
        PelmoraApp::Launch launch;
        bool mcp;
    };
    for (const Case& c : {Case{{false, false, true}, PelmoraApp::Launch::headless, false},
                          Case{{false, true, false}, PelmoraApp::Launch::unavailable, false},
                          Case{{true, false, false}, PelmoraApp::Launch::running, true}}) {
        AgentBridge bridge(*app, tools, {0, "token"}, defaults);
        std::ostringstream log;
        EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, c.mode), c.launch);
        EXPECT_EQ(bridge.isRunning(), c.mcp);
        if (c.mode.offscreen) EXPECT_EQ(log.str(), "pelmora: --offscreen needs --shot <dir>.\n");
        bridge.stop();
    }
    EXPECT_EQ(server.probes(), 0);
    AgentBridge bridge(*app, tools, {std::nullopt, "token"}, defaults);
    std::ostringstream log;
    EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, {}), PelmoraApp::Launch::running);
    EXPECT_TRUE(testing::runEventsUntil([&] { return app->getAccount().getCloudIsOpen().has_value(); }));
    EXPECT_EQ(server.probes(), 1);
    EXPECT_EQ(app->getAccount().getCloudIsOpen(), true);
}

// The launch removes, off the main thread, the temporary files that killed exports left in the
// movies folder and in the export folder's own folders, and nothing else there.
TEST_F(PelmoraAppTest, LaunchRemovesWhatKilledExportsLeft) {
    testing::ScratchFolder movies;
    testing::ScopedEnvironment videos("XDG_VIDEOS_DIR", movies.path().string());
    const std::string dead = ".pelmora-999999999-1.0123456789abcdef.part";
    const std::vector<std::filesystem::path> leftovers{
        movies.write(".Reel.mp4" + dead, "partial"),
        movies.write("Pelmora/.Reel.gif" + dead, "partial"),
        movies.write("Pelmora/Factory/Batch/.Day 1.mp4" + dead, "partial")};
    const std::vector<std::filesystem::path> others{
        movies.write("Holiday.mp4", "a movie"), movies.write(".Holiday.mp4.part", "not ours"),
        movies.write("Other/.Reel.mp4" + dead, "another folder")};
    const ToolTable tools({});
    AgentBridge bridge(*app, tools, {std::nullopt, "token"}, defaults);
    std::ostringstream log;
    EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, {}), PelmoraApp::Launch::running);
    QThreadPool::globalInstance()->waitForDone();
    for (const auto& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

// A write that was killed in a folder the user chose leaves its part and its record; the next
// launch sweeps that folder, and keeps what a run still alive is writing.
TEST_F(PelmoraAppTest, LaunchRemovesWhatKilledExportsLeftWhereverTheyWrote) {
    namespace fs = std::filesystem;
    testing::ScratchFolder data, chosen, movies;
    testing::ScopedEnvironment home("PELMORA_HOME", data.path().string());
    testing::ScopedEnvironment videos("XDG_VIDEOS_DIR", movies.path().string());
    const fs::path folder = chosen.path() / "Far away";
    fs::create_directories(folder);
    const fs::path kept = chosen.write("Far away/notes.txt", "mine");
    const auto partsIn = [&] {
        std::vector<fs::path> parts;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".part") parts.push_back(entry.path());
        return parts;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TemporaryOutput output(folder / "Reel.mp4");
        std::ofstream(output.path()) << "partial movie";
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(partsIn().size(), 1u);
    ASSERT_NE(readWholeFile(TemporaryOutput::recordFile())->find(folder.string()), std::string::npos);

    // A write of this run, under way in the same folder.
    TemporaryOutput running(folder / "Live.mp4");
    std::ofstream(running.path()) << "still writing";

    const ToolTable tools({});
    AgentBridge bridge(*app, tools, {std::nullopt, "token"}, defaults);
    std::ostringstream log;
    EXPECT_EQ(PelmoraApp::launch(*app, bridge, log, {}), PelmoraApp::Launch::running);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(partsIn(), std::vector<fs::path>{running.path()});
    EXPECT_TRUE(fs::exists(kept));
    // Only the live write is still recorded, and once it ends nothing is.
    const std::optional<std::string> record = readWholeFile(TemporaryOutput::recordFile());
    ASSERT_TRUE(record);
    EXPECT_EQ(std::count(record->begin(), record->end(), '\n'), 1);
    EXPECT_NE(record->find(std::to_string(::getpid()) + " "), std::string::npos);
}

// Closing the last window, Quit (Ctrl+Q) and SIGINT all end the event loop, and the edit made
// just before is in the project file when it has ended.
TEST_F(PelmoraAppTest, EveryWayOfQuittingSavesTheLastEdit) {
    PelmoraApp::quitOnSignals();
    PelmoraApp::saveWhenQuitting(*app);
    const bool quitsOnLastWindow = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(true);
    struct Way {
        const char* name;
        std::function<void(MainWindow&)> quit;
    };
    const Way ways[] = {
        {"Ctrl+Q", [](MainWindow& w) { testing::keyClick(&w, Qt::Key_Q, Qt::ControlModifier); }},
        {"closing the window", [](MainWindow& w) { w.close(); }},
        {"SIGINT", [](MainWindow&) { ::raise(SIGINT); }},
    };
    MainWindow& window = mainWindow();
    for (const Way& way : ways) {
        window.show();
        ProjectEditor& editor = openProject("Before");
        const Uuid id = editor.getProject().id;
        editor.renameProject(std::string("After ") + way.name);
        ASSERT_TRUE(editor.hasUnsavedChanges());
        QTimer::singleShot(0, &window, [&] { way.quit(window); });
        QTimer limit;  // a broken way fails, not hangs
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, qApp, &QCoreApplication::quit);
        limit.start(20000);
        QApplication::exec();
        EXPECT_FALSE(editor.hasUnsavedChanges()) << way.name;
        ASSERT_TRUE(readSaved(id)) << way.name;
        EXPECT_EQ(readSaved(id)->name, std::string("After ") + way.name);
    }
    QApplication::setQuitOnLastWindowClosed(quitsOnLastWindow);
}

}  // namespace
}  // namespace pelmora
