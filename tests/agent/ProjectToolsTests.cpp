// The project and media tools against a real application model and data folder.

#include <filesystem>
#include <fstream>

#include "agent/CoreToolFixture.h"
#include "support/MediaFixtures.h"
#include "support/PictureFixtures.h"

namespace pelmora::testing {
namespace {

using ProjectToolsTest = CoreToolTest;

// Every row passes well-typed values for the arguments it gives, so the argument checks let the
// call through and the missing project is what gets reported. Ids such as "x" name no clip, yet
// the answer is still the project message: the tools look for an open project before they look up
// a clip.
TEST_F(ProjectToolsTest, ToolsOnTheProjectFailWithoutOne) {
    const std::vector<std::pair<std::string, Json>> calls{
        {"get_project", Json::object()},
        {"switch_workspace", {{"workspace", "design"}}},
        {"add_to_timeline", {{"asset_id", Uuid::random().toString()}}},
        {"add_text_clip", {{"text", "Hi"}}},
        {"split_at", {{"time", 1}}},
        {"delete_clips", {{"clip_ids", Json::array()}}},
        {"update_clip", {{"clip_id", "x"}}},
        {"design_set_background", {{"color", "#FF0000"}}},
        {"set_keyframe", {{"clip_id", "x"}, {"time", 1}}},
        {"set_canvas", {{"fill", "black"}}},
        {"chroma_key", {{"clip_id", "x"}}},
        {"undo", Json::object()}};
    for (const auto& [name, arguments] : calls) {
        const ToolResult result = call(name, arguments);
        EXPECT_TRUE(result.isError) << name;
        EXPECT_EQ(result.text, "No project is open. Call create_project or open_project first.")
            << name;
    }
    // These three read the saved projects, the library and the brand rather than the open project,
    // so they must keep answering while no editor exists.
    EXPECT_FALSE(call("list_projects").isError);
    EXPECT_FALSE(call("list_media").isError);
    EXPECT_FALSE(call("get_brand").isError);
}

// The answer of create_project and a later get_project are held against one expected object, so
// the two tools can't drift apart. Ids and the page name are taken from the live project, because
// they aren't known beforehand.
TEST_F(ProjectToolsTest, CreateProjectAnswersTheOverviewOfTheNewProject) {
    const Json created = callJSON("create_project", {{"format", "tiktok"}, {"name", "Launch"}});
    ProjectEditor& open = editor();
    const Project& project = open.getProject();
    const Design& page = project.designs[0];
    const Track& main = project.timeline.tracks[0];
    const Json expected = {{"id", project.id.toString()},
                           {"name", "Launch"},
                           {"format", "tiktok"},
                           {"width", 1080},
                           {"height", 1920},
                           {"workspace", "montage"},
                           {"playhead", 0.0},
                           {"pages", Json::array({Json{{"id", page.id.toString()},
                                                       {"name", page.name},
                                                       {"current", true},
                                                       {"layers", Json::array()}}})},
                           {"timeline",
                            {{"duration", 0.0},
                             {"tracks", Json::array({Json{{"id", main.id.toString()},
                                                          {"kind", "video"},
                                                          {"main", true},
                                                          {"clips", Json::array()}}})}}}};
    // Whole objects are compared, so an added, dropped or renamed key fails here as well as a
    // wrong value. Numbers compare by value, so 1080 equals 1080.0.
    EXPECT_EQ(created, expected);
    EXPECT_EQ(callJSON("get_project"), expected);
    // The project is on disk as soon as the call returns; the test neither closes the editor nor
    // saves first.
    EXPECT_TRUE(std::filesystem::exists(projectFile(project.id)));
}

// Without a workspace the format picks one: square opens in design, tiktok in montage. A workspace
// that is none of the known names is not refused here but falls back to the format's own, so a4
// with "timeline" gives design. switch_workspace refuses the same word.
TEST_F(ProjectToolsTest, CreateProjectTakesAListedFormatAndReadsTheWorkspace) {
    struct Case {
        Json arguments;
        std::string format;
        double width, height;
        std::string workspace;
    };
    const std::vector<Case> cases{
        {{{"format", "square"}}, "square", 1080, 1080, "design"},
        {{{"format", "tiktok"}}, "tiktok", 1080, 1920, "montage"},
        {{{"format", "youtube"}, {"workspace", "design"}}, "youtube", 1920, 1080, "design"},
        {{{"format", "a4"}, {"workspace", "scene3D"}}, "a4", 2480, 3508, "scene3D"},
        {{{"format", "a4"}, {"workspace", "timeline"}}, "a4", 2480, 3508, "design"},
    };
    // Each pass replaces the open project, so after the loop the project of the last row is open;
    // the refusals below must leave exactly that one in place.
    for (const Case& c : cases) {
        const Json overview = callJSON("create_project", c.arguments);
        EXPECT_EQ(overview["format"], c.format) << c.arguments;
        EXPECT_EQ(overview["width"], c.width) << c.arguments;
        EXPECT_EQ(overview["height"], c.height) << c.arguments;
        EXPECT_EQ(overview["workspace"], c.workspace) << c.arguments;
        // The nine keys are id, name, format, width, height, workspace, playhead, pages and
        // timeline. A new key in the overview has to be counted here and added to the expected
        // object of the test above.
        EXPECT_EQ(overview.size(), 9u);
    }
    // A format that is no text, or none of the listed ones, makes no project.
    const Uuid open = app->getEditor()->getProject().id;
    // The refusal text quotes the formats in this order, so adding or reordering a format changes
    // the message as well.
    const std::string formats =
        "tiktok, youtube, short, thumbnail, post, story, square, presentation, logo, a4";
    // The number is stopped by its type, the two texts by the list. "TikTok" differs from a listed
    // format only in case, which shows that the match is case-sensitive.
    for (const auto& [format, message] : std::vector<std::pair<Json, std::string>>{
             {7, "create_project: format must be a text, not 7."},
             {"TikTok", "create_project: format must be one of " + formats + "; not \"TikTok\"."},
             {"../../etc",
              "create_project: format must be one of " + formats + "; not \"../../etc\"."}}) {
        const ToolResult result = call("create_project", {{"format", format}});
        EXPECT_TRUE(result.isError);
        EXPECT_EQ(result.text, message);
        EXPECT_EQ(app->getEditor()->getProject().id, open);
    }
}

// Layer frames are cut toward zero while times are rounded to two decimals. The values are chosen
// so that the wrong method shows: flooring -12.7 would give -13 and rounding 200.5 could give 201.
TEST_F(ProjectToolsTest, OverviewTruncatesLayerFramesAndRoundsTimes) {
    Project project = makeMontageProject();
    Layer layer = makeLayer("Logo");
    // The negative height makes the frame run from 30.99 up to 30.99 - 80.2 = -49.21. The overview
    // reports the normalised rectangle, so y is -49 and h is 80, not 30 and -80.
    layer.frame = {{-12.7, 30.99}, {200.5, -80.2}};  // drawn upward: its top is at -49.21
    project.designs.mutableAt(0).layers = {layer};
    Clip clip = makeVideoClip(1.236, 2.004);
    project.timeline.tracks.mutableAt(0).clips = {clip};
    open(project);
    editor().setPlayhead(3.14159);

    const Json overview = callJSON("get_project");
    const Json& reported = overview["pages"][0]["layers"][0];
    EXPECT_EQ(reported["x"], -12);
    EXPECT_EQ(reported["y"], -49);
    EXPECT_EQ(reported["w"], 200);
    EXPECT_EQ(reported["h"], 80);
    EXPECT_EQ(reported["kind"], "Image");
    EXPECT_EQ(overview["playhead"], 3.14);
    // The clip ends at 1.236 + 2.004 = 3.24, which is the length of the timeline; its start of
    // 1.236 is reported as 1.24.
    EXPECT_EQ(overview["timeline"]["duration"], 3.24);
    EXPECT_EQ(overview["timeline"]["tracks"][0]["clips"][0]["start"], 1.24);
}

TEST_F(ProjectToolsTest, ListsAndOpensSavedProjects) {
    const Json first = callJSON("create_project", {{"format", "post"}, {"name", "First"}});
    const Json second = callJSON("create_project", {{"format", "youtube"}, {"name", "Second"}});
    // With the editor closed, the null check further down proves that a refused open_project opens
    // nothing.
    app->closeEditor();

    // Newest first; both were saved within the same second, so either order is right here.
    Json list = callJSON("list_projects");
    ASSERT_EQ(list.size(), 2u);
    // Puts "Second" in front whichever order came back, so the checks below can use fixed indices.
    if (list[0]["name"] == "First") std::swap(list[0], list[1]);
    // The list gives the format's display name, "YouTube video", where create_project takes the
    // key "youtube". A caller can't pass one in place of the other.
    EXPECT_EQ(list[0], (Json{{"id", second["id"]},
                             {"name", "Second"},
                             {"format", "YouTube video"},
                             {"workspace", "montage"}}));
    EXPECT_EQ(list[1]["id"], first["id"]);

    // Two layers refuse here. A text that is no UUID passes the type check and is turned down by
    // the tool itself, with a bare message; a number is stopped by the argument check, which puts
    // the tool's name in front.
    EXPECT_EQ(call("open_project", {{"project_id", "not a uuid"}}).text, "invalid project_id");
    EXPECT_EQ(call("open_project", {{"project_id", 12}}).text,
              "open_project: project_id must be a text, not 12.");
    EXPECT_EQ(app->getEditor(), nullptr);

    // An id must also be accepted in lower case, since a caller may not keep the case it was
    // given. The text holds only hex digits and hyphens, so handing plain chars to tolower stays
    // within its allowed range.
    std::string lower = first["id"];
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(call("open_project", {{"project_id", lower}}).text, "Project opened.");
    EXPECT_EQ(editor().getProject().name, "First");
}

// The id is well formed but belongs to no project, so the failure comes from the lookup. Comparing
// the editor pointer shows that the open editor was left alone, not closed and opened again.
TEST_F(ProjectToolsTest, OpeningAnUnknownProjectFailsAndKeepsTheOpenOne) {
    callJSON("create_project", {{"format", "post"}, {"name", "Kept"}});
    ProjectEditor* before = app->getEditor();

    const ToolResult result = call("open_project", {{"project_id", Uuid::random().toString()}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, "Project not found");
    EXPECT_EQ(app->getEditor(), before);
    EXPECT_EQ(editor().getProject().name, "Kept");
}

TEST_F(ProjectToolsTest, CreatingWhileTheOpenProjectCannotBeSavedKeepsARecoveryCopy) {
    callJSON("create_project", {{"format", "post"}, {"name", "Unsaved"}});
    // The edit comes after the save made on creation, so the open project holds a change that is
    // not on disk when the next project takes its place.
    callJSON("design_add_text", {{"text", "Edit"}});
    // Use only EXPECT checks between breaking and repairing the folder: a failing ASSERT would
    // return from the test at once and skip the repair.
    breakProjectsFolder();
    const ToolResult result = call("create_project", {{"format", "story"}, {"name", "Next"}});
    EXPECT_FALSE(result.isError) << result.text;
    EXPECT_EQ(editor().getProject().name, "Next");
    // The switch goes ahead although the normal save fails, because the edited project ends up in
    // one recovery copy.
    EXPECT_EQ(recoveryCopies().size(), 1u);
    repairProjectsFolder();
}

TEST_F(ProjectToolsTest, CreatingWhenNothingCanBeSavedFailsAndKeepsTheOpenProject) {
    callJSON("create_project", {{"format", "post"}, {"name", "Unsaved"}});
    callJSON("design_add_text", {{"text", "Edit"}});
    breakProjectsFolder();
    // With the projects folder alone broken, the previous test shows that creation still succeeds
    // through a recovery copy. Both places have to fail before the call is refused and the edited
    // project stays open.
    breakRecoveryFolder();
    const ToolResult result = call("create_project", {{"format", "story"}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, "The project couldn't be saved");
    EXPECT_EQ(editor().getProject().name, "Unsaved");
    repairProjectsFolder();
}

TEST_F(ProjectToolsTest, SwitchWorkspaceReadsTheRawValueAndRefusesAnyOther) {
    callJSON("create_project", {{"format", "post"}});
    // The order of the rows matters. The "timeline" row expects design because the row before it
    // switched there and a refused call must leave the workspace as it was.
    const std::vector<std::pair<Json, Workspace>> cases{{"scene3D", Workspace::scene3D},
                                                        {"design", Workspace::design},
                                                        {"timeline", Workspace::design},
                                                        {"montage", Workspace::montage}};
    for (const auto& [value, shown] : cases) {
        const ToolResult result = call("switch_workspace", {{"workspace", value}});
        EXPECT_EQ(result.text, value == "timeline"
                                   ? "switch_workspace: workspace must be one of design, montage, "
                                     "scene3D; not \"timeline\"."
                                   : "OK");
        EXPECT_EQ(editor().getWorkspace(), shown) << value;
    }
}

// The height is half the width, so a width of 640 gives 320 and a width of 0 gives an asset
// without dimensions. The random file name keeps assets apart although they share the name "Item".
Asset makeLibraryAsset(AssetKind kind, AssetOrigin origin, double duration, std::int64_t width) {
    Asset asset = Asset::make(kind, "Item", Uuid::random().toString() + ".bin", std::move(origin));
    asset.duration = duration;
    asset.pixelWidth = width;
    asset.pixelHeight = width / 2;
    return asset;
}

// Generated pictures and voices count as AI and carry a prompt, which for a voice is the spoken
// text. An edit counts only when its name starts with "ai:", as "ai:upscale" does and "mask"
// doesn't, and even then it has no prompt.
TEST_F(ProjectToolsTest, AssetObjectsTellWhatIsAI) {
    struct Case {
        AssetOrigin origin;
        bool isAI;
        std::optional<std::string> prompt;
    };
    const std::vector<Case> cases{
        {AssetOrigin::imported(), false, std::nullopt},
        {AssetOrigin::generated("flux-dev", "a red fox"), true, "a red fox"},
        {AssetOrigin::voice("Aria", "Hello there"), true, "Hello there"},
        {AssetOrigin::edited("ai:upscale"), true, std::nullopt},
        {AssetOrigin::edited("mask"), false, std::nullopt},
        {AssetOrigin::stock("pexels"), false, std::nullopt},
        {AssetOrigin::element("icons"), false, std::nullopt},
        {AssetOrigin::recording(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        const Json json =
            AgentTools::assetJSON(makeLibraryAsset(AssetKind::image, c.origin, 0, 64));
        EXPECT_EQ(json["is_ai"], c.isAI) << json;
        EXPECT_EQ(json.contains("prompt"), c.prompt.has_value()) << json;
        if (c.prompt) {
            EXPECT_EQ(json["prompt"], *c.prompt);
        }
    }
    // A measure that is zero is left out instead of being reported as 0: the sound has no width or
    // height, and the picture below has no duration. The sound's 2.345 seconds are rounded to
    // 2.35.
    const Json sound = AgentTools::assetJSON(
        makeLibraryAsset(AssetKind::audio, AssetOrigin::imported(), 2.345, 0));
    EXPECT_EQ(sound["duration"], 2.35);
    EXPECT_FALSE(sound.contains("width"));
    EXPECT_FALSE(sound.contains("height"));
    const Json picture =
        AgentTools::assetJSON(makeLibraryAsset(AssetKind::image, AssetOrigin::imported(), 0, 640));
    EXPECT_FALSE(picture.contains("duration"));
    EXPECT_EQ(picture["width"], 640);
    EXPECT_EQ(picture["height"], 320);
}

TEST_F(ProjectToolsTest, ListMediaFiltersByKindAndStopsAt200) {
    std::vector<Asset> assets;
    // Odd indices become videos and even ones images, 115 of each. Either kind alone stays below
    // the limit of 200, while the unfiltered list goes over it.
    for (int i = 0; i < 230; ++i)
        assets.push_back(makeLibraryAsset(i % 2 ? AssetKind::video : AssetKind::image,
                                          AssetOrigin::imported(), 1, 64));
    assets.push_back(makeLibraryAsset(AssetKind::model, AssetOrigin::imported(), 0, 0));
    assets.push_back(makeLibraryAsset(AssetKind::image, AssetOrigin::edited("cutout-mask"), 0, 8));
    app->getLibrary().setAssets(assets);

    EXPECT_EQ(callJSON("list_media").size(), 200u);
    // An unknown kind filters nothing rather than failing or giving an empty list, so the limit
    // applies as it does without a kind.
    EXPECT_EQ(callJSON("list_media", {{"kind", "pictures"}}).size(), 200u);
    const Json videos = callJSON("list_media", {{"kind", "video"}});
    EXPECT_EQ(videos.size(), 115u);
    // The first video is at index 1, so the filtered list keeps the library's order.
    EXPECT_EQ(videos[0]["id"], assets[1].id.toString());
    // The model is at index 230, beyond the first 200 assets. It is found only if the kind is
    // filtered before the list is cut off.
    const Json models = callJSON("list_media", {{"kind", "model"}});
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]["kind"], "model");
    // Masks the library keeps for itself are never listed.
    for (const Json& asset : callJSON("list_media", {{"kind", "image"}}))
        EXPECT_NE(asset["id"], assets.back().id.toString());
}

TEST_F(ProjectToolsTest, ImportMediaCopiesRealFilesIntoTheLibrary) {
    const auto picture = writePng(scratch / "in" / "Sunset.png", 40, 30, true);
    const auto movie = MediaFixtures::get("landscape.mp4");
    const auto home = scratch / "home";
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(picture, home / "Beach.png");
    // HOME points into the scratch folder for this test, so "~/Beach.png" resolves to the copy
    // made above and not to a file of whoever runs the tests.
    ScopedEnvironment homeVariable{"HOME", home.string()};

    Json imported =
        callJSON("import_media",
                 {{"paths", Json::array({picture.string(), movie.string(),
                                         (scratch / "missing.png").string(), "~/Beach.png"})}});
    // One missing file doesn't fail the call. Each path gets an answer at its own position, either
    // an asset or an object with the path and the error.
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[0]["kind"], "image");
    EXPECT_EQ(imported[0]["name"], "Sunset");
    EXPECT_EQ(imported[0]["width"], 40);
    EXPECT_EQ(imported[0]["height"], 30);
    EXPECT_EQ(imported[0]["is_ai"], false);
    EXPECT_FALSE(imported[0].contains("duration"));
    EXPECT_EQ(imported[1]["kind"], "video");
    EXPECT_EQ(imported[1]["width"], 64);
    EXPECT_EQ(imported[1]["height"], 48);
    EXPECT_EQ(imported[1]["duration"], 1.0);
    EXPECT_EQ(imported[2],
              (Json{{"path", (scratch / "missing.png").string()}, {"error", "no such file"}}));
    EXPECT_EQ(imported[3]["name"], "Beach");
    // The entry of the missing file has no id, so it must go before the loop reads one from every
    // entry.
    imported.erase(2);
    for (const Json& asset : imported) {
        const auto found =
            app->getLibrary().findAsset(*Uuid::parse(asset["id"].get<std::string>()));
        ASSERT_TRUE(found);
        // The asset being listed is not enough: its file must also exist where the library
        // resolves it.
        EXPECT_TRUE(std::filesystem::exists(*MediaLibrary::makeAssetURL(*found)));
    }
    EXPECT_EQ(call("import_media", {{"paths", "not a list"}}).text,
              "import_media: paths must be a list, not \"not a list\".");
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

// The whole table starts with the core tools whose run actions are built, in their order, and
// every call goes through the checks of the one call.
TEST_F(ProjectToolsTest, TheTableListsTheBuiltCoreToolsFirst) {
    const std::vector<std::string> published{"get_project",
                                             "list_projects",
                                             "open_project",
                                             "create_project",
                                             "switch_workspace",
                                             "list_media",
                                             "import_media",
                                             "add_to_timeline",
                                             "add_text_clip",
                                             "split_at",
                                             "delete_clips",
                                             "update_clip",
                                             "adjust_clip",
                                             "get_transcript",
                                             "keep_segments",
                                             "remove_silences",
                                             "add_captions",
                                             "caption_look",
                                             "generate_image",
                                             "generate_video",
                                             "generate_voice",
                                             "design_add_text",
                                             "design_add_image",
                                             "design_set_background",
                                             "render_frame",
                                             "export_video",
                                             "set_keyframe",
                                             "animate",
                                             "auto_animate",
                                             "render_motion",
                                             "clear_keyframes",
                                             "auto_reframe",
                                             "detect_beats",
                                             "cut_to_beats",
                                             "set_canvas",
                                             "freeze_frame",
                                             "chroma_key",
                                             "get_brand",
                                             "undo"};
    const auto& tools = AgentTools::allTools().tools();
    // Guards the indexing below, and allows further tools to follow the listed ones.
    ASSERT_GE(tools.size(), published.size());
    for (std::size_t i = 0; i < published.size(); ++i) EXPECT_EQ(tools[i].name, published[i]);

    // No project is open here, yet the answer is about the argument. The checks on arguments
    // therefore run before the tool looks for a project.
    EXPECT_EQ(
        call("update_clip", {{"clip", 1}}).text,
        std::string("update_clip: unknown argument clip. Expected: all_captions, animation_in, "
                    "animation_in_duration, animation_loop, animation_out, animation_out_duration, "
                    "behind_subject, clip_id, duration, fade_in, fade_out, filter, "
                    "filter_intensity, ken_burns, opacity, speed, start, transition, trim_in, "
                    "volume."));
    // A null counts as not given, so clip_id is reported missing together with time, which was
    // left out altogether.
    EXPECT_EQ(call("set_keyframe", {{"clip_id", nullptr}}).text,
              "set_keyframe: missing clip_id, time.");
}

// A PNG that states a size and holds no picture: its signature and header only.
std::filesystem::path writePngHeader(const std::filesystem::path& path, std::uint32_t side) {
    // The chunk type comes first in this string because PNG's checksum covers type and data. The
    // length field isn't covered and is added later.
    std::string header = "IHDR";
    // Writes side twice, as width and as height, highest byte first: 20000 is 0x4E20 and becomes
    // 00 00 4E 20.
    for (int i = 0; i < 2; ++i)
        for (int shift = 24; shift >= 0; shift -= 8) header += char((side >> shift) & 0xFF);
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // conversion to a string would stop.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    std::uint32_t crc = 0xFFFFFFFF;
    // The CRC-32 that PNG uses, one bit at a time. 0 - (crc & 1) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is mixed in only for a set bit. The unsigned char
    // keeps bytes above 0x7F from being sign-extended into the upper bits.
    for (unsigned char c : header) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc = ~crc;
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // The length counts only the data: 4 bytes of width, 4 of height and 5 more make 13, or 0x0d.
    // The type and the checksum are not included.
    bytes += std::string("\x00\x00\x00\x0d", 4) + header;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((crc >> shift) & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Files that are not what their names say are refused one by one with their reason, and never
// become assets; check_video names a clip whose file can no longer be read.
TEST_F(ProjectToolsTest, ImportMediaRefusesFilesItCannotRead) {
    const auto in = scratch / "broken";
    // Creates the parent folder as well, and leaves a directory whose name looks like a movie's.
    std::filesystem::create_directories(in / "folder.mp4");
    const auto movie = MediaFixtures::get("portrait-1080.mp4");
    std::ofstream(in / "empty.mp4").flush();
    {
        std::ifstream source(movie, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(source)), {});
        // Keeps the first two fifths of a real movie, so the file begins correctly and ends too
        // early.
        bytes.resize(bytes.size() * 2 / 5);
        std::ofstream(in / "cut.mp4", std::ios::binary) << bytes;
    }
    std::ofstream(in / "words.png") << "These are words, not a picture.\n";
    // The file is 33 bytes long but claims 20000 x 20000 pixels, which would take 1.6 GB as 8-bit
    // RGBA. It has to be refused without relying on the file's size on disk.
    writePngHeader(in / "huge.png", 20000);
    const auto picture = writePng(in / "Fine.png", 8, 6, false);
    // Importing works without a project, but add_to_timeline at the end of the test needs one
    // open.
    open(makeMontageProject(64, 48));
    const std::size_t assetsBefore = app->getLibrary().assets().size();

    const std::string unreadable = "not a picture or movie this computer can read";
    // The path and the exact reason expected for it. An empty path is answered as a missing file,
    // not as one that isn't absolute.
    const std::pair<std::string, std::string> cases[] = {
        {(in / "empty.mp4").string(), "empty file"},
        {(in / "cut.mp4").string(), unreadable},
        {(in / "words.png").string(), unreadable},
        {(in / "huge.png").string(), unreadable},
        {(in / "folder.mp4").string(), "a folder, not a file"},
        {(in / "nothing.mp4").string(), "no such file"},
        {"", "no such file"},
        {"relative/clip.mp4", "not an absolute path"},
    };
    Json paths = Json::array();
    std::string refusals;
    for (const auto& [path, reason] : cases) {
        // When no path of a call can be imported, the call as a whole is an error and its text
        // carries the path and reason. With at least one good file, the same refusals come back as
        // entries of a successful answer.
        const ToolResult alone = call("import_media", {{"paths", {path}}});
        EXPECT_TRUE(alone.isError) << path;
        EXPECT_EQ(alone.text, "import_media: nothing imported. " + path + ": " + reason + ".");
        paths.push_back(path);
    }
    EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore);

    // With one good file among them, each path has its answer in place.
    paths.push_back(picture.string());
    const Json answers = callJSON("import_media", {{"paths", paths}});
    ASSERT_EQ(answers.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answers[i], (Json{{"path", cases[i].first}, {"error", cases[i].second}}));
    EXPECT_EQ(answers.back()["name"], "Fine");
    EXPECT_EQ(app->getLibrary().assets().size(), assetsBefore + 1);

    // The real movie comes in whole; a library file that stops being readable is reported by
    // the clip's name.
    const Json film = callJSON("import_media", {{"paths", {movie.string()}}});
    ASSERT_EQ(film.size(), 1u);
    EXPECT_EQ(film[0]["width"], 1080);
    const Asset asset = *app->getLibrary().findAsset(*Uuid::parse(film[0]["id"].get<std::string>()));
    ASSERT_FALSE(call("add_to_timeline", {{"asset_id", asset.id.toString()}}).isError);
    // Overwrites the library's own copy, not the shared fixture. The asset and the clip stay as
    // they were, so only reading the file can reveal the damage.
    std::ofstream(*MediaLibrary::makeAssetURL(asset), std::ios::trunc) << "overwritten";
    const Json checked = callJSON("check_video", {{"sound", false}});
    const Clip& clip = editor().getProject().timeline.tracks[0].clips.at(0);
    bool named = false;
    // One single finding has to match on its title, on the clip's name in the detail and on the
    // clip's id. Other findings may be present, and their order doesn't matter.
    for (const Json& finding : checked["findings"])
        named = named || (finding["title"] == "A file of this video can't be read" &&
                          finding["detail"].get<std::string>().find(clip.layer.name) !=
                              std::string::npos &&
                          finding["clips"] == Json{clip.id.toString()});
    EXPECT_TRUE(named) << checked.dump();
}

}  // namespace
}  // namespace pelmora::testing
