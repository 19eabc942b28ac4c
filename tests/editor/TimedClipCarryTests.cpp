// What lies over the main track follows every edit that packs or shifts it: a table of the
// main track's operations over a full-size spoken movie whose every second has a colour and a
// word of its own. After each, every caption starts over its own word (checked in the model
// and on the exported movie: the colour of the frame and the speech heard when it starts), the
// title, overlay and sound start over the moments they started over, and one undo puts all back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>

#include "editor/MontageFixture.h"
#include "editor/ProjectEditorMainTrackOrder.h"
#include "editor/TimedClipCarry.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "support/CommandOutput.h"
#include "support/KeptMedia.h"
#include "support/MediaReadback.h"
#include "video/MontagePlayer.h"

namespace pelmora::testing {
namespace {

// One word a second, each second of the picture in a colour of its own.
const std::array<std::string, 6> spokenWords{"one", "two", "three", "four", "five", "six"};
const std::array<std::array<int, 3>, 6> secondColours{
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};
// Where each word begins in the movie: espeak-ng's own lead-in is a few milliseconds.
constexpr double wordOffset = 0.25;

// The words spoken by espeak-ng, each at a quarter second into its second, made once per
// machine beside the other kept media.
std::filesystem::path keptSpeech() {
    const std::filesystem::path kept = keptMediaFolder() / "espeak-one-to-six.wav";
    std::error_code failed;
    if (std::filesystem::exists(kept, failed)) return kept;
    ScratchFolder folder;
    std::string inputs, chain, join;
    for (std::size_t k = 0; k < spokenWords.size(); ++k) {
        const std::filesystem::path word = folder / (spokenWords[k] + ".wav");
        const std::string speak = "timeout 60 espeak-ng -s 200 -w " + shellQuoted(word) + " " + spokenWords[k];
        if (std::system(speak.c_str()) != 0) return {};
        inputs += " -i " + shellQuoted(word);
        chain += fmt::format("[{0}]aresample=48000,adelay=250,apad=whole_dur=1,atrim=0:1[w{0}];", k);
        join += fmt::format("[w{}]", k);
    }
    std::filesystem::create_directories(keptMediaFolder(), failed);
    const std::filesystem::path part = keptMediaFolder() / (Uuid::random().toString() + ".part.wav");
    commandOutput("timeout 120 ffmpeg -nostdin -v error -y" + inputs + " -filter_complex '" + chain +
                  join + fmt::format("concat=n={}:v=0:a=1[a]' -map '[a]' -c:a pcm_s16le ", spokenWords.size()) +
                  shellQuoted(part) + " 2>&1");
    std::filesystem::rename(part, kept, failed);
    return std::filesystem::exists(kept, failed) ? kept : std::filesystem::path();
}

// The 1080 x 1920 H.264 movie of the six coloured seconds with the words as AAC.
std::filesystem::path keptSpokenMovie() {
    const std::filesystem::path speech = keptSpeech();
    if (speech.empty()) return {};
    std::string inputs, join;
    for (std::size_t k = 0; k < secondColours.size(); ++k) {
        const auto& c = secondColours[k];
        inputs += fmt::format(" -f lavfi -i color=c=0x{:02X}{:02X}{:02X}:s=1080x1920:r=10:d=1", c[0], c[1], c[2]);
        join += fmt::format("[{}]", k);
    }
    return keptFfmpegMedia(inputs + " -i " + shellQuoted(speech) + " -filter_complex '" + join +
                               "concat=n=6:v=1:a=0[v]' -map '[v]' -map 6:a -t 6 -c:v libx264 "
                               "-preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 128k",
                           "mp4");
}

// The word a caption shows first, by its index among the spoken words.
std::size_t wordIndex(const Clip& caption) {
    const auto& words = caption.layer.content.get<LayerContent::Caption>()->words;
    for (std::size_t k = 0; k < spokenWords.size(); ++k)
        if (!words.empty() && words.front().text == spokenWords[k]) return k;
    return spokenWords.size();
}

// The movie's moment shown at timeline time t: the main clip under it and its source time.
std::optional<double> shownMoment(const Timeline& timeline, double t) {
    for (const Clip& clip : timeline.tracks[timeline.findMainTrackIndex()].clips)
        if (clip.start <= t + 1e-9 && t < clip.start + clip.duration - 1e-9)
            return clip.computeSourceTime(t - clip.start);
    return std::nullopt;
}

bool isShown(const Timeline& timeline, double moment) {
    for (const Clip& clip : timeline.tracks[timeline.findMainTrackIndex()].clips)
        if (clip.trimIn - 1e-9 <= moment && moment < clip.computeSourceTime(clip.duration) - 1e-9)
            return true;
    return false;
}

// The mean colour of the top left of the exported frame at t, by the ffmpeg tool.
std::array<int, 3> frameColour(const std::filesystem::path& movie, double t) {
    const std::string out = commandOutput(fmt::format(
        "ffmpeg -nostdin -v error -ss {:.3f} -i {} -frames:v 1 -vf 'crop=iw/4:ih/4:0:0,scale=1:1' "
        "-f rawvideo -pix_fmt rgb24 - | od -An -tu1 -v",
        t, shellQuoted(movie)));
    std::istringstream read(out);
    std::array<int, 3> rgb{-1, -1, -1};
    read >> rgb[0] >> rgb[1] >> rgb[2];
    return rgb;
}

std::size_t nearestSecond(const std::array<int, 3>& rgb) {
    std::size_t best = 0;
    double nearest = 1e9;
    for (std::size_t k = 0; k < secondColours.size(); ++k) {
        double d = 0;
        for (int i = 0; i < 3; ++i) d += std::pow(rgb[i] - secondColours[k][i], 2);
        if (d < nearest) {
            nearest = d;
            best = k;
        }
    }
    return nearest < 80 * 80 ? best : secondColours.size();
}

struct Operation {
    std::string name;
    std::function<void(ProjectEditor&, const std::array<Uuid, 3>& main)> run;
    int entries = 1;  // undo entries it makes; the last one moves what lies over the track
};

class TimedClipCarryTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        const std::filesystem::path file = keptSpokenMovie();
        ASSERT_FALSE(file.empty()) << "espeak-ng or ffmpeg made no movie";
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        ASSERT_EQ(assets.size(), 1u);
        movie = assets.front();
    }

    Clip movieClip(double start, double trimIn, double duration, const std::string& name) const {
        Clip clip = makeContentClip(LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}}),
                                    start, duration, name);
        clip.layer.frame = {{0, 0}, {1080, 1920}};
        clip.trimIn = trimIn;
        return clip;
    }

    // Three main clips of two seconds (the movie in order), a caption over every word, a
    // title and a sound over the second clip and an overlay over the third.
    Project makeProject() const {
        Project project = makeMontageProject(1080, 1920);
        project.timeline.fps = 10;
        project.timeline.tracks.mutableAt(0).clips = {movieClip(0, 0, 2, "A"), movieClip(2, 2, 2, "B"),
                                                      movieClip(4, 4, 2, "C")};
        std::vector<Clip> captions;
        for (std::size_t k = 0; k < spokenWords.size(); ++k) {
            Clip caption = makeCaptionClip(double(k) + 0.2, 0.6,
                                           {{spokenWords[k], wordOffset - 0.2, wordOffset + 0.3, {}}});
            caption.layer.frame = {{140, 1300}, {800, 200}};
            captions.push_back(std::move(caption));
        }
        project.timeline.tracks.push_back(makeTrack(TrackKind::caption, std::move(captions)));
        Clip title = makeTitleClip(2.1, 1.5, "Hi");
        title.layer.frame = {{700, 1550}, {300, 150}};
        project.timeline.tracks.push_back(makeTrack(TrackKind::text, {title}));
        Clip overlay = makeContentClip(LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})), 4.6, 1, "Flash");
        overlay.layer.frame = {{700, 1750}, {300, 120}};
        project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {overlay}));
        Clip sound = movieClip(2.5, 0, 1, "Sound");
        sound.layer.content = LayerContent::audio(MediaContent{movie.id, {{0, 0}, {1, 1}}});
        sound.volume = 0.01;
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {sound}));
        return project;
    }

    Asset movie;
};

TEST_F(TimedClipCarryTest, WhatLiesOverTheMainTrackFollowsEveryPackingEdit) {
    const std::vector<Operation> operations{
        {"Delete clip", [](ProjectEditor& e, const auto& m) {
             e.setSelectedClips({m[0]});
             e.deleteSelectedClips();
         }},
        {"Trim W", [](ProjectEditor& e, const auto& m) {
             e.setSelectedClips({m[1]});
             e.setPlayhead(3);
             e.trimToPlayhead(false);
         }, 2},
        {"Trim Q", [](ProjectEditor& e, const auto& m) {
             e.setSelectedClips({m[1]});
             e.setPlayhead(3);
             e.trimToPlayhead(true);
         }, 2},
        {"Reorder", [](ProjectEditor& e, const auto& m) { reorderMainTrackClip(e, m[2], 0); }},
        {"Speed", [](ProjectEditor& e, const auto& m) { e.setClipSpeed(m[1], 2); }},
        {"Shorter", [](ProjectEditor& e, const auto& m) {
             e.updateClip(m[0], "Trim", [](Clip& clip) { clip.duration = 1; });
         }},
        {"Duplicate", [](ProjectEditor& e, const auto& m) {
             e.setSelectedClips({m[0]});
             e.duplicateSelectedClips();
         }},
        {"Rough cut", [](ProjectEditor& e, const auto& m) {
             e.applyRoughCut(m[1], {{2, 2.7}, {3.1, 4}});
         }},
    };
    ScratchFolder folder;
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        const Project project = makeProject();
        ProjectEditor& editor = open(project);
        const Timeline& before = project.timeline;
        const std::array<Uuid, 3> main{before.tracks[0].clips[0].id, before.tracks[0].clips[1].id,
                                       before.tracks[0].clips[2].id};
        operation.run(editor, main);
        const std::vector<std::string> applied = editor.getHistory().applied;
        ASSERT_EQ(applied.size(), std::size_t(operation.entries));
        const Project after = editor.getProject();
        const Timeline& now = after.timeline;

        // Every caption left starts over its own word; a word still shown keeps its caption.
        std::set<std::size_t> captioned;
        for (const Track& track : now.tracks) {
            if (track.kind != TrackKind::caption) continue;
            for (const Clip& caption : track.clips) {
                const std::size_t k = wordIndex(caption);
                ASSERT_LT(k, spokenWords.size());
                captioned.insert(k);
                const double t = caption.start +
                                 caption.layer.content.get<LayerContent::Caption>()->words.front().start;
                const std::optional<double> moment = shownMoment(now, t);
                ASSERT_TRUE(moment) << spokenWords[k];
                EXPECT_NEAR(*moment, double(k) + wordOffset, 1e-6) << spokenWords[k];
            }
            // No two captions overlap (a track's list keeps its order, not the time's).
            std::vector<Clip> byTime(track.clips.begin(), track.clips.end());
            std::sort(byTime.begin(), byTime.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
            for (std::size_t i = 0; i + 1 < byTime.size(); ++i)
                EXPECT_LE(byTime[i].start + byTime[i].duration, byTime[i + 1].start + 1e-9);
        }
        for (std::size_t k = 0; k < spokenWords.size(); ++k)
            EXPECT_EQ(captioned.contains(k), isShown(now, double(k) + wordOffset)) << spokenWords[k];

        // The title, the overlay and the sound start over the moment they started over.
        for (const TrackKind kind : {TrackKind::text, TrackKind::overlay, TrackKind::audio}) {
            const auto track = std::find_if(before.tracks.begin(), before.tracks.end(),
                                            [&](const Track& t) { return t.kind == kind; });
            const Clip& was = track->clips[0];
            const std::optional<Clip> moved = now.findClip(was.id);
            ASSERT_TRUE(moved) << int(kind);
            const double moment = *shownMoment(before, was.start);
            if (isShown(now, moment)) {
                EXPECT_NEAR(*shownMoment(now, moved->start), moment, 1e-6) << int(kind);
            }
            // Nothing runs past the pictures.
            EXPECT_LE(moved->start + moved->duration, now.computeDuration() + 1e-9);
        }

        // The exported movie: each caption's first frame shows its word's second, and the word is
        // heard from there.
        ExportSettings settings;
        settings.exactShortSide = operation.name == "Delete clip" ? 1080 : 216;
        const std::filesystem::path out = folder / (operation.name + ".mp4");
        MontagePlayer::exportMovie(after, settings, out, {});
        const std::vector<float> sound = decodeSound(out);
        for (const Track& track : now.tracks) {
            if (track.kind != TrackKind::caption) continue;
            for (const Clip& caption : track.clips) {
                const std::size_t k = wordIndex(caption);
                const double t = caption.start +
                                 caption.layer.content.get<LayerContent::Caption>()->words.front().start;
                EXPECT_EQ(nearestSecond(frameColour(out, t + 0.05)), k) << spokenWords[k] << " at " << t;
                EXPECT_GT(rmsLevel(sound, t + 0.03, t + 0.2), 0.01) << spokenWords[k] << " at " << t;
            }
        }

        // One undo puts everything over the main track back where it was.
        editor.undo();
        const Timeline& undone = editor.getProject().timeline;
        ASSERT_EQ(undone.tracks.size(), before.tracks.size());
        for (std::size_t i = 1; i < before.tracks.size(); ++i) EXPECT_EQ(undone.tracks[i], before.tracks[i]);
        for (int n = 1; n < operation.entries; ++n) editor.undo();
        EXPECT_EQ(editor.getProject(), project);
    }
}

// Live drags only move what lies over the track: nothing is removed while the pointer goes on.
TEST(TimedClipCarry, LiveEditsOnlyMoveAndIdentityLeavesAllAlone) {
    Timeline timeline = Timeline::makeDefault();
    timeline.tracks.mutableAt(0).clips = {makeVideoClip(0, 2, "A"), makeVideoClip(2, 2, "B")};
    const Clip caption = makeCaptionClip(0.5, 1, {{"gone", 0.1, 0.4, {}}});
    const Clip later = makeCaptionClip(2.5, 1, {{"stays", 0.1, 0.4, {}}});
    timeline.tracks.push_back(makeTrack(TrackKind::caption, {caption, later}));
    const Timeline before = timeline;

    // The main track as it was: nothing changes.
    TimedClipCarry(before).apply(timeline);
    EXPECT_EQ(timeline, before);

    // The first clip removed: live, the caption over it only moves to where the pictures go on;
    // committed, it goes (and its track stays for the caption after it).
    Timeline live = before;
    live.tracks.mutableAt(0).clips.erase(0);
    live.packMainTrack();
    Timeline committed = live;
    TimedClipCarry(before).apply(live, true);
    ASSERT_EQ(live.tracks[1].clips.size(), 2u);
    EXPECT_EQ(live.tracks[1].clips[0].start, 0);
    EXPECT_EQ(live.tracks[1].clips[1].start, 0.5);
    TimedClipCarry(before).apply(committed);
    ASSERT_EQ(committed.tracks[1].clips.size(), 1u);
    EXPECT_EQ(committed.tracks[1].clips[0].id, later.id);
    EXPECT_EQ(committed.tracks[1].clips[0].start, 0.5);
}

}  // namespace
}  // namespace pelmora::testing
