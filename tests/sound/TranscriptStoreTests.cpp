/*
 * Drives a TranscriptStore over a scripted recogniser that records its calls, so a test can tell a
 * cached answer from a new transcription. A typical test scripts what is heard, loads or saves
 * through the store, then looks at the result, the number of calls and the files in the cache
 * folder. A second store opened on the same folder shows what the files alone give back. The
 * fixture gives each test its own folders and asset id, while the sixty-second sound is made once
 * and shared. Sentence grouping is tested without a store, and the last test uses the default
 * transcriber on a real recording.
 */
#include "model/Json.h"
#include "sound/TranscriptStore.h"

#include <thread>

#include <gtest/gtest.h>

#include "sound/TranscriptPrinters.h"

#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "sound/ScriptedRecognizer.h"
#include "support/WhisperTestModel.h"
#include "sound/SoundTestHome.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::ScriptedRecognizer;
using Words = std::vector<TranscriptWord>;

// A 60 s sound without speech, made once: the scripted recogniser decides what is heard.
const fs::path& sixtySeconds() {
    // `folder` is declared before `file` because the lambda that initialises `file` writes into
    // it. Both are built on the first call and live until the program ends, so the returned
    // reference stays valid.
    static ScratchFolder folder;
    static const fs::path file = [] {
        const fs::path out = folder / "sixty.wav";
        testing::makeSound(out, "0.3*sin(2*PI*300*t)", 60);
        return out;
    }();
    return file;
}

// The media library knows the asset with the given length.
Uuid registerAsset(double duration) {
    testing::soundTestHome();
    Asset asset;
    asset.id = Uuid::random();
    asset.kind = AssetKind::audio;
    asset.fileName = asset.id.toString() + ".wav";
    asset.duration = duration;
    // The list is reached through shared(), not through the fixture, so the random id is what
    // keeps this asset apart from those of other tests.
    AssetFiles::shared().replace({asset});
    return asset.id;
}

// Members are initialised in the order they are declared, and later ones use earlier ones:
// `tmpdir` needs `temporary`, and `store` needs `recognizer` and `cache`. Keep that order when
// adding a member.
class TranscriptStoreTest : public ::testing::Test {
protected:
    // Made before TMPDIR points at `temporary`.
    const fs::path& media = sixtySeconds();
    const fs::path& home = testing::soundTestHome();
    ScratchFolder cache;
    ScratchFolder temporary;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    // Kept here as well as handed to the transcriber, so a test can script the same object that
    // the store ends up asking.
    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    TranscriptStore store{Transcriber(recognizer), cache.path()};
    // Not registered in the media library, so the store can't learn a length for it there; a test
    // that needs one calls registerAsset.
    const Uuid asset = Uuid::random();

    // Spells the file name out instead of asking makeKey, so a change in the store's naming makes
    // tests fail.
    fs::path fileOf(const std::string& locale) const {
        return cache / (asset.toString() + "." + locale + ".json");
    }
    std::size_t transcriptions() const { return recognizer->calls().size(); }
    // GoogleTest runs this before the members are destroyed, so `temporary` can still be listed.
    void TearDown() override {
        // Every temporary sound file is gone, whatever happened.
        for (const auto& entry : fs::directory_iterator(temporary.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("pl-audio-")) << entry.path();
    }
};

TEST(Sentences, Grouping) {
    using testing::spokenRuns;
    EXPECT_TRUE(Transcriber::groupSentences({}, 0.7).empty());

    // A pause of exactly 0.7 s does not split; a longer one does.
    std::vector<Sentence> sentences =
        Transcriber::groupSentences({{"one", 0, 1.0}, {"two", 1.7, 2.0}, {"three", 2.71, 3}}, 0.7);
    // A pause runs from the end of one word to the start of the next: 1.7 - 1.0 = 0.7 joins "two"
    // to "one", while 2.71 - 2.0 = 0.71 starts a new sentence.
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0], (Sentence{0, "one two", 0, 2.0, {{"one", 0, 1.0}, {"two", 1.7, 2.0}}}));
    EXPECT_EQ(sentences[1].id, 1);
    EXPECT_EQ(sentences[1].text, "three");

    // "?" closes a sentence, "…" and "。" do not; unspaced words are still joined with spaces.
    sentences = Transcriber::groupSentences(
        {{"why?", 0, 0.2}, {"well…", 0.3, 0.5}, {"そう。", 0.6, 0.8}, {"です!", 0.9, 1}}, 0.7);
    // The pauses here are 0.1 s, far below the limit, so only the marks can split these words.
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].text, "why?");
    EXPECT_EQ(sentences[1].text, "well… そう。 です!");
    EXPECT_DOUBLE_EQ(sentences[1].start, 0.3);
    EXPECT_DOUBLE_EQ(sentences[1].end, 1);

    // 45 words without marks or pauses: 40 and 5.
    Words words;
    // Each word ends 0.1 s before the next starts, so neither a pause nor a mark interferes and
    // the limit of 40 words shows on its own.
    for (int i = 0; i < 45; ++i) words.push_back({"w", i * 0.3, i * 0.3 + 0.2});
    sentences = Transcriber::groupSentences(words, 0.7);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences[0].words.size(), 40u);
    EXPECT_EQ(sentences[1].words.size(), 5u);
    // Ids start from 0 again in each call, although earlier calls have already handed some out.
    EXPECT_EQ(sentences[1].id, 1);

    // JSON: every member required.
    const Json json = json::encode(sentences[1]);
    EXPECT_EQ(json::decode<Sentence>(json), sentences[1]);
    for (const char* member : {"id", "text", "start", "end", "words"}) {
        // Each round starts from a full copy, so exactly one member is missing at a time.
        Json lacking = json;
        lacking.erase(member);
        EXPECT_THROW(json::decode<Sentence>(lacking), JsonDecodeError) << member;
    }
    Json fractional = json;
    // An id that isn't whole must be refused, not cut down to 1.
    fractional["id"] = 1.5;
    EXPECT_THROW(json::decode<Sentence>(fractional), JsonDecodeError);
}

// Two threads ask for the same asset and locale while the recogniser is held. The steps must stay
// in this order: hold before the first thread starts, wait until its call has reached the
// recogniser, then start the second. Otherwise the second thread could become the one that
// transcribes, or find a finished transcript instead of joining.
TEST_F(TranscriptStoreTest, CallersDuringOneTranscriptionShareIt) {
    recognizer->heard["en-US"] = testing::spokenRuns(3);
    recognizer->heard["en-US"].push_back({"last.", SpeechTimeRange{61, 62.5}, std::nullopt});
    recognizer->hold();

    // Read by the test only after both threads are joined, so these need no lock.
    std::vector<std::string> firstProgress, secondProgress;
    Transcript first, second;
    std::thread a([&] {
        first = store.loadTranscript(asset, sixtySeconds(), "en-US", [&](const std::string& text) {
            firstProgress.push_back(text);
        });
    });
    recognizer->waitForCalls(1);
    std::thread b([&] {
        second = store.loadTranscript(asset, sixtySeconds(), "en-US", [&](const std::string& text) {
            secondProgress.push_back(text);
        });
    });
    while (store.waitingCallers(asset, "en-US") < 2) std::this_thread::yield();
    // Two waiting callers means that the one who started the transcription is counted along with
    // the joiner. Releasing before the count reaches 2 could let the second caller arrive after
    // the end and be served from the cache.
    recognizer->release();
    a.join();
    b.join();

    EXPECT_EQ(transcriptions(), 1u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.locale, "en-US");
    ASSERT_EQ(first.words.size(), 4u);
    EXPECT_DOUBLE_EQ(first.duration, 62.5);  // the last word ends after the media's 60 s
    EXPECT_EQ(firstProgress, (std::vector<std::string>{Transcriber::extractingText,
                                                       Transcriber::transcribingText}));
    EXPECT_TRUE(secondProgress.empty());  // a joiner sees no progress
    EXPECT_EQ(store.waitingCallers(asset, "en-US"), 0u);

    // Cached compactly on disk; a fresh store reads it without transcribing.
    ASSERT_TRUE(fs::exists(fileOf("en-US")));
    EXPECT_EQ(testing::readFile(fileOf("en-US")).find('\n'), std::string::npos);
    // The fresh store gets the same recogniser, so the call count of 1 below also shows that this
    // store didn't ask it.
    TranscriptStore fresh{Transcriber(recognizer), cache.path()};
    EXPECT_EQ(fresh.loadTranscript(asset, sixtySeconds(), "en-US"), first);
    EXPECT_EQ(fresh.latestTranscript(asset), first);
    EXPECT_EQ(transcriptions(), 1u);
}

TEST_F(TranscriptStoreTest, AFailureCachesNothingAndTheNextCallTranscribes) {
    recognizer->failing = {"en-US"};
    try {
        store.loadTranscript(asset, sixtySeconds(), "en-US");
        // Without this a call that returns normally would skip the catch block and pass unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const SpeechError& error) {
        EXPECT_STREQ(error.what(), "The recogniser stopped.");
    }
    // Nothing of the failed run may stay behind, neither a waiting caller nor a file nor a
    // remembered transcript, or the last call of this test could be answered from it.
    EXPECT_EQ(store.waitingCallers(asset, "en-US"), 0u);
    EXPECT_FALSE(fs::exists(fileOf("en-US")));
    EXPECT_EQ(store.readTranscript(asset, "en-US"), std::nullopt);

    // The transcriber's own refusal passes through as it is.
    try {
        store.loadTranscript(asset, sixtySeconds(), "fr-FR");
        ADD_FAILURE() << "no failure";
    } catch (const AIError& error) {
        EXPECT_STREQ(error.what(), Transcriber::unsupportedLanguageText);
    }

    recognizer->failing.clear();
    recognizer->heard["en-US"] = testing::spokenRuns(2);
    EXPECT_EQ(store.loadTranscript(asset, sixtySeconds(), "en-US").words.size(), 2u);
    // These are the failed en-US run and the one that succeeded; the refused fr-FR request never
    // became a recogniser call.
    EXPECT_EQ(transcriptions(), 2u);
}

TEST_F(TranscriptStoreTest, NoWordsIsATranscriptToo) {
    // Nothing is scripted for this locale, so the recogniser hears no words.
    const Transcript heard = store.loadTranscript(asset, sixtySeconds(), "en-US");
    EXPECT_TRUE(heard.words.empty());
    EXPECT_NEAR(heard.duration, 60, 0.05);
    // An empty word list must not pass for a missing transcript: this call has to come from the
    // cache, as the count of 1 below confirms.
    EXPECT_EQ(store.loadTranscript(asset, sixtySeconds(), "en-US"), heard);
    // Any stretch of a cached transcript answers, even with no word in it.
    EXPECT_EQ(store.loadWords(asset, sixtySeconds(), "en-US", {}, 10, 20), Words{});
    EXPECT_EQ(transcriptions(), 1u);
    EXPECT_EQ(json::parse(testing::readFile(fileOf("en-US")))["words"], Json::array());
}

TEST_F(TranscriptStoreTest, StretchesOfCachedWords) {
    store.saveTranscript("en-US",
                         {{"early", 9.94, 10.2},
                          {"edge", 9.96, 10.3},
                          {"inside", 12, 13},
                          {"late", 19.9, 20.04},
                          {"past", 19.9, 20.06}},
                         asset, 60);
    const std::optional<Words> words =
        store.cachedWords(asset, Transcriber::Range{10, 20}, "en-US");
    ASSERT_TRUE(words);
    // Times come back relative to the start of the stretch. A word may overhang it slightly: 0.04
    // s is accepted at either end ("edge", "late"), 0.06 s is not ("early", "past"). A start
    // before the stretch is raised to 0, so 9.96 gives 0 and not -0.04, while an end past it isn't
    // cut: 20.04 gives 10.04.
    const Words expected{{"edge", 0, 0.3}, {"inside", 2, 3}, {"late", 9.9, 10.04}};
    ASSERT_EQ(words->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*words)[i].text, expected[i].text);
        EXPECT_NEAR((*words)[i].start, expected[i].start, 1e-9) << expected[i].text;
        EXPECT_NEAR((*words)[i].end, expected[i].end, 1e-9) << expected[i].text;
    }
    EXPECT_EQ(store.cachedWords(asset, std::nullopt, "en-US")->size(), 5u);
    // A locale that was never saved gives no value, which differs from the empty list that a
    // silent stretch of a cached transcript gives.
    EXPECT_EQ(store.cachedWords(asset, std::nullopt, "de-DE"), std::nullopt);
    EXPECT_EQ(store.loadWords(asset, sixtySeconds(), "en-US", {}, 30, 40), Words{});
    EXPECT_EQ(transcriptions(), 0u);
}

TEST_F(TranscriptStoreTest, AWholeStretchFillsTheCache) {
    const Uuid known = registerAsset(60);
    recognizer->heard["en-US"] = testing::spokenRuns(2);
    // Only a stretch that covers nearly the whole 60 s is kept as the full transcript: a start at
    // 0.1 is too late, while 0.03 to 59.8 is close enough at both ends. The one that isn't stored
    // must come first, since the other fills the cache and a later request would then report no
    // progress.
    const std::pair<double, double> stretches[] = {{0.1, 60}, {0.03, 59.8}};
    const bool stored[] = {false, true};
    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<std::string> progress;
        const Words words = store.loadWords(
            known, sixtySeconds(), "en-US",
            [&](const std::string& text) { progress.push_back(text); }, stretches[i].first,
            stretches[i].second);
        EXPECT_EQ(words.size(), 2u);
        EXPECT_EQ(progress.size(), 2u);
        const std::optional<Transcript> cached = store.readTranscript(known, "en-US");
        EXPECT_EQ(cached.has_value(), stored[i]) << i;
        if (cached) {
            // The stored duration is the length registered for the asset, not the 59.77 s of the
            // stretch.
            EXPECT_EQ(*cached, (Transcript{"en-US", words, 60}));
        }
    }
    // The analysed audio was only the stretch.
    EXPECT_NEAR(recognizer->calls()[0].seconds, 59.9, 0.01);
    // An asset the library doesn't know has no length: nothing stored.
    store.loadWords(asset, sixtySeconds(), "en-US", {}, 0, 60);
    EXPECT_EQ(store.readTranscript(asset, "en-US"), std::nullopt);
}

TEST_F(TranscriptStoreTest, UnreadableCacheFilesAreTranscribedAgain) {
    recognizer->heard["en-US"] = testing::spokenRuns(1);
    fs::create_directories(cache.path());
    for (const char* content :
         {R"({"locale":"en-US","words":[]})", "not json",
          R"({"locale":"en-US","words":[{"text":"a","start":0}],"duration":1})"}) {
        cache.write(fileOf("en-US").filename().string(), content);
        // A new store in each round can't answer from something an earlier round left in memory.
        TranscriptStore fresh{Transcriber(recognizer), cache.path()};
        EXPECT_EQ(fresh.readTranscript(asset, "en-US"), std::nullopt) << content;
    }
    EXPECT_EQ(store.loadTranscript(asset, sixtySeconds(), "en-US").words.size(), 1u);
    EXPECT_EQ(transcriptions(), 1u);
    // Reads the file directly, past the store's memory, to show that the unreadable one was
    // replaced on disk.
    EXPECT_EQ(TranscriptStore::readCacheFile(fileOf("en-US"))->words.size(), 1u);
}

TEST_F(TranscriptStoreTest, LatestAndForgottenTranscripts) {
    EXPECT_EQ(store.latestTranscript(asset), std::nullopt);
    const Uuid other = Uuid::random();
    store.saveTranscript("en-US", {{"hello", 0, 1}}, asset, 5);
    store.saveTranscript("fr-FR", {{"bonjour", 0, 1}}, asset, 5);
    store.saveTranscript("de-DE", {{"hallo", 0, 1}}, other, 5);
    // Belongs to the asset by name but isn't a .json file. Although just written, it must not win
    // as the latest transcript, yet forgetAsset has to remove it.
    cache.write(asset.toString() + ".es-ES.txt", "{}");

    const auto now = fs::file_time_type::clock::now();
    // File times decide which transcript is the latest, so they are set by hand: saves this close
    // together might not differ reliably. The other asset's file is the newest and must still be
    // ignored.
    fs::last_write_time(fileOf("en-US"), now - std::chrono::hours(1));
    fs::last_write_time(fileOf("fr-FR"), now - std::chrono::hours(2));
    fs::last_write_time(cache / (other.toString() + ".de-DE.json"), now);
    TranscriptStore fresh{Transcriber(recognizer), cache.path()};
    EXPECT_EQ(fresh.latestTranscript(asset), (Transcript{"en-US", {{"hello", 0, 1}}, 5}));
    fs::last_write_time(fileOf("fr-FR"), now);
    // The same store now answers differently, so it has to look at the file times again and not
    // keep its first answer.
    EXPECT_EQ(fresh.latestTranscript(asset)->locale, "fr-FR");

    store.forgetAsset(asset);
    EXPECT_FALSE(fs::exists(fileOf("en-US")));
    EXPECT_FALSE(fs::exists(fileOf("fr-FR")));
    EXPECT_FALSE(fs::exists(cache / (asset.toString() + ".es-ES.txt")));
    EXPECT_EQ(store.readTranscript(asset, "en-US"), std::nullopt);  // gone from memory too
    EXPECT_EQ(store.latestTranscript(asset), std::nullopt);
    EXPECT_EQ(store.readTranscript(other, "de-DE")->words[0].text, "hallo");
}

TEST_F(TranscriptStoreTest, LocalesThatWouldNameAnotherFileFormNoKey) {
    EXPECT_EQ(TranscriptStore::makeKey(asset, "en-US"), asset.toString() + ".en-US");
    EXPECT_EQ(TranscriptStore::makeKey(asset, "zh_Hant_TW"), asset.toString() + ".zh_Hant_TW");
    // Each of these is empty or holds something besides ASCII letters, "-" and "_". The dot is
    // among them, and it also separates the parts of the file name.
    for (const char* locale : {"en-../../x", "", "en US", "en/US", "..", "en.US", "fr-ü", "en\n"}) {
        EXPECT_EQ(TranscriptStore::makeKey(asset, locale), std::nullopt) << locale;
        // Saving under such a locale does nothing and doesn't throw; the empty folder checked
        // after the loop confirms it.
        store.saveTranscript(locale, {{"x", 0, 1}}, asset, 1);
        EXPECT_EQ(store.readTranscript(asset, locale), std::nullopt) << locale;
        EXPECT_EQ(store.cachedWords(asset, std::nullopt, locale), std::nullopt) << locale;
    }
    EXPECT_TRUE(fs::is_empty(cache.path()));

    // A file planted where such a locale would point is never read.
    cache.write("x.json", json::dump(json::encode(Transcript{"en", {}, 1})));
    // This folder makes the path for "en-../../x" resolve: "<asset>.en-.." is an ordinary folder
    // name, the ".." after it leads back into the cache folder, and the path ends at x.json.
    fs::create_directories(cache / (asset.toString() + ".en-.."));
    EXPECT_EQ(store.readTranscript(asset, "en-../x"), std::nullopt);

    // Nothing is cached or shared under it, even with a recogniser that would take it.
    recognizer->installed.push_back("en-../../x");
    recognizer->heard["en-../../x"] = testing::spokenRuns(1);
    // The caller still gets the words; it is just the caching that is left out, so x.json keeps
    // its old content.
    EXPECT_EQ(store.loadTranscript(asset, sixtySeconds(), "en-../../x").words.size(), 1u);
    EXPECT_EQ(store.readTranscript(asset, "en-../../x"), std::nullopt);
    EXPECT_EQ(json::parse(testing::readFile(cache / "x.json")),
              json::encode(Transcript{"en", {}, 1}));
}

// The whole road on this computer's recogniser: a real recording, heard by Whisper.
TEST(TranscriptStoreSpeech, ARecordingIsHeardOnceAndCached) {
    const fs::path raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    if (!fs::exists(raw)) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    ScratchFolder folder;
    // Sends temporary sound files into this folder, where the loop at the end looks for leftovers.
    ScopedEnvironment tmpdir{"TMPDIR", folder.path().string()};
    const fs::path movie = folder / "goforward.m4a";
    // A raw file has no header, so ffmpeg must be told the sample format, rate and channel count.
    // The timeout turns a hanging conversion into a non-zero status.
    const std::string command =
        "timeout 60 ffmpeg -nostdin -v error -y -f s16le -ar 16000 -ac 1 -i '" + raw.string() +
        "' -c:a aac '" + movie.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    TranscriptStore store{Transcriber(), folder / "cache"};
    const Uuid asset = Uuid::random();
    const Transcript transcript = store.loadTranscript(asset, movie, "en-US");
    std::string text;
    // Looks for two words instead of the full sentence, because a real recogniser may hear the
    // rest differently.
    for (const TranscriptWord& word : transcript.words) text += word.text + " ";
    EXPECT_NE(text.find("forward"), std::string::npos) << text;
    EXPECT_NE(text.find("meters"), std::string::npos) << text;
    EXPECT_GT(transcript.duration, 2);
    EXPECT_TRUE(fs::exists(folder / "cache" / (asset.toString() + ".en-US.json")));
    EXPECT_EQ(store.cachedWords(asset, std::nullopt, "en-US"), transcript.words);
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("pl-audio-")) << entry.path();
}

}  // namespace
}  // namespace pelmora
