#include "platform/speech/WhisperRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ScratchFolder.h"
#include "platform/core/MemoryPressure.h"
#include "state/MemoryWatch.h"
#include "support/SpeechFixtures.h"
#include "support/WhisperTestModel.h"

namespace pelmora {
namespace {

using testing::SpeechFixtures;

// Lower case, no punctuation, numbers as words: what a word error rate compares.
std::vector<std::string> normalised(const std::string& text) {
    static const std::map<std::string, std::string> numbers = {
        {"0", "zero"}, {"1", "one"},   {"2", "two"},   {"3", "three"}, {"4", "four"},
        {"5", "five"}, {"6", "six"},   {"7", "seven"}, {"8", "eight"}, {"9", "nine"},
        {"10", "ten"}, {"mr", "mister"}};
    std::string cleaned;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u) || c == '\'') cleaned += static_cast<char>(std::tolower(u));
        else cleaned += ' ';
    }
    std::istringstream in(cleaned);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        const auto found = numbers.find(word);
        words.push_back(found != numbers.end() ? found->second : word);
    }
    return words;
}

std::string joined(const std::vector<SpeechRun>& runs) {
    std::string out;
    for (const SpeechRun& run : runs) out += (out.empty() ? "" : " ") + run.text;
    return out;
}

// Word error rate: the edit distance between the word lists over the reference's length.
double wordErrorRate(const std::string& reference, const std::string& heard) {
    const std::vector<std::string> a = normalised(reference);
    const std::vector<std::string> b = normalised(heard);
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
    }
    return a.empty() ? double(b.size()) : double(d[a.size()][b.size()]) / double(a.size());
}

const WhisperRecognizer& tiny() {
    static const WhisperRecognizer recognizer(testing::whisperTinyFolder());
    return recognizer;
}

struct Spoken {
    std::string file;  // under the test data, or "" for an eSpeak NG sentence
    std::string text;
};

// The human recordings of pocketsphinx-testdata with their transcriptions.
const std::vector<Spoken> humanRecordings = {
    {"librivox/sense_and_sensibility_01_austen_64kb-0870.wav",
     "and mister john dashwood had then leisure to consider how much there might be prudently "
     "in his power to do for them"},
    {"librivox/sense_and_sensibility_01_austen_64kb-0880.wav", "he was not an ill disposed young man"},
    {"librivox/sense_and_sensibility_01_austen_64kb-0890.wav",
     "unless to be rather cold hearted and rather selfish is to be ill disposed"},
    {"librivox/sense_and_sensibility_01_austen_64kb-0920.wav",
     "had he married a more amiable woman he might have been made still more respectable than "
     "he was"},
    {"librivox/sense_and_sensibility_01_austen_64kb-0930.wav",
     "he might even have been made amiable himself"},
    {"goforward.raw", "go forward ten meters"},
};

const std::vector<std::string> espeakSentences = {
    "hello and welcome to the show",
    "today we are going to edit a short video for social media",
    "the weather will be sunny tomorrow with a light breeze",
    "please remember to subscribe and leave a comment below",
    "my favourite colour is green and I love long walks",
};

// Each file's word error rate in a table on the test's output, and the mean against the
// target: at most 0.10 on human speech and 0.15 on eSpeak NG at 150 words a minute, with the
// smallest model.
TEST(WhisperRecognizer, WordErrorRatesOnHumanAndSyntheticSpeech) {
    struct Row {
        std::string name;
        double rate;
        std::string heard;
    };
    std::vector<Row> human, synthetic;
    for (const Spoken& spoken : humanRecordings) {
        const std::filesystem::path file =
            spoken.file == "goforward.raw" ? SpeechFixtures::get("goforward.wav")
                                           : testing::speechTestData / spoken.file;
        const std::string heard = joined(tiny().analyze(file, "en-US", {}));
        human.push_back({spoken.file, wordErrorRate(spoken.text, heard), heard});
    }
    for (const std::string& sentence : espeakSentences) {
        const std::string heard =
            joined(tiny().analyze(SpeechFixtures::spokenSentence("en", sentence), "en-GB", {}));
        synthetic.push_back({sentence, wordErrorRate(sentence, heard), heard});
    }
    auto mean = [](const std::vector<Row>& rows) {
        double sum = 0;
        for (const Row& row : rows) sum += row.rate;
        return sum / double(rows.size());
    };
    std::ostringstream table;
    table << "word error rate | file | heard\n";
    for (const auto* rows : {&human, &synthetic}) {
        for (const Row& row : *rows) table << row.rate << " | " << row.name << " | " << row.heard << "\n";
    }
    table << "mean: human " << mean(human) << ", eSpeak NG " << mean(synthetic) << "\n";
    std::cout << table.str();
    EXPECT_LE(mean(human), 0.10) << table.str();
    EXPECT_LE(mean(synthetic), 0.15) << table.str();
}

// Speech, 2 s of silence, speech: no word spans the silence and the second phrase starts
// where its sound does.
TEST(WhisperRecognizer, WordTimesKeepToTheSound) {
    const std::vector<SpeechRun> runs =
        tiny().analyze(SpeechFixtures::get("pause.wav"), "en-US", {true, true});
    ASSERT_GE(runs.size(), 14u) << joined(runs);
    // Where the sound is: the first phrase ends, and the second starts, where the samples
    // leave digital silence.
    std::ifstream in(SpeechFixtures::get("pause.wav"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    // The longest run of near-zero samples is the pause.
    std::size_t bestStart = 0, bestLength = 0, runStart = 0;
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        const bool quiet = i < samples.size() && std::abs(samples[i]) < 30;
        if (!quiet) {
            if (i - runStart > bestLength) {
                bestLength = i - runStart;
                bestStart = runStart;
            }
            runStart = i + 1;
        }
    }
    const double silenceStart = bestStart / 16000.0;
    const double silenceEnd = (bestStart + bestLength) / 16000.0;
    ASSERT_GT(silenceEnd - silenceStart, 1.9);
    std::size_t secondPhrase = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i].timeRange) << runs[i].text;
        const SpeechTimeRange time = *runs[i].timeRange;
        EXPECT_LE(time.start, time.end) << runs[i].text;
        EXPECT_TRUE(time.end <= silenceStart + 0.2 || time.start >= silenceEnd - 0.2)
            << runs[i].text << " spans the pause: " << time.start << "–" << time.end << " against "
            << silenceStart << "–" << silenceEnd;
        if (secondPhrase == runs.size() && time.start >= silenceEnd - 0.2) secondPhrase = i;
    }
    ASSERT_LT(secondPhrase, runs.size());
    EXPECT_EQ(normalised(runs[secondPhrase].text), std::vector<std::string>{"she"});
    EXPECT_NEAR(runs[secondPhrase].timeRange->start, silenceEnd, 0.2);
}

// Silence, a music-like chord and noise are never heard as words.
TEST(WhisperRecognizer, NoWordsWithoutSpeech) {
    for (const char* name : {"tone.wav", "noise.wav", "silence.wav"}) {
        EXPECT_EQ(joined(tiny().analyze(SpeechFixtures::get(name), "en-US", {})), "") << name;
    }
}

// Five minutes of speech go through ten windows without looping: every recording's words come
// back about as often as they were spoken, and the file's end is reached.
TEST(WhisperRecognizer, LongFileDoesNotLoop) {
    const std::vector<SpeechRun> runs = tiny().analyze(SpeechFixtures::get("long.wav"), "en-US", {});
    ASSERT_FALSE(runs.empty());
    const double last = runs.back().timeRange->end;
    EXPECT_GT(last, 280.0);
    EXPECT_LE(last, 300.0);
    const std::vector<std::string> heard = normalised(joined(runs));
    // "dashwood" is said once per round of the five recordings (about 30 s).
    const auto dashwood = std::count(heard.begin(), heard.end(), "dashwood");
    EXPECT_GE(dashwood, 7);
    EXPECT_LE(dashwood, 11);
    // No word sequence repeats back to back (the loop the safeguards stop).
    for (std::size_t length = 3; length <= 8; ++length) {
        for (std::size_t i = 0; i + 2 * length <= heard.size(); ++i) {
            if (std::equal(heard.begin() + i, heard.begin() + i + length, heard.begin() + i + length)) {
                ADD_FAILURE() << "repeats at word " << i;
            }
        }
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_GE(runs[i].timeRange->start, runs[i - 1].timeRange->start);
    }
}

TEST(WhisperRecognizer, LocalesAndLanguages) {
    // Every common locale whose language the model speaks; Cantonese is not one.
    const std::vector<std::string> installed = tiny().installedLocales();
    EXPECT_EQ(installed.size(), 34u);
    EXPECT_EQ(installed.front(), "en-US");
    EXPECT_EQ(std::count(installed.begin(), installed.end(), "yue-CN"), 0);
    EXPECT_EQ(std::count(installed.begin(), installed.end(), "ur-IN"), 1);
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"en-GB", "en-GB"}, {"fr", "fr"},  {"nl-NL", "nl-NL"}, {"yue-CN", {}}, {"xx-YY", {}},
        {"", {}},           {"en US", {}}, {"en-US/..", {}},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(tiny().supportedLocale(identifier), expected) << identifier;
    }
    // A folder without the model has nothing installed and fails with a clear message.
    testing::ScratchFolder empty;
    const WhisperRecognizer none(empty.path());
    EXPECT_TRUE(none.installedLocales().empty());
    try {
        none.analyze(SpeechFixtures::get("goforward.wav"), "en-US", {});
        ADD_FAILURE() << "no error";
    } catch (const SpeechError& error) {
        EXPECT_NE(std::string(error.what()).find("incomplete"), std::string::npos) << error.what();
    }
    EXPECT_THROW(tiny().analyze(SpeechFixtures::get("goforward.wav"), "yue-CN", {}), SpeechError);
}

// A French and a Spanish sentence: their language is the most likely one, and each is
// transcribed in it.
TEST(WhisperRecognizer, FrenchAndSpanishAreDetectedAndTranscribed) {
    const std::vector<std::pair<std::string, std::string>> sentences = {
        {"fr", "bonjour à tous et bienvenue dans notre émission de ce soir"},
        {"es", "buenos días a todos y bienvenidos a nuestro programa de hoy"},
    };
    for (const auto& [language, text] : sentences) {
        const std::filesystem::path file = SpeechFixtures::spokenSentence(language, text);
        const auto languages = tiny().detectLanguages(file);
        ASSERT_FALSE(languages.empty());
        EXPECT_EQ(languages.front().first, language);
        const std::string heard = joined(tiny().analyze(file, language, {}));
        EXPECT_LE(wordErrorRate(text, heard), 0.35) << heard;
    }
}

// Memory pressure read by the memory watch releases the loaded model at either level; the
// next transcription loads it again and hears the same words.
TEST(WhisperRecognizer, MemoryPressureReleasesTheModelUntilItsNextUse) {
    const std::filesystem::path sound = SpeechFixtures::get("goforward.wav");
    const std::string before = joined(tiny().analyze(sound, "en-US", {}));
    ASSERT_FALSE(before.empty());
    for (const double stall : {15.0, 50.0}) {  // a warning, then critical pressure
        ASSERT_TRUE(speechModelLoaded(tiny().modelFolder())) << stall;
        testing::ScratchFolder proc;
        proc.write("pressure/memory", "some avg10=" + std::to_string(stall) +
                                          " avg60=0.00 avg300=0.00 total=12\n"
                                          "full avg10=0.00 avg60=0.00 avg300=0.00 total=3\n");
        MemoryPressureSource source(&MemoryWatch::handleEvent, proc.path());
        source.poll();
        MemoryWatch::handleEased();
        EXPECT_FALSE(speechModelLoaded(tiny().modelFolder())) << stall;
        EXPECT_EQ(joined(tiny().analyze(sound, "en-US", {})), before) << stall;
    }
    EXPECT_TRUE(speechModelLoaded(tiny().modelFolder()));
}

// A damaged checkpoint gives a clear error naming the fault, never a crash.
TEST(WhisperRecognizer, DamagedCheckpointFailsClearly) {
    testing::ScratchFolder folder;
    for (const std::string& file : whisperCheckpointFiles()) {
        std::filesystem::copy_file(testing::whisperTinyFolder() / file, folder.path() / file);
    }
    std::filesystem::resize_file(folder.path() / "model.safetensors", 1000000);
    const WhisperRecognizer damaged(folder.path());
    try {
        damaged.analyze(SpeechFixtures::get("goforward.wav"), "en-US", {});
        ADD_FAILURE() << "no error";
    } catch (const SpeechError& error) {
        EXPECT_NE(std::string(error.what()).find("truncated"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace pelmora
