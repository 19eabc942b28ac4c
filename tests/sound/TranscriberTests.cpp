/*
 * Follows a media file on its way to timed words: the sound is extracted into a temporary
 * "pl-audio-" file, a recogniser turns it into runs, and the runs become words sorted by start.
 * Real speech is checked with tolerances, while scripted runs give exact results. Tests on the
 * fixture share a temporary folder that is searched for forgotten sound files after each of them.
 * Files from extractAudio and exportAudio belong to the caller, so the tests that ask for them
 * delete them.
 */
#include "sound/Transcriber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <regex>

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "platform/media/FFmpeg.h"
#include "support/MediaFixtures.h"
#include "support/SpeechFixtures.h"
#include "support/WhisperTestModel.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::MediaFixtures;
using testing::ScratchFolder;
using testing::SpeechFixtures;
using TranscribedWord = Transcriber::Word;

// Drops the times, so that results can be compared by their words alone.
std::vector<std::string> texts(const std::vector<TranscribedWord>& words) {
    std::vector<std::string> out;
    for (const TranscribedWord& word : words) out.push_back(word.text);
    return out;
}

// A recogniser that answers with scripted runs, standing in for languages this computer has
// no model for.
class ScriptedRunsRecognizer : public SpeechRecognizer {
public:
    // Public and changeable, because a test keeps its own pointer to the recogniser it hands to
    // the Transcriber and sets the next answer between two calls.
    std::vector<SpeechRun> runs;
    bool fails = false;

    std::vector<std::string> installedLocales() const override { return {"fr-FR"}; }
    // Accepts the short "fr" too, but answers with the full name, and analyze insists on that one:
    // the resolved locale has to be passed on, not the one asked for.
    std::optional<std::string> supportedLocale(std::string_view id) const override {
        if (id == "fr-FR" || id == "fr") return "fr-FR";
        return std::nullopt;
    }
    std::vector<SpeechRun> analyze(const fs::path& file, const std::string& locale,
                                   const SpeechAnalysisOptions&) const override {
        // The extracted sound must still be on disk here; it may be deleted only once the analysis
        // is over.
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(locale, "fr-FR");
        // Thrown when the sound file already exists, so the fixture's search also covers the
        // clean-up on this path.
        if (fails) throw SpeechError("recogniser broke");
        return runs;
    }
};

// The program's temporary folder is one of its own, set before anything makes a file, so the
// "pl-audio-" files left behind can be counted; fixtures live in subfolders of it.
struct ProgramTemporaryFolder {
    ScratchFolder folder;
    // The member folder is ready before this body runs, so its path can be used. TMPDIR is what
    // std::filesystem::temp_directory_path looks at first on POSIX systems.
    ProgramTemporaryFolder() { ::setenv("TMPDIR", folder.path().c_str(), 1); }
};
// At namespace scope, so the folder outlives every test of the run and is not made anew for each.
const ProgramTemporaryFolder programTemporaryFolder;

class TranscriberTest : public ::testing::Test {
protected:
    // Runs after the test's body, whether it passed or not, so each test on this fixture must have
    // deleted its sound files by then.
    void TearDown() override { EXPECT_EQ(leftovers(), 0) << "temporary files left behind"; }

    static fs::path tmp() { return programTemporaryFolder.folder.path(); }

    // Looks at the top level only. Files that tests put into their own scratch folders, such as
    // folder_, are not counted, whatever their names.
    static int leftovers() {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(tmp())) {
            if (entry.path().filename().string().starts_with("pl-audio-")) ++count;
        }
        return count;
    }

    ScratchFolder folder_;
};

TEST_F(TranscriberTest, RecordingInAMovieBecomesItsWordsInOrder) {
    std::vector<std::string> progress;
    const std::vector<TranscribedWord> words =
        Transcriber().transcribe(SpeechFixtures::get("recording.mp4"), std::nullopt, "en-US",
                                 [&](const std::string& text) { progress.push_back(text); });
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Extracting audio…", "Transcribing on this computer…"}));
    const std::vector<std::string> expected = SpeechFixtures::recordingWords();
    // Recognition of real speech may miss or mishear some words, so two thirds of them in the
    // right order are enough. The division is of whole numbers: of 10 words, 20 / 3 = 6 are
    // needed.
    EXPECT_GE(testing::wordsInOrder(expected, texts(words)), expected.size() * 2 / 3)
        << ::testing::PrintToString(texts(words));
    // Speech runs from 1.0 s to 7.05 s.
    for (const TranscribedWord& word : words) {
        // The limits leave 0.15 s before the speech and 0.2 s after it for imprecise word edges.
        EXPECT_GE(word.start, 0.85) << word.text;
        EXPECT_LE(word.end, 7.25) << word.text;
        EXPECT_LT(word.start, word.end) << word.text;
    }
    EXPECT_TRUE(std::is_sorted(
        words.begin(), words.end(),
        [](const TranscribedWord& a, const TranscribedWord& b) { return a.start < b.start; }));
}

TEST_F(TranscriberTest, RangeTimesCountFromItsStartInBritishEnglish) {
    // The range lasts 18.5 - 12.0 = 6.5 s, and words are timed from its start: one spoken 14.2 s
    // into the movie is reported at 2.2.
    const std::vector<TranscribedWord> words = Transcriber().transcribe(
        SpeechFixtures::get("at14.mp4"), Transcriber::Range{12.0, 18.5}, "en-GB");
    // Also guards words.front() below, which needs at least one word.
    ASSERT_GE(words.size(), 4u) << ::testing::PrintToString(texts(words));
    for (const TranscribedWord& word : words) {
        EXPECT_GE(word.start, 0.0);
        EXPECT_LE(word.end, 6.5);
    }
    EXPECT_NEAR(words.front().start, 2.2, 0.4);  // the speech starts 2 s into the range
}

TEST_F(TranscriberTest, UnsupportedLanguageStopsAfterExtraction) {
    std::vector<std::string> progress;
    try {
        Transcriber().transcribe(SpeechFixtures::get("goforward.wav"), std::nullopt, "yue-CN",
                                 [&](const std::string& text) { progress.push_back(text); });
        // Reached only if nothing was thrown; without it a successful transcription would pass
        // unnoticed.
        ADD_FAILURE() << "transcribed";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "On-device transcription doesn't support this language yet.");
    }
    // The language is refused after the sound was extracted but before transcribing is announced,
    // so the extracted file must be deleted on this path as well.
    EXPECT_EQ(progress, std::vector<std::string>{"Extracting audio…"});
}

TEST_F(TranscriberTest, BadInputFailsClearlyAndLeavesNoFile) {
    const fs::path random = folder_ / "random.mp4";
    {
        std::ofstream out(random, std::ios::binary);
        // A fixed start gives the same bytes on each run, so a failure can be repeated. The
        // unsigned arithmetic wraps around by definition, and the top byte is taken because the
        // low bits of such a generator repeat after few steps.
        std::uint32_t state = 12345;
        for (int i = 0; i < 65536; ++i) {
            state = state * 1664525u + 1013904223u;
            out.put(static_cast<char>(state >> 24));
        }
    }
    const std::string movie = testing::readFile(SpeechFixtures::get("recording.mp4"));
    const fs::path truncated = folder_.write("truncated.mp4", movie.substr(0, movie.size() / 2));
    // With the index first, a movie whose later data is garbage opens, then fails part-way.
    std::string damaged = testing::readFile(SpeechFixtures::get("faststart.mp4"));
    std::uint32_t noise = 99;
    // The first third stays whole, so the file can be opened and the error comes while the sound
    // is being read.
    for (std::size_t i = damaged.size() / 3; i < damaged.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        damaged[i] = static_cast<char>(noise >> 24);
    }
    const fs::path corrupt = folder_.write("corrupt.mp4", damaged);
    // Comparisons of order with NaN are all false, so a check that merely refuses an end at or
    // before the start would let this range through.
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* name;
        fs::path file;
        std::optional<Transcriber::Range> range;
        // Empty stands for files whose error text depends on where reading fails: there any
        // message will do, as long as there is one.
        std::string message;  // exact, or a prefix ending in ": "
    };
    const std::vector<Case> cases = {
        {"no sound", MediaFixtures::get("rate-30.mp4"), std::nullopt, "This clip has no sound."},
        {"random bytes", random, std::nullopt, ""},
        {"truncated", truncated, std::nullopt, ""},
        {"missing", folder_ / "missing.mp4", std::nullopt, ""},
        {"fails part-way", corrupt, std::nullopt, "Couldn't read the sound: "},
        {"range not a number", SpeechFixtures::get("goforward.wav"), Transcriber::Range{nan, 2},
         "Couldn't read the sound: "},
        {"range backwards", SpeechFixtures::get("goforward.wav"), Transcriber::Range{2, 1},
         "Couldn't read the sound: "},
    };
    for (const Case& c : cases) {
        // Adds the case's name to each failure below, since all cases share the same lines.
        SCOPED_TRACE(c.name);
        try {
            Transcriber().transcribe(c.file, c.range, "en-US");
            ADD_FAILURE() << "transcribed";
        } catch (const std::exception& error) {
            const std::string message = error.what();
            EXPECT_FALSE(message.empty());
            if (c.message.ends_with(": ")) {
                // The prefix alone is not enough: the reason must follow it.
                EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size())
                    << message;
                EXPECT_TRUE(dynamic_cast<const AIError*>(&error));
            } else if (!c.message.empty()) {
                EXPECT_EQ(message, c.message);
                EXPECT_TRUE(dynamic_cast<const AIError*>(&error));
            }
        }
        // Counted after each case, so that a forgotten file is blamed on the input that left it;
        // the check after the test would show only the total.
        EXPECT_EQ(leftovers(), 0);
    }
}

TEST_F(TranscriberTest, TwoTranscriptionsAtOnce) {
    const fs::path speech = SpeechFixtures::get("goforward.wav");  // made before the threads
    // Each call makes its own Transcriber. The path is captured by reference, which is fine
    // because the futures are finished before it goes out of scope.
    auto run = [&speech] { return texts(Transcriber().transcribe(speech, std::nullopt, "en-US")); };
    // Without the explicit policy the library may put the work off until get(), and the two would
    // then run one after the other.
    auto first = std::async(std::launch::async, run);
    auto second = std::async(std::launch::async, run);
    const std::vector<std::string> phrase = {"Go", "forward", "10", "meters."};
    // get() rethrows what the thread threw, so an error in either transcription fails the test
    // here.
    EXPECT_EQ(first.get(), phrase);
    EXPECT_EQ(second.get(), phrase);
}

TEST_F(TranscriberTest, ExtractedRangeIsSixteenKilohertzMonoFloatCaf) {
    const fs::path caf =
        Transcriber::extractAudio(SpeechFixtures::get("at14.mp4"), Transcriber::Range{12.0, 18.5});
    // The name carries a random-looking identifier in groups of 8, 4, 4, 4 and 12 capital hex
    // digits, so that extractions at the same time do not share a file.
    EXPECT_TRUE(
        std::regex_match(caf.filename().string(),
                         std::regex("pl-audio-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.caf")));
    EXPECT_EQ(caf.parent_path(), tmp());

    av::InputContext input = av::openInput(caf);
    ASSERT_TRUE(input);
    EXPECT_STREQ(input->iformat->name, "caf");
    const AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_PCM_F32LE);
    EXPECT_EQ(stream->codecpar->sample_rate, 16000);
    EXPECT_EQ(stream->codecpar->ch_layout.nb_channels, 1);
    std::int64_t samples = 0;
    av::Packet packet = av::makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // One channel of 32-bit floats makes 4 bytes a sample, so the packet's size gives the
        // count without decoding.
        samples += packet->size / 4;
        av_packet_unref(packet.get());
    }
    // 6.5 s at 16000 Hz are 104000 samples, and 16 samples are one millisecond.
    EXPECT_NEAR(static_cast<double>(samples), 6.5 * 16000, 16);  // within 1 ms

    // Must happen in the test: extractAudio leaves the file to its caller, and the fixture would
    // count it as left behind.
    Transcriber::removeFile(caf);
    EXPECT_FALSE(fs::exists(caf));
    Transcriber::removeFile(caf);  // a second time is no error
}

TEST_F(TranscriberTest, ExportedRangeIsAacLastingTheRange) {
    const fs::path m4a =
        Transcriber::exportAudio(SpeechFixtures::get("at14.mp4"), Transcriber::Range{12.0, 18.5});
    EXPECT_TRUE(m4a.filename().string().starts_with("pl-audio-"));
    EXPECT_EQ(m4a.extension(), ".m4a");
    av::InputContext input = av::openInput(m4a);
    ASSERT_TRUE(input);
    const AVStream* stream = av::firstStream(*input, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_AAC);
    // The container's duration is in units of AV_TIME_BASE, a millionth of a second. AAC stores
    // sound in blocks of a fixed number of samples, so the length need not match the range
    // exactly.
    EXPECT_NEAR(static_cast<double>(input->duration) / AV_TIME_BASE, 6.5, 0.03);
    Transcriber::removeFile(m4a);  // the caller's to delete

    try {
        Transcriber::exportAudio(MediaFixtures::get("rate-30.mp4"), std::nullopt);
        ADD_FAILURE() << "exported";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), "This clip has no sound.");
    }
}

TEST_F(TranscriberTest, CreatedSoundFileOpensWithItsSamples) {
    const fs::path file = folder_ / "voice.caf";
    {
        // The inner block destroys the writer before the file is opened again for reading.
        auto writer = Transcriber::createAudioFile(file, {22050, 1, AudioSampleFormat::float32});
        std::vector<float> samples(22050);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(i * 0.05f) * 0.5f;
        writer->write(samples.data(), samples.size());
        writer->finish();
    }
    auto reader = Transcriber::openAudioFile(file);
    EXPECT_EQ(reader->sampleRate(), 22050);
    EXPECT_EQ(reader->channels(), 1);
    // Larger than the file's 22050 samples, so the count returned by read shows where the sound
    // ends.
    std::vector<float> back(30000);
    ASSERT_EQ(reader->read(back.data(), back.size()), 22050u);
    // The first sample, an early one and the very last. The expected values come from the same
    // float expression that made them, and float32 storage does not round them.
    for (std::size_t i : {0u, 100u, 22049u}) EXPECT_FLOAT_EQ(back[i], std::sin(i * 0.05f) * 0.5f);
    EXPECT_THROW(Transcriber::openAudioFile(folder_ / "missing.caf"), MediaError);
}

TEST_F(TranscriberTest, DurationOfMovieTextAndNothing) {
    EXPECT_NEAR(Transcriber::loadDuration(SpeechFixtures::get("recording.mp4")), 7.5, 0.05);
    // A file that is no media, or is not there at all, has the duration 0 and raises no error, so
    // callers cannot tell these cases apart by the result.
    EXPECT_EQ(Transcriber::loadDuration(folder_.write("notes.txt", "just some words\n")), 0.0);
    EXPECT_EQ(Transcriber::loadDuration(folder_ / "missing.mp4"), 0.0);
}

TEST_F(TranscriberTest, ScriptedLanguageAndRecogniserFailure) {
    auto recognizer = std::make_shared<ScriptedRunsRecognizer>();
    // Given with the later word first, so the expected order comes about only if the words are
    // sorted by time.
    recognizer->runs = {{"monde", SpeechTimeRange{1.0, 1.5}, std::nullopt},
                        {"bonjour", SpeechTimeRange{0.5, 1.0}, std::nullopt}};
    const Transcriber transcriber(recognizer);
    EXPECT_EQ(
        texts(transcriber.transcribe(SpeechFixtures::get("goforward.wav"), std::nullopt, "fr-FR")),
        (std::vector<std::string>{"bonjour", "monde"}));
    // The Transcriber shares this object, so the change applies to its next call.
    recognizer->fails = true;
    EXPECT_THROW(transcriber.transcribe(SpeechFixtures::get("goforward.wav"), std::nullopt, "fr"),
                 SpeechError);
}

TEST(TranscriberWords, RunsBecomeWords) {
    using Runs = std::vector<SpeechRun>;
    struct Case {
        const char* name;
        Runs runs;
        std::vector<TranscribedWord> words;
        // The sum over all runs, not an average. A run without a confidence adds nothing, while
        // one that yields no word still counts: 0.75 for the skipped run and 0.5 for the kept one
        // make 1.25.
        double confidence;
    };
    // A run's time is divided evenly among its words: "two words" from 2 to 3 gives each 0.5 s.
    // Empty pieces are dropped before the division, or the extra blanks in the second case would
    // shorten the words. In the last case b1 ends after b2 but stays ahead of it, which shows that
    // only starts are compared.
    const std::vector<Case> cases = {
        {"two words share the run",
         {{"two words", SpeechTimeRange{2, 3}, 0.5}},
         {{"two", 2.0, 2.5}, {"words", 2.5, 3.0}},
         0.5},
        {"blanks trimmed, empty pieces dropped",
         {{"\n  one   two \t", SpeechTimeRange{0, 1}, std::nullopt}},
         {{"one", 0, 0.5}, {"two", 0.5, 1}},
         0},
        {"spaces only", {{"   ", SpeechTimeRange{0, 1}, 0.25}}, {}, 0.25},
        {"no range: skipped, confidence counted",
         {{"lost", std::nullopt, 0.75}, {"kept", SpeechTimeRange{1, 2}, 0.5}},
         {{"kept", 1, 2}},
         1.25},
        {"sorted by start, equal starts keep their order",
         {{"c", SpeechTimeRange{3, 4}, {}},
          {"a", SpeechTimeRange{1, 2}, {}},
          {"b1", SpeechTimeRange{2, 3}, {}},
          {"b2", SpeechTimeRange{2, 2.5}, {}}},
         {{"a", 1, 2}, {"b1", 2, 3}, {"b2", 2, 2.5}, {"c", 3, 4}},
         0},
    };
    for (const Case& c : cases) {
        const Transcriber::Analysis analysis = Transcriber::buildWords(c.runs);
        EXPECT_EQ(analysis.words, c.words) << c.name;
        EXPECT_DOUBLE_EQ(analysis.confidenceSum, c.confidence) << c.name;
    }
}

TEST(TranscriberRemoveFile, RemovesAFileAndLeavesEverythingElse) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "pl-audio.m4a";
    const fs::path neighbour = scratch.path() / "keep.m4a";
    // The unnamed stream is closed at the end of the statement, so the file is complete on disk
    // before the removal.
    std::ofstream(file) << "sound";
    std::ofstream(neighbour) << "other";
    Transcriber::removeFile(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(neighbour));
    // Gone already, or in a folder that does not exist: nothing thrown, nothing else touched.
    EXPECT_NO_THROW(Transcriber::removeFile(file));
    EXPECT_NO_THROW(Transcriber::removeFile(scratch.path() / "missing" / "file.m4a"));
    // A folder is not a file: a folder with something in it stays.
    fs::create_directory(scratch.path() / "folder");
    // Something inside makes the folder one that a plain remove would refuse with an error, and
    // that error must not reach the caller.
    std::ofstream(scratch.path() / "folder" / "inside.m4a") << "x";
    EXPECT_NO_THROW(Transcriber::removeFile(scratch.path() / "folder"));
    EXPECT_TRUE(fs::exists(scratch.path() / "folder" / "inside.m4a"));
    EXPECT_TRUE(fs::exists(neighbour));
}

}  // namespace
}  // namespace pelmora
