// The command-line mode: the pelmora program run as a child process, as a script runs it, with
// its temporary folder, configuration folder and locale fixed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/WhisperTestModel.h"
#include "sound/Translator.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and checks its exit status, standard output, standard
// error and the files it leaves. The input media are made once with ffmpeg and shared by all
// tests, while each test has its own scratch folder for settings, homes and results. A test passes
// arguments to the fixture's pelmora(), which fixes the environment, waits for the end and returns
// a HeadlessOutcome to examine. Results are checked further with ffprobe and by comparing decoded
// frames. The recording named here is the source of all speech in the media.
const fs::path speechData = "/usr/share/pocketsphinx/test/data";

// ASSERT_EQ needs a function returning void, and on failure it leaves only this function: the
// caller carries on, with the failure recorded. The timeout ends a stuck ffmpeg after 120 s,
// -nostdin keeps it off the terminal and -y replaces an existing file without asking.
void ffmpeg(const std::string& arguments) {
    const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Quotes a path for the shell that std::system starts, so that spaces do not split it into several
// arguments.
std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an error,
// so callers look for content in the result.
std::string readText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// The media every test reads, made once for the program: "go forward ten meters" (2.8 s) as a
// WAV, in a 3 s 360 × 480 H.264 + AAC movie, and ending at 3 s of a 10 s WAV; 2 s of silence;
// a PNG.
class Media {
public:
    // The local static is built on the first call and destroyed at the end of the program, so
    // ffmpeg makes the files once however many tests run.
    static const Media& get() {
        static Media media;
        return media;
    }
    fs::path at(std::string_view name) const { return folder_ / name; }

private:
    Media() {
        // The recording has no header, so its sample format, rate and channel count must be given
        // before -i.
        const std::string speech = "-f s16le -ar 16000 -ac 1 -i " + quote(speechData / "goforward.raw");
        ffmpeg(speech + " -c:a pcm_s16le " + quote(at("speech.wav")));
        // apad fills up with silence until the whole stream lasts 10 s, which lets a test tell the
        // length of the file from the end of the speech.
        ffmpeg(speech + " -af apad=whole_dur=10 -c:a pcm_s16le " + quote(at("ten.wav")));
        ffmpeg("-f lavfi -i anullsrc=r=16000:cl=mono -t 2 -c:a pcm_s16le " + quote(at("silence.wav")));
        // The test picture is input 0 and has no end of its own; -t 3 stops it. The speech is
        // input 1, resampled and padded to the same 3 s, so both streams end together.
        ffmpeg("-f lavfi -i testsrc=size=360x480:rate=30 " + speech +
               " -filter_complex '[1]aresample=48000,apad=whole_dur=3[a]' -map 0:v -map '[a]' -t 3 "
               "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " +
               quote(at("clip.mp4")));
        ffmpeg("-f lavfi -i color=red:size=32x32 -frames:v 1 " + quote(at("still.png")));
    }
    testing::ScratchFolder folder_;
};

// What one run left behind. A status of -1 means that the program did not start, did not finish in
// time or did not exit normally; the numbers the tests expect are exit codes.
struct HeadlessOutcome {
    int status = -1;
    std::string out;
    std::string err;

    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        // Lines that Qt itself prints about its standard folders are left out, since they are not
        // messages of the program.
        std::istringstream stream(err);
        for (std::string line; std::getline(stream, line);)
            if (!line.starts_with("QStandardPaths:")) lines.push_back(line);
        return lines;
    }
    // Compares whole lines, so extra text before or after the expected message counts as a
    // difference.
    bool printed(const std::string& line) const {
        const auto lines = errorLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// GoogleTest makes a new fixture object for each test, so scratch starts fresh every time, while
// media refers to the one shared set. Several runs within one test share the scratch folder, and
// what one run writes there is seen by the next.
class HeadlessRun : public ::testing::Test {
protected:
    // A fixed environment: the folders of this test, the US English locale, no display.
    HeadlessOutcome pelmora(const QStringList& arguments, const std::optional<fs::path>& home = std::nullopt) {
        // Starts empty: apart from the variables copied below, nothing of the caller's environment
        // reaches the program, so a developer's own settings cannot change a result.
        QProcessEnvironment env;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        // PATH lets the child find other programs, and the three sanitizer variables keep their
        // options in force inside it.
        for (const char* kept : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (system.contains(kept)) env.insert(kept, system.value(kept));
        fs::create_directories(scratch / "tmp");
        fs::create_directories(scratch / "runtime");
        // A runtime folder must be open to its owner alone; Qt complains about wider permissions.
        fs::permissions(scratch / "runtime", fs::perms::owner_all);
        // Home is the scratch folder, which is why "~/gone.mp4" is expected to be reported as
        // gone.mp4 inside scratch.
        env.insert("HOME", QString::fromStdString(scratch.path().string()));
        env.insert("TMPDIR", QString::fromStdString((scratch / "tmp").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((scratch / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((scratch / "data").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((scratch / "runtime").string()));
        env.insert("LANG", "en_US.UTF-8");
        env.insert("LC_ALL", "en_US.UTF-8");
        // The smallest speech model, from the cache the test fixture fills.
        env.insert("HF_HUB_CACHE", QString::fromStdString(testing::speechModelCache()));
        // Written on the first run only; later runs in the same test find the file and keep it.
        if (!fs::exists(scratch / "config" / "pelmora" / "defaults.json")) {
            fs::create_directories(scratch / "config" / "pelmora");
            std::ofstream(scratch / "config" / "pelmora" / "defaults.json")
                << R"({"speechModel": {"text": "openai/whisper-tiny"}})";
        }
        // Without a home the variable is absent, not empty, and the tests then expect any
        // temporary home to be gone afterwards.
        if (home) env.insert("PELMORA_HOME", QString::fromStdString(home->string()));
        QProcess process;
        process.setProcessEnvironment(env);
        // Relative arguments such as "missing.wav" are therefore looked up in scratch, whatever
        // folder the tests were started from.
        process.setWorkingDirectory(QString::fromStdString(scratch.path().string()));
        process.start(pelmora::testing::appBinary(), arguments);
        HeadlessOutcome run;
        // Four minutes for a whole run. When it is not met, the child is killed and waited for
        // before the QProcess goes out of scope, and the outcome returned still has status -1 and
        // empty texts.
        if (!process.waitForStarted() || !process.waitForFinished(240000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "pelmora did not end: " << arguments.join(' ').toStdString();
            return run;
        }
        // After a crash the exit code has no meaning, so -1 is put in its place.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }
    static QString path(const fs::path& file) { return QString::fromStdString(file.string()); }
    // Temporary homes left in this test's temporary folder.
    int temporaryHomes() const {
        // Iterating a folder that does not exist throws, so this is called only after pelmora(),
        // which makes tmp.
        int count = 0;
        for (const auto& entry : fs::directory_iterator(scratch / "tmp"))
            count += entry.path().filename().string().starts_with("pelmora-headless-");
        return count;
    }

    const Media& media = Media::get();
    testing::ScratchFolder scratch;
};

// Built from the translator's own table, so a language added there changes the expected message
// too. The separator is left out before the first name only.
std::string languagesMessage() {
    std::string names;
    for (const auto& language : Translator::languageNames)
        names += (names.empty() ? "" : ", ") + std::string(language.name);
    return "--translate is a language: " + names + " (or its code: fr, es, pt-BR, zh-Hant).";
}

// Every refused option ends before anything is imported, with its line and status, and no
// temporary home is left behind.
TEST_F(HeadlessRun, RefusedOptionsEndWithTheirLineAndStatus) {
    const QString clip = path(media.at("clip.mp4"));
    const QString wav = path(media.at("speech.wav"));
    const std::string looks = "karaoke|pop|box|clean|bounce|pill|neon|gradient|slam";
    struct Case {
        QStringList arguments;
        int status;
        std::string line;
    };
    // The statuses tell the failures apart: 64 for a wrong command line, 66 for an input file that
    // is not there. An empty line means that only the start of the caption usage text is looked
    // for.
    const Case cases[] = {
        {{"--transcribe"}, 64,
         "Usage: Pelmora --transcribe <file> [--language fr-FR] [--translate French] [--format "
         "text|timed|srt|vtt|json] [--out <path>]"},
        {{"--caption"}, 64,
         "Usage: Pelmora --caption <video> [--language en-US] [--translate French] [--words <json>] "
         "[--subtitles <srt|vtt>] [--style " + looks + "] [--max-words 5] [--out <path>]"},
        // A value beginning with "--" is never taken.
        {{"--caption", "--style", "pill"}, 64, ""},
        {{"--transcribe", "missing.wav"}, 66, "No file at " + (scratch / "missing.wav").string()},
        {{"--caption", "~/gone.mp4"}, 66, "No file at " + (scratch / "gone.mp4").string()},
        {{"--transcribe", wav, "--format", "SRT"}, 64,
         "--format is one of text, timed, srt, vtt, json"},
        {{"--caption", clip, "--style", "POP"}, 64,
         "--style is one of karaoke, pop, box, clean, bounce, pill, neon, gradient, slam"},
        // "=" forms mean nothing; the first occurrence wins.
        {{"--caption", clip, "--style=pill", "--style", "POP", "--style", "pill"}, 64,
         "--style is one of karaoke, pop, box, clean, bounce, pill, neon, gradient, slam"},
        {{"--caption", clip, "--translate"}, 64, languagesMessage()},
        {{"--transcribe", wav, "--translate", "Klingon"}, 64, languagesMessage()},
        {{"--caption", clip, "--subtitles", wav, "--translate", "Spanish"}, 64,
         "--subtitles are shown as they are: translate the speech instead, without --subtitles."},
        // Both jobs: the caption run.
        {{"--transcribe", wav, "--caption", "nothing.mp4"}, 66,
         "No file at " + (scratch / "nothing.mp4").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const HeadlessOutcome run = pelmora(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.line.empty()) EXPECT_TRUE(run.printed(c.line)) << run.err;
        if (c.line.empty()) EXPECT_TRUE(run.err.find("Usage: Pelmora --caption") != std::string::npos);
        // Standard output is kept for results, so a refused run must leave it empty for a script
        // reading it.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(temporaryHomes(), 0);
    }
}

// The transcript alone on standard output; the status lines and the summary on standard error.
TEST_F(HeadlessRun, TranscribesAWavAndAMovie) {
    for (const char* name : {"speech.wav", "clip.mp4"}) {
        SCOPED_TRACE(name);
        const HeadlessOutcome run = pelmora({"--transcribe", path(media.at(name))});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Go forward 10 meters.\n");
        EXPECT_TRUE(run.printed("Extracting audio…")) << run.err;
        EXPECT_TRUE(run.printed("Transcribing on this computer…"));
        // Lengths are cut to whole seconds: the 2.8 s recording shows as 0:02, and the movie
        // padded to 3 s as 0:03.
        EXPECT_TRUE(run.printed(std::string("4 words · ") +
                                (name == std::string("clip.mp4") ? "0:03" : "0:02") +
                                " · English (US)"))
            << run.err;
    }
    EXPECT_FALSE(fs::exists(scratch / "tmp" / "pelmora-headless")) << "no temporary home";
    EXPECT_EQ(temporaryHomes(), 0);
}

// The length is the file's when the speech ends before it; --out makes its folder.
TEST_F(HeadlessRun, WritesTheTranscriptToANewFolder) {
    // Neither "new" nor "folder" exists yet, so saving works only if the program makes both
    // levels.
    const fs::path out = scratch / "new" / "folder" / "talk.json";
    const HeadlessOutcome run = pelmora({"--transcribe", path(media.at("ten.wav")), "--format", "json",
                             "--out", path(out)});
    ASSERT_EQ(run.status, 0) << run.err;
    // With --out the transcript goes to the file instead of standard output, and the notice of
    // saving goes to standard error.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.printed("Saved " + out.string())) << run.err;
    EXPECT_TRUE(run.printed("4 words · 0:10 · English (US)")) << run.err;
    const std::string written = readText(out);
    EXPECT_TRUE(written.ends_with("}\n")) << written;
    EXPECT_NE(written.find("\"meters.\""), std::string::npos) << written;
}

TEST_F(HeadlessRun, SilenceAndAnUnsupportedLanguageFail) {
    // Silence is valid audio, so the run gets as far as listening and fails with status 1, not
    // with one of the statuses for bad options or missing files.
    const HeadlessOutcome silent = pelmora({"--transcribe", path(media.at("silence.wav"))});
    EXPECT_EQ(silent.status, 1);
    EXPECT_TRUE(silent.printed(
        "No speech was heard in English (US). Give the language spoken: --language fr-FR"))
        << silent.err;
    EXPECT_EQ(silent.out, "");
    // Cantonese is the one common language the speech models lack.
    const HeadlessOutcome cantonese =
        pelmora({"--transcribe", path(media.at("speech.wav")), "--language", "yue-CN"});
    EXPECT_EQ(cantonese.status, 1);
    EXPECT_TRUE(cantonese.printed("On-device transcription doesn't support this language yet."))
        << cantonese.err;
}

// Spanish SubRip that libavformat's own reader takes.
TEST_F(HeadlessRun, TranslatedSubRip) {
    const HeadlessOutcome run = pelmora({"--transcribe", path(media.at("speech.wav")), "--format", "srt",
                             "--translate", "Spanish"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.printed("Translating to Spanish on this computer…")) << run.err;
    EXPECT_TRUE(run.printed("4 words · 0:02 · English (US), translated to Spanish")) << run.err;
    // The first cue is numbered 1 and starts within the first ten seconds; the exact time is left
    // open, since it comes from the speech model.
    EXPECT_TRUE(run.out.starts_with("1\n00:00:0")) << run.out;
    EXPECT_NE(run.out.find("metros"), std::string::npos) << run.out;
    const fs::path srt = scratch.write("spanish.srt", run.out);
    // Prints one time per subtitle packet. The format is forced with -f srt, so the text has to be
    // readable as SubRip and is not guessed to be something else.
    const std::string probe = "ffprobe -v error -f srt -show_entries packet=pts_time -of csv=p=0 " +
                              quote(srt) + " > " + quote(scratch / "packets.txt");
    ASSERT_EQ(std::system(probe.c_str()), 0);
    // A reader may succeed and still find no cue, so a zero exit status alone would not be enough.
    EXPECT_FALSE(readText(scratch / "packets.txt").empty());
}

// English to German goes to the neural model (the default, from the cache the fixture fills).
TEST_F(HeadlessRun, TranslatedIntoGermanByTheModel) {
    const HeadlessOutcome run = pelmora({"--transcribe", path(media.at("speech.wav")), "--format", "text",
                             "--translate", "German"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.printed("Translating to German on this computer…")) << run.err;
    // The search is case-sensitive: German "Meter" or "Metern" matches here, while the English
    // "meters" must be gone in the check below.
    EXPECT_NE(run.out.find("Meter"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("meters"), std::string::npos) << run.out;
}

// The first video stream's codec and size with the file's duration. The empty and zero defaults
// remain when ffprobe fails, so the caller's comparisons then fail as well.
struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    double duration = 0;
};

// std::system returns only a status, so the answer goes through a file in scratch. The chosen
// output format gives bare lines such as "width=360", which are split at the equals sign; keys
// other than the four known ones are ignored.
Probe probeMovie(const fs::path& movie, const fs::path& scratch) {
    const fs::path answer = scratch / "probe.txt";
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
        "-show_entries format=duration -of default=nw=1 " +
        quote(movie) + " > " + quote(answer);
    Probe probe;
    if (std::system(command.c_str()) != 0) return probe;
    std::istringstream lines(readText(answer));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") probe.codec = value;
        if (key == "width") probe.width = std::stoi(value);
        if (key == "height") probe.height = std::stoi(value);
        if (key == "duration") probe.duration = std::stod(value);
    }
    return probe;
}

// Extracts a single frame through a PNG. Putting -ss before -i seeks in the input, and converting
// to one pixel format lets frames from different movies be compared channel by channel.
QImage frameAt(const fs::path& movie, double seconds, const fs::path& png) {
    ffmpeg("-ss " + std::to_string(seconds) + " -i " + quote(movie) + " -frames:v 1 " + quote(png));
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// The speech captioned in a movie of the clip's own size and length, in a temporary home that
// is gone afterwards; the progress rising by tenths, each at most once.
TEST_F(HeadlessRun, CaptionsAClipFromItsSpeech) {
    // The clip is copied because, without --out, the result is written beside the input;
    // captioning the shared file would leave a movie in the folder all tests read.
    const fs::path clip = scratch / "in" / "clip.mp4";
    fs::create_directories(clip.parent_path());
    fs::copy_file(media.at("clip.mp4"), clip);
    const HeadlessOutcome run = pelmora({"--caption", path(clip), "--style", "pill"});
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path movie = scratch / "in" / "clip.captions.mp4";
    EXPECT_EQ(run.out, movie.string() + "\n");
    const std::vector<std::string> lines = run.errorLines();
    // The number of captions depends on how the speech is split, so any number is taken as long as
    // it does not begin with zero.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::regex_match(line,
                                std::regex("4 words, [1-9][0-9]* captions · English \\(US\\)\\. Exporting…"));
    })) << run.err;
    int last = -1;
    for (const std::string& line : lines) {
        std::smatch found;
        // Other status lines stand between the progress lines and are passed over.
        if (!std::regex_match(line, found, std::regex("Exporting (\\d+) %"))) continue;
        const int percent = std::stoi(found[1]);
        EXPECT_GT(percent, last) << run.err;
        EXPECT_EQ(percent % 10, 0);
        EXPECT_LE(percent, 90);
        last = percent;
    }
    // Fails too when no progress line was printed at all, since last is then still -1.
    EXPECT_EQ(last, 90) << run.err;
    EXPECT_TRUE(run.printed("360 × 480 · 0:03")) << run.err;
    EXPECT_EQ(temporaryHomes(), 0);

    const Probe probe = probeMovie(movie, scratch.path());
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_EQ(probe.width, 360);
    EXPECT_EQ(probe.height, 480);
    // Allows one frame at 30 frames a second plus 0.03 s, about 0.063 s in all, for rounding by
    // the encoder and the container.
    EXPECT_NEAR(probe.duration, 3.0, 1.0 / 30 + 0.03);

    // The lower third, where the caption sits, differs from the source; the top does not much.
    const QImage source = frameAt(clip, 1.5, scratch / "source.png");
    const QImage captioned = frameAt(movie, 1.5, scratch / "captioned.png");
    ASSERT_EQ(source.size(), captioned.size());
    // Mean change per pixel over the rows from top up to, but not including, bottom. Each pixel
    // adds its red, green and blue differences, so the result runs from 0 for equal rows to 765
    // for black against white.
    auto difference = [&](int top, int bottom) {
        long total = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb a = source.pixel(x, y), b = captioned.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        return static_cast<double>(total) / ((bottom - top) * source.width());
    };
    // The export encodes the picture again, so even untouched rows change a little; the two
    // limits, 30 and 15, leave a gap between that and a drawn caption.
    EXPECT_GT(difference(330, 420), 30.0);
    EXPECT_LT(difference(0, 200), 15.0);
}

// A home of the caller's is used and kept, with the captioned project saved in it; a bare word
// list names no language.
TEST_F(HeadlessRun, ACallersHomeKeepsTheProject) {
    const fs::path words = scratch.write(
        "words.json",
        R"([{"text":"go","start":0.3,"end":0.6},{"text":"forward","start":0.6,"end":1.1},)"
        R"({"text":"ten","start":1.2,"end":1.5},{"text":"meters","start":1.5,"end":2.2}])");
    const fs::path home = scratch / "home";
    const fs::path out = scratch / "made" / "out.mp4";
    // Four words at two per caption make the two captions expected below.
    const HeadlessOutcome run = pelmora({"--caption", path(media.at("clip.mp4")), "--words", path(words),
                             "--max-words", "2", "--out", path(out)},
                            home);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.printed("4 words, 2 captions. Exporting…")) << run.err;
    EXPECT_EQ(run.out, out.string() + "\n");
    EXPECT_TRUE(fs::exists(out));
    // Only JSON files that contain a word of the list count, so a project saved without its
    // captions would not satisfy the check.
    int projects = 0;
    for (const auto& entry : fs::directory_iterator(home / "Projects"))
        if (entry.path().extension() == ".json" &&
            readText(entry.path()).find("meters") != std::string::npos)
            ++projects;
    EXPECT_EQ(projects, 1) << "the project with its captions is saved";
    // One video went in, so exactly one regular file is expected; the comparison adds 1 for a file
    // and 0 for a folder.
    int media = 0;
    for (const auto& entry : fs::directory_iterator(home / "Media")) media += entry.is_regular_file();
    EXPECT_EQ(media, 1);
    EXPECT_NE(readText(home / "library.json").find("clip"), std::string::npos);
}

// --max-words is clamped to 1…12 and counts as 5 when it is not a whole number. The export is
// made to fail (its folder cannot be made), after the count of captions is printed.
TEST_F(HeadlessRun, WordsPerCaption) {
    // Fifteen words, one every 0.15 s and each 0.1 s long. The last starts at 14 × 0.15 = 2.1 s
    // and ends at 2.2 s, inside the 3 s clip, so none is lost at its end.
    std::string list = "[";
    for (int i = 0; i < 15; ++i)
        list += (i ? "," : "") + std::string(R"({"text":"word)") + std::to_string(i) +
                R"(","start":)" + std::to_string(i * 0.15) + R"(,"end":)" +
                std::to_string(i * 0.15 + 0.1) + "}";
    list += "]";
    const fs::path transcript = scratch.write(
        "transcript.json", R"({"locale":"en-US","duration":3,"words":)" + list + "}");
    // A plain file takes the name that --out needs as a folder, so the run stops with status 1
    // without the time of a real export.
    scratch.write("blocked", "a file, not a folder");
    struct Case {
        const char* maxWords;
        int captions;
    };
    // 40 is cut to 12, giving captions of 12 and 3 words; 0 is raised to 1, giving 15 captions;
    // "abc" counts as 5, giving 3.
    for (const Case& c : {Case{"40", 2}, Case{"0", 15}, Case{"abc", 3}}) {
        SCOPED_TRACE(c.maxWords);
        const HeadlessOutcome run = pelmora({"--caption", path(media.at("clip.mp4")), "--words",
                                 path(transcript), "--max-words", c.maxWords, "--out",
                                 path(scratch / "blocked" / "out.mp4")});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.printed("15 words, " + std::to_string(c.captions) +
                                " captions · English (US). Exporting…"))
            << run.err;
    }
}

TEST_F(HeadlessRun, WordsFilesThatGiveNothing) {
    struct Case {
        const char* content;
        std::string line;
    };
    // The first two are valid but hold no words, and the message names a language only when the
    // file gives one. The last two cannot be read: 1e999 is too large for a double, and the other
    // is no JSON. For these only the file's name is required in the message, not its wording.
    const Case cases[] = {
        {"[]", "No speech was heard. Give the language spoken: --language en-US"},
        {R"({"locale":"en-US","duration":3,"words":[]})",
         "No speech was heard in English (US). Give the language spoken: --language en-US"},
        {R"([{"text":"go","start":1e999,"end":2}])", ""},
        {"not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const fs::path words = scratch.write("bad words.json", c.content);
        const HeadlessOutcome run = pelmora({"--caption", path(media.at("clip.mp4")), "--words", path(words)});
        EXPECT_EQ(run.status, 1);
        if (!c.line.empty())
            EXPECT_TRUE(run.printed(c.line)) << run.err;
        else
            EXPECT_NE(run.err.find("bad words.json"), std::string::npos) << run.err;
        EXPECT_EQ(temporaryHomes(), 0);
    }
    // The picture exists and can be decoded, so this is not the missing file of status 66 but
    // content of the wrong kind, status 65.
    const HeadlessOutcome picture = pelmora({"--caption", path(media.at("still.png"))});
    EXPECT_EQ(picture.status, 65);
    EXPECT_TRUE(picture.printed("This file isn't a video Pelmora can open.")) << picture.err;
    EXPECT_EQ(temporaryHomes(), 0);
}

// A Windows-1252 subtitle file: the cue after the clip's end is dropped, the one running past
// it is cut (so it still counts); a file of no cues is refused.
TEST_F(HeadlessRun, SubtitleFiles) {
    // The bytes E9, E8, EF and 80 stand alone here, which is not valid UTF-8, so reading the file
    // as UTF-8 only would fail. The lines end in CR LF, as Windows programs write them.
    const fs::path srt = scratch.write(
        "subs.srt",
        "1\r\n00:00:00,200 --> 00:00:01,000\r\nCaf\xE9 cr\xE8me\r\n\r\n"
        "2\r\n00:00:01,500 --> 00:00:09,000\r\nna\xEFve \x80 price\r\n\r\n"
        "3\r\n00:00:05,000 --> 00:00:06,000\r\nafter the end\r\n");
    // The clip lasts 3 s: the first cue fits, the second is cut from 9 s to the end of the clip,
    // and the third, starting at 5 s, is dropped. That leaves 2.
    const HeadlessOutcome run = pelmora({"--caption", path(media.at("clip.mp4")), "--subtitles", path(srt),
                             "--out", path(scratch / "out.mp4")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.printed("2 subtitles. Exporting…")) << run.err;

    // The header is that of a proper WebVTT file, but no line gives a cue's times, so the file is
    // refused for having no cues and not for its format.
    const fs::path empty = scratch.write("empty.vtt", "WEBVTT\n\nnothing here\n");
    const HeadlessOutcome none = pelmora({"--caption", path(media.at("clip.mp4")), "--subtitles", path(empty)});
    EXPECT_EQ(none.status, 65);
    EXPECT_TRUE(none.printed("No subtitle could be read in empty.vtt (SubRip .srt or WebVTT .vtt)."))
        << none.err;
    // The video is there and only the subtitle file is missing; the status is still 66, and the
    // message names the subtitle file.
    const HeadlessOutcome missing = pelmora({"--caption", path(media.at("clip.mp4")), "--subtitles",
                                 path(scratch / "gone.srt")});
    EXPECT_EQ(missing.status, 66);
    EXPECT_TRUE(missing.printed("No file at " + (scratch / "gone.srt").string())) << missing.err;
}

TEST_F(HeadlessRun, TranslatedCaptions) {
    // Giving the words keeps speech recognition out of this test, and the locale in the file
    // supplies the language to translate from.
    const fs::path words = scratch.write(
        "words.json",
        R"({"locale":"en-US","duration":3,"words":[{"text":"Go","start":0.3,"end":0.6},)"
        R"({"text":"forward","start":0.6,"end":1.1},{"text":"ten","start":1.2,"end":1.5},)"
        R"({"text":"meters.","start":1.5,"end":2.2}]})");
    const HeadlessOutcome run = pelmora({"--caption", path(media.at("clip.mp4")), "--words", path(words),
                             "--translate", "Spanish"});
    ASSERT_EQ(run.status, 0) << run.err;
    // With a translation this line ends in the translating notice and holds no caption count; the
    // count comes in a later line, once the translated subtitles exist.
    EXPECT_TRUE(run.printed(
        "4 words · English (US). Translating to Spanish on this computer…"))
        << run.err;
    const std::vector<std::string> lines = run.errorLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::regex_match(line, std::regex("[1-9][0-9]* subtitles in Spanish\\. Exporting…"));
    })) << run.err;
}

}  // namespace
}  // namespace pelmora
