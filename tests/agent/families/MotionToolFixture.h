#pragma once
// The motion tools called as every caller calls them (found in the whole table, run through
// the checked call) on a real editor holding a 1080 x 1920 montage at 30 fps.

#include <string>
#include <vector>

#include "agent/families/LayerToolFixture.h"
#include "model/Timeline.h"

namespace pelmora::testing {

class MotionToolTest : public LayerToolTest {
protected:
    // A 1080 x 1920 montage whose main track holds the clips, with the extra tracks after it.
    ProjectEditor& openMontage(std::vector<Clip> mainClips = {}, std::vector<Track> extra = {}) {
        Project project = makeMontageProject(1080, 1920);
        project.timeline.tracks.mutableAt(0).clips = std::move(mainClips);
        for (Track& track : extra) project.timeline.tracks.push_back(std::move(track));
        return open(std::move(project));
    }

    const Timeline& timeline() { return editor().getProject().timeline; }

    Clip clipOf(const Json& answer, const std::string& key = "clip_id") {
        const std::optional<Uuid> id = Uuid::parse(answer.value(key, std::string()));
        EXPECT_TRUE(id) << answer;
        const std::optional<Clip> clip = id ? timeline().findClip(*id) : std::nullopt;
        EXPECT_TRUE(clip) << answer;
        return clip ? *clip : Clip{};
    }
    // The index of the track holding the clip.
    std::size_t trackOf(const Uuid& clipID) {
        const std::optional<ClipLocation> at = timeline().locateClip(clipID);
        EXPECT_TRUE(at);
        return at ? at->trackIndex : 0;
    }
    // Every call fails with the message and changes nothing.
    void expectRefused(const std::string& tool, const Json& arguments, const std::string& message) {
        const Project before = editor().getProject();
        const std::size_t entries = history().size();
        const ToolResult result = call(tool, arguments);
        EXPECT_TRUE(result.isError) << tool << " " << arguments;
        EXPECT_EQ(result.text, message) << tool << " " << arguments;
        EXPECT_EQ(editor().getProject(), before);
        EXPECT_EQ(history().size(), entries);
    }
};

}  // namespace pelmora::testing
