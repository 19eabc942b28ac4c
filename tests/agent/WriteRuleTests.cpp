// The one write rule, tool by tool: whatever stands at the path a tool writes (a movie, a
// Photoshop file, a transcript, a text, a picture, a link to each, a folder) is replaced only
// when it is a file of the kind the tool writes; anything else is refused naming the path, and
// stays byte for byte as it was.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "agent/CoreToolFixture.h"
#include "platform/core/AtomicFile.h"
#include "storage/ReplaceRule.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Sets every writing tool against every kind of thing that can already stand at its target, then
// checks the content rule on raw bytes. SetUp makes one sample file per kind; each round copies or
// links a sample to a fresh target, calls the tool, and expects success only where the sample is
// of the tool's own kind. The rounds share the samples and the links point straight at them, so a
// tool that wrote through a link would spoil later rounds. The last test needs no project and asks
// ReplaceRule directly.
class WriteRuleTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        Project project = makeMontageProject(64, 48);
        // export_pages names its pictures after the project, so the "Rule 01.png" expected in the
        // writers table depends on this name.
        project.name = "Rule";
        project.timeline.tracks.mutableAt(0).clips = {
            makeContentClip(LayerContent::color(Fill::color(RGBA{0, 0.5, 1, 1})), 0, 0.2)};
        project.designs.edit(0, [](Design& page) { page.size = {40, 30}; });
        open(project);
        // The folder has to exist before the samples are saved, since QImage::save creates no
        // missing folders.
        fs::create_directories(kinds());
        // A file of each kind, as the application writes it where it can.
        ASSERT_FALSE(call("export_video", {{"path", (kinds() / "movie.mp4").string()},
                                           {"resolution", "720p"}})
                         .isError);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no round runs without
        // this sample.
        ASSERT_FALSE(call("export_psd", {{"path", (kinds() / "page.psd").string()}}).isError);
        ASSERT_TRUE(writeFileAtomically(kinds() / "talk.srt",
                                        "1\n00:00:01,000 --> 00:00:02,000\nHello there\n"));
        // Two plain lines with no blank line between them: the same text is a row below that does
        // not count as a transcript.
        ASSERT_TRUE(writeFileAtomically(kinds() / "notes.txt", "call the bank\nbuy bread\n"));
        QImage(8, 8, QImage::Format_ARGB32).save(QString::fromStdString((kinds() / "still.png").string()));
    }
    fs::path kinds() const { return scratch / "kinds"; }
};

TEST_F(WriteRuleTest, EachToolReplacesOnlyItsOwnKind) {
    struct Kind {
        std::string name;  // the fixture's file in kinds()
        bool link;         // a symbolic link to it instead
    };
    std::vector<Kind> existing;
    for (const char* name : {"movie.mp4", "page.psd", "talk.srt", "notes.txt", "still.png"}) {
        existing.push_back({name, false});
        existing.push_back({name, true});
    }
    existing.push_back({"", false});  // a folder

    struct Writer {
        std::string tool;
        std::string replaces;  // the fixture it may replace
        std::function<Json(const fs::path&)> arguments;
        // Works as a pair with arguments, which gets the path returned here and must make the tool
        // write exactly there. export_pages is given only the parent folder and picks the file
        // name itself.
        std::function<fs::path(const fs::path&)> written;  // the file the call writes in a folder
    };
    const std::vector<Writer> writers{
        {"export_video", "movie.mp4",
         [](const fs::path& file) { return Json{{"path", file.string()}, {"resolution", "720p"}}; },
         [](const fs::path& folder) { return folder / "out.mp4"; }},
        {"export_psd", "page.psd",
         [](const fs::path& file) { return Json{{"path", file.string()}}; },
         [](const fs::path& folder) { return folder / "out.psd"; }},
        {"export_pages", "still.png",
         [](const fs::path& file) { return Json{{"folder", file.parent_path().string()}}; },
         [](const fs::path& folder) { return folder / "Rule 01.png"; }},
        {"transcribe_media", "talk.srt",
         [](const fs::path& file) {
             // The sound file doesn't exist, so this call fails in every round. The refusals
             // expected below therefore also require the target to be checked before the missing
             // media is reported.
             return Json{{"path", "/no/such/talk.wav"}, {"format", "srt"}, {"save_to", file.string()}};
         },
         [](const fs::path& folder) { return folder / "out.srt"; }},
    };
    int round = 0;
    // Four writers over eleven things (five samples, each as copy and link, and a folder) make 44
    // rounds.
    for (const Writer& writer : writers) {
        for (const Kind& kind : existing) {
            // The counter runs on across both loops, so each round has its own folder; copy_file
            // and create_symlink would throw on a target left by an earlier round.
            const fs::path folder = scratch / ("round" + std::to_string(round++));
            fs::create_directories(folder);
            const fs::path target = writer.written(folder);
            std::string before;
            // The empty name goes first because kinds() / "" is the samples' folder itself, not a
            // file.
            if (kind.name.empty()) {
                fs::create_directories(target);
            } else if (kind.link) {
                fs::create_symlink(kinds() / kind.name, target);
            } else {
                fs::copy_file(kinds() / kind.name, target);
            }
            // Read before the call. A copy and a link both show these bytes, so one snapshot
            // serves both comparisons at the end.
            if (!kind.name.empty()) before = *readWholeFile(kinds() / kind.name);
            SCOPED_TRACE(writer.tool + " over " + (kind.name.empty() ? "a folder" : kind.name) +
                         (kind.link ? " (a link)" : ""));
            const ToolResult result = call(writer.tool, writer.arguments(target));
            // A link is refused even when it leads to the right kind: export_psd may replace a
            // copy of page.psd but not a link to it. That leaves 4 of the 44 rounds replaceable.
            const bool replaceable = !kind.link && kind.name == writer.replaces;
            if (replaceable) {
                // Replaced, or (no media to transcribe) refused for another reason than the
                // file: the rule let it through.
                if (writer.tool == "transcribe_media")
                    EXPECT_EQ(result.text.find("already exists"), std::string::npos) << result.text;
                else
                    EXPECT_FALSE(result.isError) << result.text;
                continue;
            }
            EXPECT_TRUE(result.isError) << result.text;
            // For a link the message must name the link's own path, not the file it leads to.
            EXPECT_NE(result.text.find(target.string() + " already exists"), std::string::npos)
                << result.text;
            if (kind.name.empty()) {
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(target)));
            } else {
                // symlink_status doesn't follow links, so a tool that renamed a new file over the
                // link would fail here even if the bytes were equal.
                EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), kind.link);
                // Catches a write that went through the link into the sample; the next check reads
                // the target, following the link if there is one.
                EXPECT_EQ(readWholeFile(kinds() / kind.name), before);
                EXPECT_EQ(readWholeFile(target), before);
            }
        }
    }
}

// The rule by itself, for the kinds no tool here writes (GIFs, sound) and the text structures.
TEST(WriteRule, KindsAreToldByContent) {
    using ReplaceRule::Kind;
    struct Row {
        Kind kind;
        std::string bytes;
        bool holds;
    };
    // The length is given because the text starts with null characters; without it the string
    // would end at the first one and be empty.
    const std::string box = std::string("\0\0\0\x18", 4);
    // The same bytes can suit one kind and not another: box + "moov" is a movie but no sound.
    // Empty text counts as a transcript, so an empty file may be replaced by one.
    const Row rows[] = {
        {Kind::movie, box + "ftypisom", true},
        {Kind::movie, box + "moov", true},
        {Kind::movie, "holiday plans", false},
        {Kind::sound, box + "ftypM4A ", true},
        {Kind::sound, box + "moov", false},
        {Kind::gif, "GIF89a....", true},
        {Kind::gif, "\x89PNG\r\n\x1a\n", false},
        {Kind::psd, "8BPS\0\1", true},
        {Kind::psd, "8BIM", false},
        {Kind::picture, "\x89PNG\r\n\x1a\n....", true},
        {Kind::picture, "\xFF\xD8\xFF\xE0", true},
        {Kind::picture, "GIF89a", false},
        {Kind::transcriptText, "", true},
        {Kind::transcriptText, "One paragraph.\n\nAnother one.", true},
        {Kind::transcriptText, "[00:01] Timed.\n\n[00:04] Again.\n", true},
        {Kind::transcriptText, "call the bank\nbuy bread\n", false},
        {Kind::transcriptText, std::string("bin\0ary", 7), false},
        {Kind::subripText, "1\n00:00:01,000 --> 00:00:02,000\nHi\nthere\n\n2\n00:00:03,000 --> 00:00:04,500\nBye\n", true},
        {Kind::subripText, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n", true},
        {Kind::subripText, "call the bank\n", false},
        {Kind::subripText, "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", false},
        {Kind::webVTTText, "WEBVTT\n\n00:01.000 --> 00:02.000\nHi\n", true},
        {Kind::webVTTText, "WEBVTT\n\ncue\n00:00:01.000 --> 00:00:02.000 align:start\nHi\n", true},
        {Kind::webVTTText, "1\n00:00:01,000 --> 00:00:02,000\nHi\n", false},
        {Kind::transcriptJSON, R"({"duration": 2, "locale": "en-US", "words": []})", true},
        {Kind::transcriptJSON, R"({"name": "app", "version": "1.0.0"})", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReplaceRule::holds(row.kind, row.bytes), row.holds)
            << ReplaceRule::describe(row.kind) << " " << row.bytes;
    // Timed transcripts share the plain text kind, which is why the "[00:01] Timed." row above
    // holds for it.
    EXPECT_EQ(ReplaceRule::transcriptKind("timed"), Kind::transcriptText);
    EXPECT_EQ(ReplaceRule::transcriptKind("vtt"), Kind::webVTTText);
}

}  // namespace
}  // namespace pelmora::testing
