// The study sheet on a real application model, editor and window: a reference movie made by
// the ffmpeg tool (coloured shots cut at known times, a click track, a title burnt into two
// shots) studied by the engine and shown; its texts; its actions on the open project (music,
// rhythm, decal, prompt, the agent against a Messages service on 127.0.0.1); and its failure
// rules and the runs that end after the sheet or its editor closed.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>

#include <QDialog>
#include <QMenu>
#include <QPainter>

#include "agent/AgentTools.h"
#include "agent/families/StudyCache.h"
#include "cloud/ClaudeClient.h"
#include "editor/ProjectEditorStudy.h"
#include "editor/StudyRequest.h"
#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "platform/secrets/TestKeyring.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "ui/kit/Controls.h"
#include "ui/montage/MediaPanel.h"
#include "ui/montage/MontageUiFixture.h"
#include "ui/montage/RhythmBar.h"
#include "ui/montage/StudySheet.h"
#include "ui/montage/StudySheetModel.h"
#include "ui/montage/TimelineToolbar.h"

namespace pelmora {
namespace {

// The reference movies, made once per test program.
class StudyReels {
public:
    // "reference-1080.mp4": 3 s of 1080 x 1920 H.264 at 30 fps, a red, a green and a blue
    // shot of 1 s, "SUMMER SALE" burnt into the last two, over a click track at 120 BPM (AAC).
    // "reference-small.mp4": the same at 180 x 320, with a pale square in each shot.
    static const std::filesystem::path& get(const std::string& name) {
        // One instance lives until the program ends, and with it the folder of the movies. Each
        // name is made on its first request and found in the map afterwards; a std::map doesn't
        // move its entries when others are added, so the returned reference stays good.
        static StudyReels reels;
        auto found = reels.made_.find(name);
        if (found == reels.made_.end()) found = reels.made_.emplace(name, reels.make(name)).first;
        return found->second;
    }

private:
    std::filesystem::path make(const std::string& name) {
        const std::filesystem::path out = folder_ / name;
        // Only this exact name gives the full size; any other name gives the small movie with the
        // pale box.
        const bool full = name == "reference-1080.mp4";
        const std::string size = full ? "1080x1920" : "180x320";
        const int fontSize = full ? 150 : 26;
        std::string inputs;
        for (const char* colour : {"0xC02020", "0x20A040", "0x2040C0"})
            inputs += std::string(" -f lavfi -i color=c=") + colour + ":s=" + size + ":r=30:d=1";
        // The three colours are inputs 0 to 2 and are joined into one picture stream. The sound is
        // therefore input 3, which "-map 3:a" below relies on: one more colour would shift that
        // number.
        std::string video = "[0][1][2]concat=n=3:v=1:a=0";
        if (!full) video += ",drawbox=x=iw/4:y=ih/3:w=iw/2:h=ih/4:color=0xF0E0A0:t=fill";
        // The title is drawn from t = 1 s on, which is where the second shot starts, so the red
        // shot has none. The font is read from this fixed path, and ffmpeg fails on a machine that
        // lacks it.
        video += ",drawtext=fontfile=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf:"
                 "text='SUMMER SALE':fontsize=" + std::to_string(fontSize) +
                 ":fontcolor=white:x=(w-tw)/2:y=h*0.72:enable='gte(t,1)'[v]";
        // The sound is a level of 0.9 for the first 10 ms of every half second, so two clicks a
        // second or 120 a minute. "-g 30" allows at most 30 frames between key frames, one second
        // at this rate. "timeout" ends a run that hangs, and "-nostdin" keeps ffmpeg from reading
        // the terminal.
        const std::string command =
            "timeout 120 ffmpeg -nostdin -v error -y" + inputs +
            " -f lavfi -i \"aevalsrc=exprs='if(lt(mod(t,0.5),0.01),0.9,0)':s=44100:d=3\""
            " -filter_complex \"" + video + "\" -map \"[v]\" -map 3:a"
            " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -c:a aac '" + out.string() + "'";
        // ADD_FAILURE() records the failure and goes on. A fatal ASSERT can't be used here, since
        // it returns without a value.
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
        return out;
    }

    testing::ScratchFolder folder_;
    std::map<std::string, std::filesystem::path> made_;
};

// The shape of an answer as the agent reads it: content blocks and the reason for stopping.
// "tool_use" makes the client run the tool and send another request, "end_turn" ends the run.
Json studyTurn(Json content, const std::string& stop) {
    return {{"content", std::move(content)}, {"stop_reason", stop}};
}
Json studyTextBlock(const std::string& text) { return {{"type", "text"}, {"text", text}}; }
Json studyToolUse(const std::string& id, const std::string& name) {
    return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", Json::object()}};
}

// The Messages service: the scripted turns in order (then "Done."); can hold its answers.
class StudyMessages {
public:
    StudyMessages()
        : server_([this](const testing::RawHttpServer::Request&) {
              std::unique_lock lock(mutex_);
              // The wait gives up the mutex, so the test can call script(), hold() and release()
              // while a request is waiting. After 20 s the answer goes out even if it is still
              // held, so a forgotten release() delays a test but can't hang it.
              changed_.wait_for(lock, std::chrono::seconds(20), [&] { return !held_; });
              if (turns_.empty())
                  return testing::RawHttpServer::reply(200, studyTurn({studyTextBlock("Done.")}, "end_turn").dump());
              std::string next = testing::RawHttpServer::reply(200, turns_.front().dump());
              turns_.pop_front();
              return next;
          }) {}
    // Runs before the members are destroyed, so a handler that still waits is let go first and
    // doesn't keep the server for the rest of its 20 s.
    ~StudyMessages() { release(); }
    void script(std::vector<Json> turns) {
        std::lock_guard lock(mutex_);
        // Replaces turns left over from an earlier run instead of adding to them; an empty script
        // leaves just the "Done." answer.
        turns_.assign(turns.begin(), turns.end());
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // A request counts once it has arrived, even while its answer is held. The test that closes
    // the editor in the middle of a run depends on this.
    std::size_t count() { return server_.requests().size(); }
    std::vector<Json> bodies() {
        std::vector<Json> out;
        for (const auto& r : server_.requests()) out.push_back(Json::parse(r.body));
        return out;
    }
    std::string url() const { return server_.url(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Json> turns_;
    bool held_ = false;
    // Declared last, so the server starts after the mutex, the condition, the queue and the flag
    // that its handler uses, and is destroyed before them.
    testing::RawHttpServer server_;
};

VideoStudy::Shot handShot(std::int64_t index, double start, double end, std::string boundary = "cut") {
    VideoStudy::Shot shot;
    shot.index = index;
    shot.start = start;
    shot.end = end;
    shot.boundary = std::move(boundary);
    shot.camera = "static";
    return shot;
}

// A study of the small reference written by hand: three shots of 1.0, 0.5 and 1.5 s.
VideoStudy handStudy(double bpm = 120) {
    VideoStudy study;
    study.duration = 3;
    study.width = 180;
    study.height = 320;
    study.shots = {handShot(0, 0, 1.0, "start"), handShot(1, 1.0, 1.5), handShot(2, 1.5, 3.0)};
    study.bpm = bpm;
    // A tempo of 0 stands for no music and leaves the list empty. Otherwise the beats lie 0.5 s
    // apart, which fits the default of 120 BPM: 0, 0.5, 1.0, 1.5, 2.0 and 2.5 s.
    if (bpm > 0)
        for (double t = 0; t < 3; t += 0.5) study.beats.push_back(t);
    study.rhythm.summary = "Hand-made rhythm";
    return study;
}

// Opens the sheet through a study request, as the toolbar does, mostly with a study already in the
// cache so that the engine needn't run. The agent tests also need useKey(), which gives the sheet
// a client whose requests go to the scripted server. The cache, the agent client and the bound
// model outlive a single test, so TearDown() has to clear all three.
class StudySheetTest : public testing::MontageUiTest {
protected:
    void SetUp() override {
        MontageUiTest::SetUp();
        // The base makes the app model, so it has to run first; TearDown() mirrors this and
        // unbinds the model before the base takes it down.
        AgentTools::bindAppModel(&*app);
    }
    // The order matters. Held answers are let go first so that a waiting run can end, then the
    // sheet loses its client and the key is cleared. The cached studies go too, because the cache
    // is shared by all tests of the program.
    void TearDown() override {
        messages.release();
        StudySheetModel::setAgentClient(nullptr);
        if (keyed_) settings->setAnthropicKey("");
        for (const std::string& key : cached_) StudyTools::studyCache().erase(key);
        // The condition is never true, so this simply runs the event loop for 50 ms. Runs that are
        // just ending can deliver their last events while the model is still bound.
        testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        AgentTools::bindAppModel(nullptr);
        MontageUiTest::TearDown();
    }

    // Gives false without the test keyring or when the key can't be stored, and the caller then
    // skips its test. The lock is taken before the key is written and is held beyond TearDown(),
    // which clears the key. The sheet gets a plain pointer to the client, so the client has to
    // stay until TearDown() withdraws it.
    bool useKey() {
        if (!testing::hasTestKeyring()) return false;
        lock_.emplace();
        keyed_ = settings->setAnthropicKey("sk-test");
        claude.emplace(*settings, *account, HttpClient::shared());
        StudySheetModel::setAgentClient(&*claude);
        return keyed_;
    }

    // at(0) throws when nothing was imported, so the test ends here and not later on an empty
    // asset.
    Asset importReference(const std::string& name) {
        return app->getLibrary().importFiles({StudyReels::get(name)}, AssetOrigin::imported()).at(0);
    }
    // The small reference in the library with a hand-made study in the shared cache.
    Asset importWithStudy(const VideoStudy& study) {
        const Asset asset = importReference("reference-small.mp4");
        // The cache goes by the path of the library's file, not by the asset's id. The sheet finds
        // the study under this key and shows it at once, which is why tests can read the model
        // right after opening. The key is noted so that TearDown() can erase the entry.
        const std::string key = AssetFiles::shared().lookupURL(asset.id)->string();
        StudyTools::studyCache()[key] = StudyTools::CachedStudy{study, true, true};
        cached_.push_back(key);
        return asset;
    }
    // The sheet the timeline's toolbar presents for a study request, in the main window.
    StudySheet* requestSheet(ProjectEditor& editor, const Uuid& assetID) {
        // Setting the request is all that is needed; the sheet comes up while the events settle.
        // findChild() gives null when none appeared, so callers assert the result.
        editor.setStudyRequest(StudyRequest{assetID});
        settle();
        return mainWindow().findChild<StudySheet*>();
    }
    QDialog* dialogOf(StudySheet* sheet) { return qobject_cast<QDialog*>(sheet->parentWidget()); }
    static void press(QAbstractButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }
    // Needs a project that has a main track, since the index is used as it comes. The reference
    // points into the editor's project, so take it after an edit and not before.
    const Track& mainTrack(const ProjectEditor& editor) {
        const Timeline& timeline = editor.getProject().timeline;
        return timeline.tracks[timeline.findMainTrackIndex()];
    }

    StudyMessages messages;
    // Reads the server's address, so it must be declared after messages. The members go in reverse
    // order, so the client and this variable are gone before the server stops.
    testing::ScopedEnvironment messagesEndpoint_{Endpoints::anthropicVariable, messages.url()};
    std::optional<ClaudeClient> claude;
    std::optional<testing::KeyringLock> lock_;
    bool keyed_ = false;
    std::vector<std::string> cached_;
};

// --- Texts ---------------------------------------------------------------------------------------

TEST(StudySheetTexts, ChipsFollowTheStudy) {
    struct Case {
        const char* what;
        std::size_t shots;
        double duration, bpm, median, onBeat;
        std::size_t flashes, texts;
        std::vector<std::string> chips;
    };
    // A tempo of 0 drops the chips on tempo, beats and cuts, and 0 flashes drop theirs, while
    // shots, seconds a shot and texts stay. Numbers are rounded for display: 119.6 gives "120 BPM"
    // and 0.666 gives "67 %". Without shots the whole duration counts as one, so 1.25 s stays
    // 1.25.
    const Case cases[] = {
        {"one shot, no music", 1, 2.5, 0, 0, 0, 0, 0, {"1 shots", "2.50 s a shot", "0 texts"}},
        {"no shot", 0, 1.25, 0, 0, 0, 0, 2, {"0 shots", "1.25 s a shot", "2 texts"}},
        {"a median of one beat", 4, 4, 119.6, 1, 0.666, 0, 1,
         {"4 shots", "1.00 s a shot", "120 BPM", "1 beat a shot", "67 % of cuts on a beat", "1 texts"}},
        {"a median of one and a half beats, flashes", 3, 4, 90, 1.5, 0.5, 2, 0,
         {"3 shots", "1.33 s a shot", "90 BPM", "1.5 beats a shot", "50 % of cuts on a beat",
          "2 flashes", "0 texts"}},
        {"a median of two beats", 2, 3, 128, 2, 1, 0, 0,
         {"2 shots", "1.50 s a shot", "128 BPM", "2 beats a shot", "100 % of cuts on a beat", "0 texts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoStudy study;
        study.duration = c.duration;
        // Each shot lasts 1 s here whatever the row's duration is. The two-shot row still expects
        // 1.50 s a shot, so the average has to come from the study's duration, 3 / 2, and not from
        // the shots.
        for (std::size_t i = 0; i < c.shots; ++i) study.shots.push_back(handShot(std::int64_t(i), i, i + 1.0));
        study.bpm = c.bpm;
        study.rhythm.medianShotBeats = c.median;
        study.rhythm.cutsOnBeat = c.onBeat;
        study.flashes.assign(c.flashes, 1.0);
        study.texts.resize(c.texts);
        EXPECT_EQ(StudySheetModel::makeChips(study), c.chips);
    }
}

TEST(StudySheetTexts, ShotLinesNotesAndThePrompt) {
    VideoStudy::Shot shot = handShot(2, 3.2, 4.75);
    shot.zoom = 1.05;
    shot.shake = 0.0123;
    // The index counts from 0 and the text from 1, so index 2 reads "Shot 3". Times and scale have
    // two decimals and shake has three, which turns 0.0123 into 0.012.
    EXPECT_EQ(StudySheetModel::makeShotLine(shot), "Shot 3 · 3.20 – 4.75 s · cut");
    EXPECT_EQ(StudySheetModel::makeCameraLine(shot), "Camera: static · scale ×1.05 · shake 0.012");
    // The distance from the beat was missing above because handShot() doesn't set it. Once set it
    // carries its sign, a plus for a late cut as well.
    shot.beatOffset = 0.05;
    EXPECT_EQ(StudySheetModel::makeCameraLine(shot),
              "Camera: static · scale ×1.05 · shake 0.012 · +0.05 s from the beat");
    shot.beatOffset = -0.12;
    EXPECT_TRUE(StudySheetModel::makeCameraLine(shot).ends_with(" · -0.12 s from the beat"));
    EXPECT_EQ(StudySheetModel::makeShotLine(handShot(0, 0, 1)), "Shot 1 · 0.00 – 1.00 s · cut");
    EXPECT_EQ(StudySheetModel::makeLengthText(shot), "1.55s");
    EXPECT_EQ(StudySheetModel::makeTextStart(1.25), " 1.25");
    EXPECT_EQ(StudySheetModel::makeCutOutNote(0), "Nothing stands out in that shot.");
    EXPECT_EQ(StudySheetModel::makeCutOutNote(1), "1 element added to your images.");
    EXPECT_EQ(StudySheetModel::makeCutOutNote(3), "3 elements added to your images.");
    VideoDecal::Result result;
    result.shots = 12;
    result.records.resize(20);
    result.texts = 3;
    EXPECT_EQ(StudySheetModel::makeDecalNote(result),
              "12 shots decalled: 20 elements in your library, 3 texts.");
    EXPECT_EQ(StudySheetModel::makeDecalNote({}), "0 shots decalled: 0 elements in your library, 0 texts.");
    EXPECT_DOUBLE_EQ(StudySheetModel::frameTime(-1), 0);
    EXPECT_DOUBLE_EQ(StudySheetModel::frameTime(1.0 / 3), 200.0 / 600);

    // A path with spaces goes in as it is, without escaping.
    const std::string prompt = StudySheetModel::makeRebuildPrompt("/home/me/My Videos/ref clip.mp4");
    EXPECT_TRUE(prompt.starts_with("In Pelmora, study the reference video at /home/me/My Videos/ref clip.mp4 "
                                   "(study_video, then video_frames"));
    EXPECT_NE(prompt.find("beat_sequence with its transitions — shatter, pixelate, flash, whip…;"),
              std::string::npos);
    EXPECT_TRUE(prompt.ends_with("and fix what doesn't look like the reference."));
}

TEST(StudySheetTexts, TheRhythmBarPlacesItsMarks) {
    // The study lasts 3 s and the bar is 600 pixels wide, so a second takes 200: the cuts at 1.0
    // and 1.5 s fall at x = 200 and 300, the flash at 2.5 s at x = 500.
    VideoStudy study = handStudy();
    study.flashes = {2.5};
    study.rhythm.accents = {0.5};
    study.energy = {0.0, 1.0, 1.0, 0.0};
    const QSize size(600, RhythmBar::barHeight);
    // Paints on black, so the brightness read later comes from the bar alone. The study is
    // captured by reference, and a change made to it between two calls shows in the next picture.
    auto draw = [&](std::optional<std::int64_t> selected) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        RhythmBar::draw(p, QSizeF(size), study, selected);
        return image;
    };
    const QImage bar = draw(std::nullopt);
    // Takes the brightest of three neighbouring columns, so that a line moved a pixel by rounding
    // or smoothing is still found. The clamp is needed at the edges: for the beat at 0 the first
    // column would be -1.
    auto brightest = [&](const QImage& image, double x, int y) {
        int best = 0;
        for (int c = int(x) - 1; c <= int(x) + 1; ++c)
            best = std::max(best, qGray(image.pixel(std::clamp(c, 0, size.width() - 1), y)));
        return best;
    };
    const double W = size.width();
    // A cut line hangs from the top at every shot but the first.
    EXPECT_GT(brightest(bar, W * 1.0 / 3, 10), 150);
    EXPECT_GT(brightest(bar, W * 1.5 / 3, 10), 150);
    // There is a beat and a hit at 0.5 s but no cut, so the upper rows have to stay dark. This
    // tells the cut lines from the marks further down.
    EXPECT_LT(brightest(bar, W * 0.5 / 3, 10), 30);
    // A tick at every beat in the lowest 8 pt, none between.
    for (const double beat : study.beats) EXPECT_GT(brightest(bar, W * beat / 3 + 0.5, 60), 60) << beat;
    EXPECT_LT(brightest(bar, W * 1.25 / 3, 60), 30);
    // The flash in amber, the hit in cyan, the loudness in violet.
    const QColor flash = bar.pixelColor(int(W * 2.5 / 3), 10);
    EXPECT_GT(flash.red(), 200);
    EXPECT_LT(flash.blue(), 80);
    const QColor hit = bar.pixelColor(int(W * 0.5 / 3), 52);
    EXPECT_GT(hit.green(), 120);
    EXPECT_GT(hit.blue(), 120);
    EXPECT_LT(hit.red(), 60);
    const QColor loud = bar.pixelColor(int(W * 0.15 / 3), 40);
    EXPECT_GT(loud.blue(), loud.green());
    // The selected shot is lit over its span, at least 2 pt wide.
    const QImage lit = draw(2);
    EXPECT_GT(qGray(lit.pixel(int(W * 2.0 / 3), 30)), qGray(bar.pixel(int(W * 2.0 / 3), 30)));
    // The shot now lasts 0.0001 s, which is 0.02 pixels at this width and would not be seen. The
    // column read below is 201, the second of the two that the minimum width lights from x = 200.
    study.shots[1].end = 1.0001;
    const QImage narrow = draw(1);
    EXPECT_GT(qBlue(narrow.pixel(int(W * 1.0 / 3) + 1, 30)), qBlue(bar.pixel(int(W * 1.0 / 3) + 1, 30)));
    // A study of no length draws over 0.1 s.
    VideoStudy empty;
    QImage none(size, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::black);
    QPainter p(&none);
    // Nothing is compared here: the case is there for a duration of 0, by which the positions
    // can't be divided.
    RhythmBar::draw(p, QSizeF(size), empty, std::nullopt);
}

// --- The reference studied by the engine ----------------------------------------------------------

TEST_F(StudySheetTest, StudyThisVideoShowsWhatTheEngineLearnt) {
    ProjectEditor& editor = openMontage();
    mainWindow();
    const Asset reference = importReference("reference-1080.mp4");
    settle();
    // "Study this video…" of the media panel opens the sheet in the window.
    // Studied afresh, whatever an earlier test of this program left in the cache.
    StudyTools::studyCache().erase(AssetFiles::shared().lookupURL(reference.id)->string());
    // The menu comes back as a plain pointer that the test owns. The study entry has to be the
    // last one, since back() picks it.
    std::unique_ptr<QMenu> menu(MediaPanel::buildMenu(editor, reference, nullptr));
    ASSERT_EQ(menu->actions().back()->text(), QStringLiteral("Study this video…"));
    menu->actions().back()->trigger();
    settle();
    StudySheet* sheet = mainWindow().findChild<StudySheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(dialogOf(sheet));
    EXPECT_TRUE(dialogOf(sheet)->isVisible());
    EXPECT_EQ(sheet->titleText(), QString::fromStdString("Study · " + reference.name));
    std::vector<std::string> statuses;
    // The sheet is the context object, so Qt drops this connection when the sheet is deleted. Each
    // change of the model adds the status of that moment, which shows later that the engine
    // reported its steps.
    QObject::connect(&sheet->model(), &StudySheetModel::changed, sheet,
                     [&] { statuses.push_back(sheet->model().status()); });
    EXPECT_TRUE(sheet->loadingRow()->isVisible());
    EXPECT_FALSE(sheet->content()->isVisible());

    // Waits for a study or an error, so a failing engine ends the wait at once instead of using up
    // the ten minutes. The error is checked first, because the study is read right after.
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return sheet->model().study() || sheet->model().error(); }, std::chrono::seconds(600)));
    ASSERT_FALSE(sheet->model().error()) << *sheet->model().error();
    // The engine's steps showed while it worked.
    EXPECT_FALSE(statuses.empty());
    const std::string key = AssetFiles::shared().lookupURL(reference.id)->string();
    // The engine's run has put its study into the shared cache by itself; noting the key here lets
    // TearDown() remove that entry like the hand-made ones.
    cached_.push_back(key);
    ASSERT_TRUE(StudyTools::studyCache().contains(key));
    const VideoStudy study = StudyTools::studyCache().at(key).study;
    EXPECT_EQ(*sheet->model().study(), study);
    // Three shots cut at 1 and 2 s, a tempo, the title read.
    ASSERT_EQ(study.shots.size(), 3u);
    // At 30 frames a second 0.05 s is one and a half frames, so the cut may be found one frame off
    // but not two.
    EXPECT_NEAR(study.shots[1].start, 1.0, 0.05);
    EXPECT_NEAR(study.shots[2].start, 2.0, 0.05);
    EXPECT_GT(study.bpm, 0);
    QStringList chips;
    for (const std::string& chip : StudySheetModel::makeChips(study)) chips << QString::fromStdString(chip);
    EXPECT_EQ(sheet->chipTexts(), chips);
    EXPECT_EQ(sheet->subtitleText(), QString::fromStdString(study.rhythm.summary));
    EXPECT_FALSE(sheet->loadingRow()->isVisible());

    // A tile per shot, portrait, each getting its thumbnail.
    ASSERT_EQ(sheet->tiles().size(), 3u);
    // The box keeps the movie's 9:16 shape: 64 wide gives 64 x 16 / 9 = 113.8, rounded to 114.
    EXPECT_EQ(sheet->tiles()[0]->thumbnailBox().size(), QSizeF(64, 114));
    // The thumbnails arrive after the study, so they need a wait of their own. The map is keyed by
    // the shot's index, which is why at(1) below is the middle shot.
    ASSERT_TRUE(testing::runEventsUntil([&] { return sheet->model().thumbs().size() == 3; },
                                        std::chrono::seconds(120)));
    settle();
    for (StudyShotTile* tile : sheet->tiles()) EXPECT_TRUE(tile->hasThumbnail());
    // The longer side is limited, not the width: a frame of 1080 x 1920 comes to about 101 x 180.
    EXPECT_LE(std::max(sheet->model().thumbs().at(1).width(), sheet->model().thumbs().at(1).height()), 180);
    // The middle shot's thumbnail is green.
    const QImage green = sheet->model().thumbs().at(1);
    // Read at a quarter of the height, well above the white title, which starts at 0.72 of it and
    // would hide the colour.
    const QColor middle = green.pixelColor(green.width() / 2, green.height() / 4);
    EXPECT_GT(middle.green(), middle.red() + 60);

    // No detail until a shot is chosen; the chosen one shows its lines and lights its tile.
    EXPECT_FALSE(sheet->detailCard()->isVisible());
    press(sheet->tiles()[1]);
    EXPECT_TRUE(sheet->detailCard()->isVisible());
    EXPECT_TRUE(sheet->tiles()[1]->isSelected());
    ASSERT_EQ(sheet->detailLines().size(), 2);
    EXPECT_EQ(sheet->detailLines()[0], QString::fromStdString(StudySheetModel::makeShotLine(study.shots[1])));
    EXPECT_TRUE(sheet->detailLines()[1].startsWith(QStringLiteral("Camera: ")));
    EXPECT_EQ(sheet->rhythmBar()->selected(), std::optional<std::int64_t>(1));

    // The rhythm bar as shown: a cut line at each cut, a tick at each beat.
    const QImage bar = grab(*sheet->rhythmBar());
    // The grabbed picture can have more pixels than the widget has points, so positions are worked
    // out in points and multiplied by this before a pixel is read.
    const double scale = double(bar.width()) / sheet->rhythmBar()->width();
    const double W = sheet->rhythmBar()->width();
    auto brightest = [&](double x, double y) {
        int best = 0;
        for (int c = int(x * scale) - 1; c <= int(x * scale) + 1; ++c)
            best = std::max(best, qGray(bar.pixel(std::clamp(c, 0, bar.width() - 1), int(y * scale))));
        return best;
    };
    const double D = std::max(study.duration, 0.1);
    for (std::size_t i = 1; i < study.shots.size(); ++i)
        EXPECT_GT(brightest(W * study.shots[i].start / D, 10), 120) << "cut " << i;
    ASSERT_FALSE(study.beats.empty());
    // A beat's tick stands out from the bar just beside it.
    for (const double beat : study.beats) {
        const double x = W * beat / D + 0.5;
        // Compared with a spot 8 points to the right and not with a fixed level, because what lies
        // behind the ticks in the real window isn't plain black as in the drawing test. The clamp
        // keeps a beat near the end inside the picture.
        const int beside = qGray(bar.pixel(std::clamp(int((x + 8) * scale), 0, bar.width() - 1), int(60 * scale)));
        EXPECT_GT(brightest(x, 60), beside + 20) << "beat " << beat;
    }

    // The burnt title is among the texts on screen.
    const QStringList rows = sheet->textRows();
    // One word in either case is enough: the row comes from text recognised in the picture, so its
    // exact form isn't taken for granted.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const QString& row) {
        return row.contains(QStringLiteral("SUMMER"), Qt::CaseInsensitive);
    })) << rows.join('\n').toStdString();
    testing::saveShot(grab(*sheet), "study-sheet");

    // Closing clears the request; opening again shows the study at once.
    press(sheet->closeButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !mainWindow().findChild<StudySheet*>(); },
                                        std::chrono::seconds(10)));
    EXPECT_FALSE(editor.getStudyRequest());
    // The wait above matters here: requestSheet() looks for a sheet in the window and could find
    // the old one while it is still closing.
    StudySheet* again = requestSheet(editor, reference.id);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->model().study());
    EXPECT_FALSE(again->loadingRow()->isVisible());
    EXPECT_TRUE(again->content()->isVisible());
}

// --- Actions ------------------------------------------------------------------------------------

TEST_F(StudySheetTest, MusicAndRhythmEditTheOpenProject) {
    ProjectEditor& editor = openMontage({1080, 1920}, 3);
    mainWindow();
    const Asset reference = importWithStudy(handStudy());
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->model().study());
    EXPECT_EQ(sheet->subtitleText(), QStringLiteral("Hand-made rhythm"));
    EXPECT_EQ(sheet->tiles()[0]->thumbnailBox().size(), QSizeF(64, 114));

    // Twice: two clips from 0 on separate audio tracks.
    ASSERT_TRUE(sheet->musicButton()->isEnabled());
    press(sheet->musicButton());
    press(sheet->musicButton());
    EXPECT_EQ(sheet->noteLabel()->text(), QStringLiteral("Its music is on your timeline."));
    EXPECT_EQ(editor.getUndoName(), "Use its music");
    // These pointers reach into the editor's project, so they are used up before the next edit,
    // the press on the rhythm button.
    std::vector<const Clip*> music;
    std::set<Uuid> tracks;
    for (const Track& track : editor.getProject().timeline.tracks)
        for (const Clip& clip : track.clips)
            if (clip.layer.content.getAssetID() == reference.id) {
                EXPECT_EQ(track.kind, TrackKind::audio);
                EXPECT_FALSE(track.isMain);
                music.push_back(&clip);
                tracks.insert(track.id);
            }
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(tracks.size(), 2u);
    for (const Clip* clip : music) {
        EXPECT_DOUBLE_EQ(clip->start, 0);
        EXPECT_NEAR(clip->duration, reference.duration, 1e-9);
        EXPECT_EQ(clip->layer.name, reference.name);
    }
    // The later clip comes last in track order, and it alone is selected after the second press.
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{music.back()->id});

    // Three colour clips of 2 s take 1.0, 0.5 and 1.5 s, laid end to end, in one step.
    const std::size_t undoBefore = editor.getHistory().applied.size();
    press(sheet->rhythmButton());
    EXPECT_EQ(sheet->noteLabel()->text(), QStringLiteral("Your shots now follow its rhythm."));
    EXPECT_EQ(editor.getUndoName(), "Copy its rhythm");
    // Three clips change their length and two of them their start, yet one undo has to take it all
    // back. The starts expected below are the running sum of the lengths: 0, 1.0 and 1.5 s.
    EXPECT_EQ(editor.getHistory().applied.size(), undoBefore + 1);
    const Track& main = mainTrack(editor);
    ASSERT_EQ(main.clips.size(), 3u);
    const double lengths[] = {1.0, 0.5, 1.5};
    double t = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(main.clips[i].duration, lengths[i]);
        EXPECT_DOUBLE_EQ(main.clips[i].start, t);
        t += lengths[i];
    }

    // An empty main track, and no track at all: the step and the note, nothing else.
    for (const bool withTracks : {true, false}) {
        SCOPED_TRACE(withTracks ? "empty main track" : "no track");
        // Changed without a history entry, and the timeline and the step count are taken
        // afterwards, so the checks measure copyItsRhythm() alone. The order of the two passes
        // matters: the first needs the main track that the second removes.
        editor.applyWithoutUndo([withTracks](Project& p) {
            if (withTracks)
                p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips = {};
            else
                p.timeline.tracks = {};
        });
        settle();
        const Timeline before = editor.getProject().timeline;
        const std::size_t undo = editor.getHistory().applied.size();
        sheet->model().copyItsRhythm();
        settle();
        EXPECT_EQ(editor.getUndoName(), "Copy its rhythm");
        EXPECT_EQ(editor.getHistory().applied.size(), undo + 1);
        EXPECT_TRUE(editor.getProject().timeline == before);
        EXPECT_EQ(sheet->noteLabel()->text(), QStringLiteral("Your shots now follow its rhythm."));
    }
}

TEST_F(StudySheetTest, RhythmKeepsToTheMediaAndCyclesTheLengths) {
    ProjectEditor& editor = openMontage({1080, 1920}, 5);
    mainWindow();
    VideoStudy study = handStudy();
    study.shots = {handShot(0, 0, 1.0), handShot(1, 1.0, 1.5), handShot(2, 1.5, 3.5),
                   handShot(3, 3.5, 3.54)};
    const Asset reference = importWithStudy(study);
    // The second clip plays the reference itself from 2.8 s: 0.2 s of media are left.
    editor.applyWithoutUndo([&](Project& p) {
        Clip& second = p.timeline.tracks.mutableAt(p.timeline.findMainTrackIndex()).clips.mutableAt(1);
        second.layer.content = LayerContent::video(MediaContent{reference.id});
        second.trimIn = reference.duration - 0.2;
    });
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    sheet->model().copyItsRhythm();
    const Track& main = mainTrack(editor);
    ASSERT_EQ(main.clips.size(), 5u);
    // The shots last 1.0, 0.5, 2.0 and 0.04 s. The second clip would get 0.5 s but has 0.2 s of
    // media left, the fourth is raised from 0.04 to the shortest length of 0.1, and the fifth
    // starts the list over with 1.0. The starts follow the lengths really given: 0, 1.0, 1.2, 3.2
    // and 3.3 s.
    const double expected[] = {1.0, 0.2, 2.0, 0.1, 1.0};
    double t = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(main.clips[i].duration, expected[i], 1e-6) << i;
        EXPECT_NEAR(main.clips[i].start, t, 1e-6) << i;
        t += main.clips[i].duration;
    }
}

TEST_F(StudySheetTest, CopyPromptPutsThePathAsItIs) {
    ProjectEditor& editor = openMontage();
    mainWindow();
    const Asset reference = importWithStudy(handStudy());
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    press(sheet->promptButton());
    ASSERT_EQ(desktop.copiedTexts.size(), 1u);
    // The prompt has to name the file that the library holds for the asset, so the expected text
    // is built from lookupURL() and not from the path that was imported.
    EXPECT_EQ(desktop.copiedTexts[0],
              StudySheetModel::makeRebuildPrompt(*AssetFiles::shared().lookupURL(reference.id)));
    EXPECT_EQ(sheet->noteLabel()->text(),
              QStringLiteral("Prompt copied: paste it into Claude Code or Codex."));
    EXPECT_EQ(sheet->promptButton()->toolTip().toStdString(), StudySheet::promptHelp);
    EXPECT_EQ(sheet->rhythmBar()->toolTip().toStdString(), RhythmBar::helpText);
}

TEST_F(StudySheetTest, DecalItAllRebuildsTheProjectAndCloses) {
    ProjectEditor& editor = openMontage();
    mainWindow();
    VideoStudy study = handStudy();
    // Matches the title burnt into the movie, from 1 s to its end. As the one text of the study it
    // is what the final toast counts as "1 texts".
    VideoStudy::TextEvent title;
    title.text = "SUMMER SALE";
    title.start = 1;
    title.end = 3;
    title.entrance = "cut";
    title.box = {0.1, 0.7, 0.8, 0.1};
    title.size = 0.05;
    study.texts = {title};
    const Asset reference = importWithStudy(study);
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    // Keeps the model alive after the decal has closed the sheet, so its notes can still be
    // received and read.
    std::shared_ptr<StudySheetModel> model = sheet->model().shared_from_this();
    std::vector<std::string> notes;
    // Collects each note as it changes and leaves out repeats, since the model also reports
    // changes that don't touch the note. The lambda refers to local variables while the model can
    // outlive this test, so the connection is cut at the end.
    const QMetaObject::Connection noted = QObject::connect(model.get(), &StudySheetModel::changed, model.get(), [&] {
        if (model->note() && (notes.empty() || notes.back() != *model->note())) notes.push_back(*model->note());
    });
    // One shot's elements, cut out of its middle frame into the library, named in list order.
    sheet->model().select(0);
    settle();
    const std::size_t beforeCut = app->getLibrary().assets().size();
    press(sheet->cutOutButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return model->note().has_value(); }, std::chrono::seconds(120)));
    // How many elements are found depends on the picture, so the number is taken from the growth
    // of the library and the note is checked against it.
    const std::size_t cutOuts = app->getLibrary().assets().size() - beforeCut;
    EXPECT_EQ(*model->note(), StudySheetModel::makeCutOutNote(int(cutOuts)));
    // The library lists the newest asset first, the reverse of the order in which they were added.
    // With three cut-outs "Cutout 1" is at index 2 and "Cutout 3" at index 0.
    for (std::size_t k = 0; k < cutOuts; ++k)
        EXPECT_EQ(app->getLibrary().assets()[cutOuts - 1 - k].name, "Cutout " + std::to_string(k + 1));
    notes.clear();

    const std::size_t undoBefore = editor.getHistory().applied.size();
    const std::size_t assetsBefore = app->getLibrary().assets().size();
    // Clicked without handing the loop a turn: a quick decal would otherwise land, and close the
    // sheet, before the running state is read.
    QTest::mouseClick(sheet->decalButton(), Qt::LeftButton, {}, sheet->decalButton()->rect().center());
    // A second press while it runs starts nothing more.
    EXPECT_TRUE(model->decalling());
    EXPECT_FALSE(sheet->decalButton()->isEnabled());
    EXPECT_EQ(sheet->decalButton()->text(), QStringLiteral("Decalling…"));
    // Called on the model itself, past the disabled button, so its own guard has to refuse. The
    // single new undo step checked below proves that it did.
    model->decalItAll();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !mainWindow().findChild<StudySheet*>(); },
                                        std::chrono::seconds(300)));
    EXPECT_FALSE(editor.getStudyRequest());
    // The note of the cut-out before may still land first.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Cutting out the elements of 3 shots…"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Rebuilding it…"), notes.end());
    EXPECT_EQ(editor.getUndoName(), "Decal the video");
    EXPECT_EQ(editor.getHistory().applied.size(), undoBefore + 1);
    // Counts the assets tagged "decal". The library must have grown by exactly this number, so
    // each new element carries the tag and the cut-outs made earlier don't.
    std::size_t decals = 0;
    for (const Asset& asset : app->getLibrary().assets())
        if (std::find(asset.tags.begin(), asset.tags.end(), "decal") != asset.tags.end()) ++decals;
    EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore + decals);
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);
    EXPECT_EQ(app->getToast()->message, "3 shots decalled: " + std::to_string(decals) +
                                             " elements in your library, 1 texts.");
    QObject::disconnect(noted);
}

// --- The agent ------------------------------------------------------------------------------------

TEST_F(StudySheetTest, RebuildWithClaudeLogsItsStepsAndStartsOverOnTheNextRun) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openMontage();
    mainWindow();
    const Asset reference = importWithStudy(handStudy());
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    // Two turns make one run: the first asks for a tool, the client runs it and sends the result
    // in a second request, and the second turn ends the run. This is why two requests are expected
    // further down.
    messages.script({studyTurn({studyToolUse("t1", "get_project")}, "tool_use"),
                     studyTurn({studyTextBlock("Rebuilt in its style.")}, "end_turn")});
    // Holding the answer keeps the run busy for as long as the checks of the button and the log
    // take.
    messages.hold();
    press(sheet->agentButton());
    // Busy: one run, whatever the presses.
    EXPECT_TRUE(sheet->model().agentBusy());
    EXPECT_FALSE(sheet->agentButton()->isEnabled());
    EXPECT_EQ(sheet->agentButton()->text(), QStringLiteral("Claude is editing…"));
    // Goes past the disabled button. The log still has one opening line, and just two requests
    // arrive in the end, so no second run was started.
    sheet->model().rebuildWithAgent();
    EXPECT_TRUE(sheet->agentLogBox()->isVisible());
    const QString first = QString::fromStdString("› Rebuild the style of " + sheet->model().assetName());
    EXPECT_EQ(sheet->agentLines(), QStringList{first});
    messages.release();
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet->model().agentBusy(); }, std::chrono::seconds(60)));
    settle();
    EXPECT_EQ(sheet->agentLines(),
              (QStringList{first, QStringLiteral("• Reading the project"), QStringLiteral("Rebuilt in its style.")}));
    EXPECT_TRUE(sheet->agentButton()->isEnabled());
    ASSERT_EQ(messages.count(), 2u);
    // Takes the last block of the first message, since others may come before the text. The prompt
    // is searched for inside it because more text may surround it.
    const std::string asked = messages.bodies()[0]["messages"][0]["content"].back()["text"].get<std::string>();
    EXPECT_NE(asked.find(StudySheetModel::makeRebuildPrompt(*AssetFiles::shared().lookupURL(reference.id))),
              std::string::npos);

    // A second run starts the log over; a failure ends it with the warning line.
    messages.script({});
    press(sheet->agentButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet->model().agentBusy(); }, std::chrono::seconds(60)));
    settle();
    EXPECT_EQ(sheet->agentLines(), (QStringList{first, QStringLiteral("Done.")}));
    // Without the key the run fails instead of answering. The log starts over here too, so it
    // holds the opening line and the warning and nothing of the run before.
    settings->setAnthropicKey("");
    press(sheet->agentButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !sheet->model().agentBusy(); }, std::chrono::seconds(60)));
    settle();
    ASSERT_EQ(sheet->agentLines().size(), 2);
    EXPECT_TRUE(sheet->agentLines()[1].startsWith(QStringLiteral("⚠︎ The agent needs Claude: ")))
        << sheet->agentLines()[1].toStdString();
}

TEST_F(StudySheetTest, RunsEndingAfterTheSheetOrItsEditorClosedWriteNothing) {
    if (!useKey()) GTEST_SKIP() << "needs the throwaway keyring: run through scripts/with-keyring.sh";
    ProjectEditor& editor = openMontage();
    mainWindow();
    const Asset reference = importWithStudy(handStudy());
    StudySheet* sheet = requestSheet(editor, reference.id);
    ASSERT_TRUE(sheet);
    // The model would otherwise go with its sheet; this pointer lets the test read its log after
    // the close.
    std::shared_ptr<StudySheetModel> model = sheet->model().shared_from_this();

    // The sheet closes while the agent works: the run goes on, the sheet hears nothing of it.
    messages.script({studyTurn({studyToolUse("t1", "get_project")}, "tool_use"),
                     studyTurn({studyTextBlock("Finished.")}, "end_turn")});
    messages.hold();
    press(sheet->agentButton());
    press(sheet->closeButton());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !mainWindow().findChild<StudySheet*>(); },
                                        std::chrono::seconds(10)));
    EXPECT_TRUE(model->isClosed());
    const std::vector<std::string> logAtClose = model->agentLog();
    messages.release();
    // The second request is sent after the tool has run, so its arrival proves that the agent went
    // on working with the sheet closed.
    ASSERT_TRUE(testing::runEventsUntil([&] { return messages.count() >= 2; }, std::chrono::seconds(60)));
    // That nothing is written can't be waited for, so the loop gets 300 ms in which a late line
    // would show up in the log.
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(model->agentLog(), logAtClose);

    // The editor closes while the agent works: the run stops, the next project is untouched.
    StudySheet* second = requestSheet(editor, reference.id);
    ASSERT_TRUE(second);
    messages.script({studyTurn({studyToolUse("t1", "get_project")}, "tool_use"),
                     studyTurn({studyTextBlock("Finished.")}, "end_turn")});
    messages.hold();
    const std::size_t asked = messages.count();
    press(second->agentButton());
    // The request has to arrive before the project changes. Otherwise the editor might close
    // before the run has asked anything, and the count below would prove nothing.
    ASSERT_TRUE(testing::runEventsUntil([&] { return messages.count() > asked; }, std::chrono::seconds(20)));
    ProjectEditor& other = openProject("Other", Workspace::montage);
    ASSERT_NE(&other, &editor);
    messages.release();
    testing::runEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    // The held answer asked for a tool, and a run still alive would have sent the result in one
    // more request. The count stays at one, so the run stopped with its editor.
    EXPECT_EQ(messages.count(), asked + 1);
    EXPECT_FALSE(other.canUndo());
}

// --- Failure rules -------------------------------------------------------------------------------

TEST_F(StudySheetTest, FailureRules) {
    ProjectEditor& editor = openMontage();
    mainWindow();
    {
        SCOPED_TRACE("no file for the asset");
        // No asset has this random id, so there is neither a name nor a file: the title falls back
        // to "Video" and the sheet shows the error without starting a study.
        StudySheet* sheet = requestSheet(editor, Uuid::random());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->errorLabel()->text(), QStringLiteral("This video's file is missing."));
        EXPECT_TRUE(sheet->errorLabel()->isVisible());
        EXPECT_FALSE(sheet->loadingRow()->isVisible());
        EXPECT_EQ(sheet->subtitleText(), QStringLiteral("Opening…"));
        EXPECT_EQ(sheet->titleText(), QStringLiteral("Study · Video"));
        press(sheet->closeButton());
    }
    {
        SCOPED_TRACE("a study without shots or tempo");
        VideoStudy bare = handStudy(0);
        bare.shots.clear();
        const Asset reference = importWithStudy(bare);
        StudySheet* sheet = requestSheet(editor, reference.id);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->tiles().empty());
        EXPECT_EQ(sheet->chipTexts(), (QStringList{"0 shots", "3.00 s a shot", "0 texts"}));
        EXPECT_FALSE(sheet->musicButton()->isEnabled());
        // Both actions are called on the model, as the music button is disabled. A study without
        // shots gives no lengths to copy, so no step is recorded; an empty main track, in the test
        // above, does get one.
        const std::optional<std::string> undo = editor.getUndoName();
        const std::size_t steps = editor.getHistory().applied.size();
        sheet->model().useItsMusic();
        sheet->model().copyItsRhythm();
        settle();
        EXPECT_EQ(editor.getHistory().applied.size(), steps);
        EXPECT_EQ(editor.getUndoName(), undo);
        EXPECT_FALSE(sheet->noteLabel()->isVisible());
        press(sheet->closeButton());
    }
    {
        SCOPED_TRACE("the asset and its file gone while the sheet is open");
        const Asset reference = importWithStudy(handStudy());
        StudySheet* sheet = requestSheet(editor, reference.id);
        ASSERT_TRUE(sheet);
        // The sheet opened with its study and keeps it, but the file is now gone, which the
        // assertion below makes sure of before the actions are tried.
        app->getLibrary().trashAssets({reference.id});
        settle();
        ASSERT_FALSE(AssetFiles::shared().lookupURL(reference.id));
        const std::size_t steps = editor.getHistory().applied.size();
        // Each of these looks for the file when it is called and stops without it: no undo step,
        // no running state, nothing on the clipboard and no note.
        sheet->model().useItsMusic();
        sheet->model().decalItAll();
        sheet->model().copyPrompt();
        sheet->model().rebuildWithAgent();
        settle();
        EXPECT_EQ(editor.getHistory().applied.size(), steps);
        EXPECT_FALSE(sheet->model().decalling());
        EXPECT_FALSE(sheet->model().agentBusy());
        EXPECT_TRUE(desktop.copiedTexts.empty());
        EXPECT_FALSE(sheet->noteLabel()->isVisible());
        // The cut-out of a shot without a file does nothing either.
        sheet->model().select(0);
        press(sheet->cutOutButton());
        EXPECT_FALSE(sheet->noteLabel()->isVisible());
        // The name is looked up in the library when asked for, so it falls back to "Video" even
        // though the sheet opened with the asset's own name.
        EXPECT_EQ(sheet->model().assetName(), "Video");
    }
}

}  // namespace
}  // namespace pelmora
