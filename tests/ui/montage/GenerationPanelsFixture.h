#pragma once
// The montage's audio and AI studio panels on a real application model and editor, with the
// generation service's queue and the audio search service as stand-ins on 127.0.0.1 serving
// real sounds and movies made for the test, and a temporary folder of the test's own.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "platform/net/Endpoints.h"
#include "support/EventLoopWait.h"
#include "support/FalTestServer.h"
#include "support/MediaFixtures.h"
#include "support/OpenverseTestServer.h"
#include "ui/montage/MontagePanelHost.h"
#include "ui/montage/MontageUiFixture.h"

namespace pelmora::testing {

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GenerationPanelsTest : public MontageUiTest {
protected:
    // Made before the tests point the temporary folder at their own (the media is made in a
    // folder kept for the whole program).
    static void SetUpTestSuite() {
        for (const char* name : {"cover.m4a", "portrait-1080.mp4", "speech-8.wav", "speech-12.wav",
                                 "tone.mp3"})
            MediaFixtures::get(name);
    }
    void SetUp() override {
        MontageUiTest::SetUp();
        fal.setStatusNames({"COMPLETED"});
    }
    void TearDown() override {
        MontageUiTest::TearDown();
        // Requests still under way end at the next turns, finding their panel gone.
        for (int i = 0; i < 5; ++i) settle();
    }

    ProjectEditor& editor() { return *app->getEditor(); }
    void useKey() { app->getGenerator().setOverrideFalKey("k-112"); }

    template <class Panel>
    Panel& shown(MontagePanel panel) {
        editor().setMontagePanel(panel);
        settle();
        auto* host = qobject_cast<MontagePanelHost*>(workspace().panelSlot()->content());
        EXPECT_TRUE(host);
        auto* made = host ? qobject_cast<Panel*>(host->panel()) : nullptr;
        EXPECT_TRUE(made);
        return *made;
    }

    // The queue's answer: the tone as a sound, or the full-size phone clip.
    void returnSound() {
        fal.serve("sound.m4a", fileBytes(MediaFixtures::get("cover.m4a")), "audio/mp4");
        fal.setResultJSON({{"audio", {{"url", fal.fileURL("sound.m4a")}}}});
    }
    void returnClip() {
        fal.serve("clip.mp4", fileBytes(MediaFixtures::get("portrait-1080.mp4")), "video/mp4");
        fal.setResultJSON({{"video", {{"url", fal.fileURL("clip.mp4")}}}});
    }

    // Runs events and the clock until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            ASSERT_TRUE(runEventsUntil([&] { return done() || clock.countPending() > 0; },
                                       std::chrono::seconds(60)));
            if (!done()) clock.advanceSeconds(2);
        }
        ASSERT_TRUE(done()) << "never came";
        settle();
    }

    std::vector<Clip> audioClips() {
        std::vector<Clip> clips;
        for (const Track& track : editor().getProject().timeline.tracks)
            if (track.kind == TrackKind::audio)
                for (const Clip& clip : track.clips) clips.push_back(clip);
        return clips;
    }
    std::vector<const Track*> audioTracks() {
        std::vector<const Track*> tracks;
        for (const Track& track : editor().getProject().timeline.tracks)
            if (track.kind == TrackKind::audio) tracks.push_back(&track);
        return tracks;
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : std::string(); }
    std::optional<Toast::Style> toastStyle() const {
        return app->getToast() ? std::optional(app->getToast()->style) : std::nullopt;
    }
    // The files a download left in the temporary folder.
    std::vector<std::filesystem::path> downloadsLeft() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            if (entry.path().filename().string().starts_with("pl-sound-")) files.push_back(entry.path());
        return files;
    }

    static std::filesystem::path made(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }
    std::filesystem::path temporary = made(scratch / "tmp");
    ScopedEnvironment tmpdir_{"TMPDIR", temporary.string()};
    FalTestServer fal;
    ScopedEnvironment falEndpoint_{Endpoints::falVariable, fal.url()};
    OpenverseTestServer openverse;
    ScopedEnvironment openverseEndpoint_{Endpoints::openverseVariable, openverse.url()};
};

}  // namespace pelmora::testing
