#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ScratchFolder.h"
#include "sound/ScriptedRecognizer.h"
#include "sound/Transcriber.h"
#include "support/SpeechFixtures.h"
#include "support/WhisperTestModel.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::ScriptedRecognizer;
using testing::spokenRuns;

// Sounds with loud marks of 1, 2 and 3 s at 10 %, 45 % and 75 % of 100 s, so the analysed
// sample tells where it was taken; and a 25 s sound marked at its start.
struct Sounds {
    ScratchFolder folder;
    fs::path hundred = folder / "hundred.wav";
    fs::path short25 = folder / "short.wav";
    Sounds() {
        testing::makeSound(
            hundred, "0.5*(between(t,10,11-1e-6)+between(t,45,47-1e-6)+between(t,75,78-1e-6))",
            100);
        testing::makeSound(short25, "0.5*between(t,0,0.5-1e-6)", 25);
    }
};
const Sounds& sounds() {
    static const Sounds made;
    return made;
}

class LocaleChoiceTest : public ::testing::Test {
protected:
    const Sounds& media = sounds();  // made before TMPDIR points at `temporary`
    ScratchFolder temporary;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    Transcriber transcriber{recognizer};

    std::vector<std::string> analysedLocales() const {
        std::vector<std::string> locales;
        for (const auto& call : recognizer->calls()) locales.push_back(call.locale);
        return locales;
    }
    void TearDown() override {
        // Every sample deleted.
        for (const auto& entry : fs::directory_iterator(temporary.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("pl-audio-")) << entry.path();
    }
};

TEST_F(LocaleChoiceTest, OneCandidatePerInstalledLanguage) {
    const struct {
        std::vector<std::string> installed;
        std::string preferred;
        std::vector<std::string> candidates;  // in the order they are tried
    } cases[] = {
        {{"fr-FR", "en-US", "de-DE", "en-GB"}, "en-GB", {"de-DE", "en-GB", "fr-FR"}},
        {{"fr-FR", "en-GB", "de-DE", "en-US"}, "de-DE", {"de-DE", "en-US", "fr-FR"}},
        {{"en-US", "fr-BE", "fr-CA"}, "de-DE", {"en-US", "fr-CA"}},  // common-table order
        {{"en-US", "fr-MA", "fr-LU"}, "de-DE", {"en-US", "fr-MA"}},  // the platform's order
        {{"en-US", "EN_gb", "nl-NL"}, "EN_gb", {"EN_gb", "nl-NL"}},
    };
    for (const auto& c : cases) {
        auto scripted = std::make_shared<ScriptedRecognizer>();
        scripted->installed = c.installed;
        EXPECT_EQ(Transcriber(scripted).chooseInstalledLocale(media.short25, c.preferred),
                  std::nullopt);  // nobody heard anything
        std::vector<std::string> tried;
        for (const auto& call : scripted->calls()) {
            tried.push_back(call.locale);
            EXPECT_TRUE(call.confidence);
        }
        EXPECT_EQ(tried, c.candidates) << c.preferred;
    }
}

TEST_F(LocaleChoiceTest, FewerThanTwoLanguagesTranscribeNothing) {
    for (const std::vector<std::string>& installed :
         {std::vector<std::string>{}, {"en-US"}, {"en-US", "en-GB"}}) {
        recognizer->installed = installed;
        recognizer->heard["en-US"] = spokenRuns(20);
        EXPECT_EQ(transcriber.chooseInstalledLocale(media.hundred, "en-US"), std::nullopt);
    }
    EXPECT_TRUE(recognizer->calls().empty());
}

TEST_F(LocaleChoiceTest, SamplesAndRetries) {
    recognizer->installed = {"en-US", "de-DE"};
    recognizer->heard["en-US"] = spokenRuns(5, 0.5, 0.5);  // 2.5: not enough
    // A short clip: one sample from 0, no retry.
    EXPECT_EQ(transcriber.chooseInstalledLocale(media.short25, "en-US"), std::nullopt);
    std::vector<ScriptedRecognizer::Call> calls = recognizer->calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_NEAR(call.seconds, 25, 0.01);
        EXPECT_NEAR(call.markSeconds, 0.5, 0.01);
    }

    // 100 s without a winner: samples from 10, 45 and 75 s, each tried in both languages.
    auto longer = std::make_shared<ScriptedRecognizer>();
    longer->installed = {"en-US", "de-DE"};
    longer->heard = recognizer->heard;
    EXPECT_EQ(Transcriber(longer).chooseInstalledLocale(media.hundred, "en-US"), std::nullopt);
    calls = longer->calls();
    ASSERT_EQ(calls.size(), 6u);
    const double lengths[] = {30, 30, 25}, marks[] = {1, 2, 3};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].locale, i % 2 == 0 ? "de-DE" : "en-US");
        EXPECT_NEAR(calls[i].seconds, lengths[i / 2], 0.01) << i;
        EXPECT_NEAR(calls[i].markSeconds, marks[i / 2], 0.01) << i;
    }
}

TEST_F(LocaleChoiceTest, Scores) {
    recognizer->installed = {"en-US", "de-DE", "fr-FR", "es-ES"};
    // 8 words without confidence score 4.0 and beat 5 words of confidence 0.5 (2.5).
    recognizer->heard["de-DE"] = spokenRuns(8);
    recognizer->heard["en-US"] = spokenRuns(5, 0.5, 0.5);
    recognizer->heard["fr-FR"] = {{"   ", SpeechTimeRange{0, 1}, 0.9}};  // no word, 0.9
    EXPECT_EQ(transcriber.chooseInstalledLocale(media.hundred, "en-US"), "de-DE");
    EXPECT_EQ(recognizer->calls().size(), 4u);  // the first sample settled it

    // Equal scores: the identifier that sorts first; a failing candidate is left out.
    auto tied = std::make_shared<ScriptedRecognizer>();
    tied->installed = {"fr-FR", "de-DE", "en-US"};
    tied->heard["fr-FR"] = spokenRuns(8);
    tied->heard["de-DE"] = spokenRuns(4, 0.5, 1.0);
    tied->heard["en-US"] = spokenRuns(20, 0.5, 0.9);
    tied->failing = {"en-US"};
    EXPECT_EQ(Transcriber(tied).chooseInstalledLocale(media.short25, "en-US"), "de-DE");

    // A winner with confidences: their sum.
    auto confident = std::make_shared<ScriptedRecognizer>();
    confident->installed = {"en-US", "de-DE"};
    confident->heard["en-US"] = spokenRuns(4, 0.5, 0.8);  // 3.2
    confident->heard["de-DE"] = spokenRuns(6);            // 3.0
    EXPECT_EQ(Transcriber(confident).chooseInstalledLocale(media.short25, "de-DE"), "en-US");
}

TEST_F(LocaleChoiceTest, MediaWithoutSoundGivesNothing) {
    recognizer->installed = {"en-US", "de-DE"};
    recognizer->heard["de-DE"] = spokenRuns(20);
    const fs::path notMedia = temporary.write("notes.txt", "not a sound");
    EXPECT_EQ(transcriber.chooseInstalledLocale(notMedia, "en-US"), std::nullopt);
    EXPECT_EQ(transcriber.chooseInstalledLocale(temporary / "missing.wav", "en-US"), std::nullopt);
    EXPECT_TRUE(recognizer->calls().empty());
    fs::remove(notMedia);
}

// Every common locale whose language Whisper speaks is installed with its model; "auto" reads
// the language of a French or a Spanish sentence from the model in one pass and keeps the
// preferred region among a language's locales.
TEST(LocaleChoice, ThisComputerHearsTheLanguageSpoken) {
    const std::vector<std::string> installed = Transcriber().recognizer().installedLocales();
    EXPECT_EQ(installed.size(), 34u);
    EXPECT_EQ(std::count(installed.begin(), installed.end(), "fr-CA"), 1);
    EXPECT_EQ(Transcriber().chooseInstalledLocale("/nonexistent.wav", "en-US"), std::nullopt);
    struct Case {
        std::string language, text, preferred, expected;
    };
    const std::vector<Case> cases = {
        {"fr", "bonjour à tous et bienvenue dans notre émission de ce soir", "en-US", "fr-FR"},
        {"fr", "bonjour à tous et bienvenue dans notre émission de ce soir", "fr-CA", "fr-CA"},
        {"es", "buenos días a todos y bienvenidos a nuestro programa de hoy", "en-GB", "es-ES"},
    };
    for (const Case& c : cases) {
        const fs::path file = testing::SpeechFixtures::spokenSentence(c.language, c.text);
        const std::optional<std::string> chosen = Transcriber().chooseInstalledLocale(file, c.preferred);
        ASSERT_EQ(chosen, std::optional<std::string>(c.expected)) << c.text;
        std::string heard;
        for (const TranscriptWord& word : Transcriber().transcribe(file, std::nullopt, *chosen)) {
            heard += word.text + " ";
        }
        // Heard in its own language, not as English.
        EXPECT_NE(heard.find(c.language == "fr" ? "bienvenue" : "bienvenidos"), std::string::npos)
            << heard;
    }
}

TEST(LocaleNames, LanguageCodesAndEnglishNames) {
    const std::pair<const char*, const char*> codes[] = {
        {"en-US", "en"}, {"EN_us", "en"}, {"en", "en"}, {"yue-CN", "yue"}, {"", ""}, {"-US", ""},
    };
    for (const auto& [locale, code] : codes) EXPECT_EQ(Transcriber::languageCode(locale), code);

    const std::pair<const char*, const char*> names[] = {
        {"zh-HK", "Chinese (Hong Kong)"},
        {"en-US", "English (US)"},
        {"yue-CN", "Cantonese"},
        {"nl-NL", "Dutch (Netherlands)"},      // outside the table: the locale service's name
        {"en-us", "English (United States)"},  // the table matches exactly
        {"sv_SE", "Swedish (Sweden)"},
        {"qq-ZZ", "qq-ZZ"},  // unknown: the identifier itself
        {"xyz", "xyz"},
        {"not a locale", "not a locale"},
        {"", ""},
    };
    for (const auto& [locale, name] : names) EXPECT_EQ(Transcriber::describeLocale(locale), name);
}

}  // namespace
}  // namespace pelmora
