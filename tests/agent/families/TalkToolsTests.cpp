// The talk tools called as every caller calls them, against a real editor: speech of the
// pocketsphinx recordings heard for real, subtitle files in the encodings people send, and
// captions translated by the installed Apertium pairs.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/CoreToolFixture.h"
#include "model/CaptionLooks.h"
#include "platform/ScratchFolder.h"
#include "sound/TranscriptText.h"
#include "sound/Translator.h"
#include "storage/AssetFiles.h"
#include "support/WhisperTestModel.h"
#include "support/SpeechFixtures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// The answer that the transcribe, import and translate tests expect before a project is open. It
// is compared whole, so a change of wording in the tools has to be made here too.
constexpr const char* noProjectText =
    "No project is open. Call create_project or open_project first.";

// Makes the missing folders and replaces the file's earlier content. Binary mode keeps the bytes
// exactly as given, which the encoding tests depend on, and the temporary stream closes at the end
// of its statement, so the file is complete when the next call reads it.
void writeBytesTo(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with text that is not empty
// also shows that the file exists.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TalkToolsTest : public CoreToolTest {
protected:
    // The base class comes first because app is used right after it. With the locale fixed, calls
    // that give no language have a known answer: the JSON below reports en-US, and silence is
    // reported as English (US).
    void SetUp() override {
        CoreToolTest::SetUp();
        app->getSettings().setTranscriptionLocale("en-US");
    }
    // The recordings come from an installed package, so each test that needs speech asks this
    // first and skips itself when they are absent.
    static bool hasSpeech() { return fs::exists(speechTestData / "goforward.raw"); }
    // The file has to give exactly one asset, because front() needs one to return. The check is an
    // EXPECT since an ASSERT cannot be used in a function that returns a value.
    Asset importAsset(const fs::path& file) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.front();
    }
    // Joins the captions in the order the editor lists them, so one comparison covers their
    // number, order and words: two captions read as "Café à 5 € | Déjà vu". It dereferences the
    // caption content of each clip, so each listed clip has to hold a caption.
    std::string captionTexts() {
        std::string text;
        for (const Clip& clip : editor().listCaptionClips()) {
            if (!text.empty()) text += " | ";
            text += joinWords(*clip.layer.content.get<LayerContent::Caption>());
        }
        return text;
    }
    // Points HOME into the scratch folder, so a path such as ~/old.srt lands in scratch/home and
    // the real home folder is not touched. The base class is built before this member, which is
    // why scratch can be used here, and the value is in place before SetUp runs.
    ScopedEnvironment home_{"HOME", (scratch / "home").string()};
};

// --- transcribe_media -----------------------------------------------------------------------

TEST_F(TalkToolsTest, TranscribeChecksTheFormatFirstAndNeedsAProjectOnlyForTheTimeline) {
    // The file is missing and no project is open either, so getting the format message shows which
    // check comes first. Formats are matched by exact case, and an empty format is an error, not
    // the default.
    for (const char* format : {"SRT", "txt", ""})
        EXPECT_EQ(call("transcribe_media", {{"format", format}, {"path", "/no/such/file.mp4"}}).text,
                  "format is one of text, timed, srt, vtt, json")
            << format;
    EXPECT_EQ(call("transcribe_media").text, noProjectText);
    // Empty strings count as left out, so this call means the timeline, just like the one without
    // arguments above it, and needs a project.
    EXPECT_EQ(call("transcribe_media", {{"language", ""}, {"path", ""}}).text, noProjectText);
    EXPECT_EQ(call("transcribe_media", {{"path", "/no/such/file.mp4"}}).text,
              "No file at /no/such/file.mp4");

    // A pipe is refused before anything opens it (opening it would wait for a writer).
    const fs::path pipe = scratch / "talk.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(call("transcribe_media", {{"path", pipe.string()}}).text, "No file at " + pipe.string());
    // A device that can be read without end gets the same answer as a missing file.
    EXPECT_EQ(call("transcribe_media", {{"path", "/dev/zero"}}).text, "No file at /dev/zero");
}

// An asset is heard once, then every format comes from its kept transcript.
TEST_F(TalkToolsTest, TranscribeAnAssetInEveryFormatFromOneHearing) {
    if (!hasSpeech()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const Asset speech = importAsset(SpeechFixtures::get("goforward.wav"));
    const Json source{{"asset_id", speech.id.toString()}};
    // This call does the hearing, so it has to come before the file is overwritten below. It gives
    // no format, and its answer is later compared with the one for "text".
    const std::string text = call("transcribe_media", source).text;
    EXPECT_NE(text.find("forward"), std::string::npos) << text;
    // The library's file now holds no sound: only the kept transcript can answer.
    writeBytesTo(*AssetFiles::shared().lookupURL(speech.id), std::string(64, '\0'));
    // Works on a copy of source, so the format of one call does not carry over into the next.
    auto transcribe = [&](const char* format) {
        Json arguments = source;
        arguments["format"] = format;
        const ToolResult result = call("transcribe_media", arguments);
        EXPECT_FALSE(result.isError) << format << ": " << result.text;
        return result.text;
    };
    EXPECT_EQ(transcribe("text"), text);
    const std::string timed = transcribe("timed");
    EXPECT_TRUE(timed.starts_with("[00:00] ")) << timed;

    const std::string srt = transcribe("srt");
    const std::string vtt = transcribe("vtt");
    // Cue number 1, then a start within the first ten seconds. The last digit is left open because
    // the exact moment depends on the recogniser.
    EXPECT_TRUE(srt.starts_with("1\n00:00:0")) << srt;
    EXPECT_TRUE(vtt.starts_with("WEBVTT")) << vtt;
    const std::vector<TranscriptText::Cue> fromSRT = TranscriptText::parseSubtitles(srt);
    ASSERT_FALSE(fromSRT.empty());
    // Parsing both files back compares the cues themselves and leaves aside how SubRip and WebVTT
    // write them.
    EXPECT_EQ(TranscriptText::parseSubtitles(vtt), fromSRT);
    EXPECT_NE(fromSRT.front().text.find("forward"), std::string::npos);

    const Json json = Json::parse(transcribe("json"));
    EXPECT_EQ(json["locale"], "en-US");
    ASSERT_FALSE(json["words"].empty());
    // A lower bound and not an exact value, so small differences in the measured length do not
    // matter.
    EXPECT_GE(json["duration"].get<double>(), 2.7);
    // Equal times are allowed, so a word may have no length, but it may not end before it starts.
    for (const Json& word : json["words"])
        EXPECT_LE(word["start"].get<double>(), word["end"].get<double>());

    // A path wins over an asset, whose kept transcript is then not used.
    const Asset quiet = importAsset(SpeechFixtures::get("silence.mp4"));
    // The path holds the same recording as the asset, so the expected text is the srt from above.
    // This needs the recogniser to give the same cues each time it hears the same sound.
    const ToolResult fromPath = call(
        "transcribe_media", {{"path", SpeechFixtures::get("goforward.wav").string()},
                             {"asset_id", speech.id.toString()}, {"format", "srt"}});
    EXPECT_EQ(fromPath.text, srt);
    // The first 35 characters are exactly the length of the expected text. The advice that follows
    // in the full answer is checked in the next test.
    EXPECT_EQ(call("transcribe_media", {{"asset_id", quiet.id.toString()}}).text.substr(0, 35),
              "No speech was heard in English (US)");
}

TEST_F(TalkToolsTest, AFullSizeMovieIsHeardAndSilenceNamesItsLanguage) {
    if (!hasSpeech()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // A phone-sized H.264 movie carrying the speech.
    const fs::path movie = scratch / "tall.mp4";
    // The test picture has no end of its own, so -shortest closes the movie when the speech ends,
    // and timeout stops a run that hangs. The paths stand in single quotes for the shell, so they
    // must not contain one themselves.
    const std::string command =
        "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1080x1920:rate=30 -i '" +
        SpeechFixtures::get("goforward.wav").string() +
        "' -shortest -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
        movie.string() + "'";
    // Any exit status but zero ends the test, including the one timeout gives when it has to stop
    // ffmpeg. The calls below would otherwise report a missing movie instead of the real cause.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const ToolResult heard = call("transcribe_media", {{"path", movie.string()}, {"format", "vtt"}});
    ASSERT_FALSE(heard.isError) << heard.text;
    EXPECT_NE(heard.text.find("forward"), std::string::npos) << heard.text;

    EXPECT_EQ(call("transcribe_media", {{"path", SpeechFixtures::get("silence.mp4").string()}}).text,
              "No speech was heard in English (US). Give the language spoken (language: fr-FR, "
              "en-US, …).");
    // A language the speech models lack is the recogniser's own answer.
    EXPECT_EQ(call("transcribe_media", {{"path", SpeechFixtures::get("goforward.wav").string()},
                                        {"language", "yue-CN"}})
                  .text,
              Transcriber::unsupportedLanguageText);
}

TEST_F(TalkToolsTest, TheTimelineIsHeardInTheOrderOfTheEdit) {
    if (!hasSpeech()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // The montage is opened first without the recording: a project is then open, so the answer is
    // about missing speech and no longer about a missing project.
    Project empty = makeMontageProject();
    open(empty);
    EXPECT_EQ(call("transcribe_media").text, "Nothing on the timeline has speech.");

    const Asset speech = importAsset(SpeechFixtures::get("goforward.wav"));
    Project project = makeMontageProject();
    // The clip starts 2 seconds into the timeline, so the first paragraph is stamped [00:02],
    // while the same recording heard as an asset starts at [00:00]. The times in the answer are
    // those of the edit and not those of the source file.
    Clip clip = makeContentClip(LayerContent::audio(MediaContent{speech.id, {{0, 0}, {1, 1}}}), 2, 2.8);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {clip}));
    open(project);
    const ToolResult timed = call("transcribe_media", {{"format", "timed"}, {"language", ""}});
    ASSERT_FALSE(timed.isError) << timed.text;
    EXPECT_TRUE(timed.text.starts_with("[00:02] ")) << timed.text;
    EXPECT_NE(timed.text.find("forward"), std::string::npos) << timed.text;
}

TEST_F(TalkToolsTest, SaveToWritesOnlyTranscriptsAndNeverThroughALink) {
    if (!hasSpeech()) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const fs::path home = scratch / "home";
    const std::string speech = SpeechFixtures::get("goforward.wav").string();
    // Gives no format, so the answer is plain text and the file it writes is a .txt transcript.
    // The rows below that need another format call the tool directly.
    auto save = [&](const std::string& saveTo) {
        return call("transcribe_media", {{"path", speech}, {"save_to", saveTo}});
    };

    // Missing folders are made; the answer is still the whole text.
    const ToolResult saved = save("~/Talks/new/go.txt");
    ASSERT_FALSE(saved.isError) << saved.text;
    EXPECT_EQ(contentOf(home / "Talks/new/go.txt"), saved.text);

    // An earlier transcript of the same format is replaced.
    writeBytesTo(home / "old.txt", "earlier");
    // Any ordinary words can be a plain text transcript, so "earlier" is enough to count as one
    // here.
    EXPECT_FALSE(save((home / "old.txt").string()).isError);
    EXPECT_EQ(contentOf(home / "old.txt"), saved.text);
    // An .srt file has to hold a real cue to count as a transcript, unlike the .txt above. The
    // file notes.srt below, with its single line of prose, is the opposite case and is kept.
    writeBytesTo(home / "old.srt", "1\n00:00:01,000 --> 00:00:02,000\nearlier\n");
    const ToolResult srt =
        call("transcribe_media", {{"path", speech}, {"format", "srt"}, {"save_to", "~/old.srt"}});
    ASSERT_FALSE(srt.isError) << srt.text;
    EXPECT_EQ(contentOf(home / "old.srt"), srt.text);

    // A file of a transcript's name that holds something else, or another format's transcript,
    // keeps its content.
    writeBytesTo(home / "package.json", R"({"name": "app", "version": "1.0.0"})");
    writeBytesTo(home / "notes.srt", "call the bank\n");
    // The length of 10 is given because the text ends in two zero bytes. Without it the string
    // would stop at the first of them and hold 8 bytes.
    writeBytesTo(home / "binary.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    // The first three files hold no transcript. The last three rows use old.srt and old.txt as the
    // saves above left them, so those saves have to come first: both hold real transcripts, but
    // not in the format now asked for.
    for (const auto& [file, format] : std::vector<std::pair<std::string, std::string>>{
             {"package.json", "json"}, {"notes.srt", "srt"}, {"binary.txt", "text"},
             {"old.srt", "vtt"}, {"old.srt", "text"}, {"old.txt", "json"}}) {
        // Read again for each row, since the check at the end is that this very content is still
        // there.
        const std::string before = contentOf(home / file);
        const ToolResult refused =
            call("transcribe_media", {{"path", speech}, {"format", format}, {"save_to", "~/" + file}});
        EXPECT_TRUE(refused.isError) << file << " " << format;
        // The format called text is written as .txt; the other names are their own extensions, so
        // "vtt" gives ".vtt".
        const std::string extension = format == "text" ? ".txt" : "." + format;
        EXPECT_EQ(refused.text, (home / file).string() + " already exists and is not a " +
                                    extension + " transcript; choose another path.")
            << file << " " << format;
        EXPECT_EQ(contentOf(home / file), before) << file;
    }

    // Other files, and links to them, are refused with nothing written.
    writeBytesTo(home / ".bashrc", "export KEEP=1\n");
    fs::create_symlink(home / ".bashrc", home / "link.txt");
    // The target of this link does not exist. A check that follows links would call the path free,
    // and writing would then create the target, so the link itself has to be noticed. The check on
    // "nowhere" below shows that nothing came through it.
    fs::create_symlink(home / "nowhere", home / "dangling.txt");
    // The pipe has an allowed extension, so only its kind can rule it out. Opening it to write
    // would wait for a reader.
    const fs::path pipe = home / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string bashrc = (home / ".bashrc").string();
    struct Row {
        std::string saveTo;
        std::string message;
    };
    // Each row fails for a reason of its own: the extension, a link to a real file, a link to
    // nothing, a pipe, a folder and a relative path. The message gives the full path even where
    // the call used ~, as the first row shows.
    for (const Row& row : std::vector<Row>{
             {"~/.bashrc", bashrc + " already exists and is not a .txt, .srt, .vtt or .json file."},
             {(home / "link.txt").string(),
              (home / "link.txt").string() + " already exists and is a symbolic link; choose another path."},
             {(home / "dangling.txt").string(),
              (home / "dangling.txt").string() + " already exists and is a symbolic link; choose another path."},
             {pipe.string(), pipe.string() + " already exists and is not a regular file; choose another path."},
             {(home / "Talks").string(), (home / "Talks").string() + " already exists and is a folder; choose another path."},
             {"Talks/relative.txt", "Give an absolute path."}}) {
        const ToolResult refused = save(row.saveTo);
        EXPECT_TRUE(refused.isError) << row.saveTo;
        EXPECT_EQ(refused.text, row.message) << row.saveTo;
    }
    EXPECT_EQ(contentOf(home / ".bashrc"), "export KEEP=1\n");
    EXPECT_FALSE(fs::exists(home / "nowhere"));
    // The folder looked for here is directly in scratch. The one in scratch/home does exist, made
    // by the first save of this test.
    EXPECT_FALSE(fs::exists(scratch / "Talks"));
}

// --- import_subtitles ---------------------------------------------------------------------

std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST_F(TalkToolsTest, ImportReadsTheEncodingsPeopleSend) {
    const std::u16string srt16 =
        u"1\r\n00:00:01,000 --> 00:00:02,500\r\nCafé à 5 €\r\n\r\n2\r\n00:00:03,000 --> "
        u"00:00:04,000\r\nDéjà vu\r\n";
    struct Row {
        std::string name;
        std::string bytes;
    };
    // The same two subtitles in five files, so one expected text serves them all. In cp1252.srt
    // the accents and the euro sign are single bytes, which are not valid UTF-8. The WebVTT row
    // also has times without hours, a cue setting and tags, one of them never closed, and none of
    // these may show in the captions.
    const std::vector<Row> rows{
        {"le.srt", utf16(srt16, false)},
        {"be.srt", utf16(srt16, true)},
        {"utf8.srt",
         "1\n00:00:01,000 --> 00:00:02,500\nCafé à 5 €\n\n2\n00:00:03,000 --> 00:00:04,000\nDéjà vu\n"},
        {"cp1252.srt",
         "1\n00:00:01,000 --> 00:00:02,500\nCaf\xE9 \xE0 5 \x80\n\n2\n00:00:03,000 --> "
         "00:00:04,000\nD\xE9j\xE0 vu\n"},
        {"tags.vtt",
         "WEBVTT\n\n00:01.000 --> 00:02.500 align:start\n<b>Café</b> à <i>5</i> €\n\n00:03.000 "
         "--> 00:04.000\n<v Ana>Déjà vu\n"},
    };
    for (const Row& row : rows) {
        // A fresh project for each row keeps the count at 2; otherwise the captions of earlier
        // rows would be added to it.
        open(makeMontageProject());
        const fs::path file = scratch / "subs" / row.name;
        writeBytesTo(file, row.bytes);
        const ToolResult answer = call("import_subtitles", {{"path", file.string()}});
        EXPECT_EQ(answer.text, "2 subtitles placed, 2 captions on the timeline.") << row.name;
        EXPECT_EQ(captionTexts(), "Café à 5 € | Déjà vu") << row.name;
        const std::vector<Clip> captions = editor().listCaptionClips();
        ASSERT_EQ(captions.size(), 2u) << row.name;
        EXPECT_DOUBLE_EQ(captions[0].start, 1.0);
        EXPECT_DOUBLE_EQ(captions[1].start, 3.0);
        // No style is given, so this is the default look.
        EXPECT_EQ(captions[0].layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::clean);
    }
}

TEST_F(TalkToolsTest, ImportFailuresTextWinsStylesAndCounts) {
    // The text is valid, so the missing project is the only reason left for the refusal.
    EXPECT_EQ(call("import_subtitles", {{"text", "1\n00:00:01,000 --> 00:00:02,000\nHi\n"}}).text,
              noProjectText);
    Project project = makeMontageProject();
    // A caption that is there before any import, starting at 10 seconds. It makes the two numbers
    // in the later answer differ, 2 placed and 3 on the timeline, and shows that an import adds to
    // the captions without replacing them.
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {makeCaptionClip(10, 2, {{"Before", 0, 1, false}})}));
    open(project);
    const Project before = editor().getProject();

    const fs::path pipe = scratch / "subs.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path big = scratch / "big.srt";
    // 21 shifted left by 20 is 21 MiB, or 22,020,096 bytes: just over the 20 MiB named in the
    // message, so the size is the reason for the refusal.
    writeBytesTo(big, std::string(21u << 20, 'x'));
    const std::string noCue =
        "No subtitle could be read: give SubRip (1, 00:00:01,000 --> 00:00:03,000, the text) or "
        "WebVTT, as path or text.";
    struct Row {
        Json arguments;
        std::string message;
    };
    // The messages repeat the path as it was given, so ~ stays unexpanded here, unlike in the
    // answers to save_to. Empty text and an empty path count as absent and give the same answer as
    // no arguments.
    for (const Row& row : std::vector<Row>{
             {{{"path", "~/missing.srt"}}, "No readable subtitle file at ~/missing.srt"},
             {{{"path", pipe.string()}}, "No readable subtitle file at " + pipe.string()},
             {{{"path", "/dev/zero"}}, "No readable subtitle file at /dev/zero"},
             {{{"path", scratch.path().string()}}, "No readable subtitle file at " + scratch.path().string()},
             {{{"path", big.string()}}, "No readable subtitle file at " + big.string() + " (larger than 20 MiB)"},
             {{{"text", "just words"}}, noCue},
             {{{"text", ""}, {"path", ""}}, noCue},
             {Json::object(), noCue}}) {
        const ToolResult result = call("import_subtitles", row.arguments);
        EXPECT_TRUE(result.isError) << row.arguments;
        EXPECT_EQ(result.text, row.message) << row.arguments;
    }
    // The whole project is compared, so a refused import may not leave even a partial change
    // behind.
    EXPECT_EQ(editor().getProject(), before);

    // Text given directly wins over the path, which is not read; "Box" is no look: clean.
    const ToolResult placed = call(
        "import_subtitles",
        {{"text", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n"},
         {"path", pipe.string()},
         {"style", "Box"}});
    EXPECT_EQ(placed.text, "2 subtitles placed, 3 captions on the timeline.");
    const std::vector<Clip> captions = editor().listCaptionClips();
    ASSERT_EQ(captions.size(), 3u);
    for (const Clip& clip : captions)
        if (clip.start < 5)
            EXPECT_EQ(clip.layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::clean);
    EXPECT_EQ(history().back(), "Import subtitles");
    // A single undo has to remove both captions, so the import is one step in the history however
    // many subtitles it places.
    EXPECT_FALSE(call("undo").isError);
    EXPECT_EQ(editor().getProject().timeline, before.timeline);

    // The same word in lower case is a known look. The undo above has left only the earlier
    // caption, so a box found below comes from this import.
    EXPECT_FALSE(call("import_subtitles", {{"text", "WEBVTT\n\n00:01.000 --> 00:02.000\nBoxed\n"},
                                           {"style", "box"}})
                     .isError);
    bool boxed = false;
    for (const Clip& clip : editor().listCaptionClips())
        boxed |= clip.layer.content.get<LayerContent::Caption>()->preset == CaptionPreset::box;
    EXPECT_TRUE(boxed);
}

// --- translate_captions -------------------------------------------------------------------

TEST_F(TalkToolsTest, TranslateReadsNamesAndCodesAndTranslatesWithTheInstalledPair) {
    // The answer to an unknown language, compared whole. Its names are the ones in the schema text
    // of translate_captions, so a new language has to be added in both tests.
    const std::string list =
        "language is one of: Arabic, Chinese (Simplified), Chinese (Traditional), Danish, Dutch, "
        "English, Finnish, French, German, Hebrew, Hindi, Indonesian, Italian, Japanese, Korean, "
        "Malay, Norwegian, Polish, Portuguese (Brazil), Portuguese (Portugal), Russian, Spanish, "
        "Swedish, Thai, Turkish, Ukrainian, Vietnamese (or its code).";
    // The language is valid here, so only the missing project can be refused.
    EXPECT_EQ(call("translate_captions", {{"language", "fr"}}).text, noProjectText);
    open(makeMontageProject());
    // The captions are given the look pop, which is not the default. That lets the end of the test
    // tell a look that was kept from one that was reset to clean.
    ASSERT_FALSE(call("import_subtitles",
                      {{"text",
                        "1\n00:00:00,500 --> 00:00:04,000\nThe weather is very nice today.\n\n2\n"
                        "00:00:05,000 --> 00:00:09,000\nThe children are playing in the garden.\n"},
                       {"style", "pop"}})
                     .isError);
    const Project before = editor().getProject();
    // An unknown name, an unknown code, a number and an empty string get the same answer; the
    // number is not converted to text.
    for (const Json& language : {Json("Klingon"), Json("xx"), Json(7), Json("")})
        EXPECT_EQ(call("translate_captions", {{"language", language}}).text, list) << language;

    // Names and codes are read; a pair this computer lacks leaves the captions as they were.
    for (const char* language : {"fr", "French", "pt-BR"}) {
        // Dereferenced without a check, so each entry of the loop has to be a name or code that
        // parseLanguage knows.
        const std::string code = *Translator::parseLanguage(language);
        const ToolResult result = call("translate_captions", {{"language", language}});
        EXPECT_EQ(result.text.find("language is one of"), std::string::npos) << result.text;
        // The result depends on the pairs installed, so the test asks first and expects either a
        // translation or the exact refusal. After a translation one undo is made, so both branches
        // reach the timeline check below in the same state.
        if (Translator::checkAvailability("en", code) == Translator::Availability::installed) {
            EXPECT_FALSE(result.isError) << result.text;
            EXPECT_FALSE(call("undo").isError);
        } else {
            EXPECT_EQ(result.text, Translator::unsupportedMessage("en", code)) << language;
        }
        EXPECT_EQ(editor().getProject().timeline, before.timeline) << language;
    }

    // The skip stands this late so that the checks above, which adapt to the installed pairs,
    // still run on a computer without this one.
    if (Translator::checkAvailability("en", "es") != Translator::Availability::installed)
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    // "Box" is no look: the captions keep theirs.
    const ToolResult spanish = call("translate_captions", {{"language", "Spanish"}, {"style", "Box"}});
    ASSERT_FALSE(spanish.isError) << spanish.text;
    // The number is read from the timeline and not fixed at the two subtitles imported, so the
    // answer is held to what was really placed.
    const std::size_t made = editor().listCaptionClips().size();
    EXPECT_EQ(spanish.text, std::to_string(made) +
                                " subtitles in Spanish, from English. Undo brings back what was there.");
    // The word for garden in the second subtitle, which shows that the text was really translated.
    // The accent also shows that it came through the translator undamaged.
    EXPECT_NE(captionTexts().find("jardín"), std::string::npos) << captionTexts();
    for (const Clip& clip : editor().listCaptionClips())
        EXPECT_EQ(clip.layer.content.get<LayerContent::Caption>()->preset, CaptionPreset::pop);
    EXPECT_FALSE(call("undo").isError);
    // The undo has to restore the English captions as well as remove the Spanish ones, since the
    // timeline is compared with the one from before the translation.
    EXPECT_EQ(editor().getProject().timeline, before.timeline);
}

}  // namespace
}  // namespace pelmora::testing
