// Local voices with the real synthesizer: which voices are listed and in what order, and the
// sound files a synthesis leaves, read back through libavformat.

#include "sound/LocalVoices.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/ScratchFolder.h"
#include "support/MediaReadback.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;
namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LocalVoicesTest : public ::testing::Test {
protected:
    // The sound files left in the temporary folder. Only files count: the sound server's
    // client library, which eSpeak NG starts on its first use in a process, makes its own
    // runtime folder ("pulse-…") there when the desktop gives it none.
    std::vector<fs::path> spoken() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    ScratchFolder folder;
    ScopedEnvironment tmpdir{"TMPDIR", folder.path().string()};
};

TEST(LocalVoiceList, LanguagePrefixNoveltyAndOrder) {
    const std::vector<LocalVoices::Voice> english = LocalVoices::listVoices("en");
    ASSERT_GE(english.size(), 2u);
    for (const auto& v : english) {
        EXPECT_TRUE(v.language.starts_with("en")) << v.id;
        EXPECT_FALSE(v.id.starts_with("mb/")) << v.id;
        EXPECT_EQ(v.id.find("!v"), std::string::npos) << v.id;
        EXPECT_EQ(v.quality, "Standard");
        EXPECT_FALSE(v.isPersonal);
    }
    EXPECT_TRUE(std::is_sorted(english.begin(), english.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    const auto us = std::find_if(english.begin(), english.end(),
                                 [](const auto& v) { return v.id == "gmw/en-US"; });
    ASSERT_NE(us, english.end());
    EXPECT_EQ(us->language, "en-US");
    for (const auto& v : LocalVoices::listVoices("en-US")) EXPECT_TRUE(v.language.starts_with("en-US"));

    const std::vector<LocalVoices::Voice> all = LocalVoices::listVoices(std::nullopt);
    EXPECT_GT(all.size(), english.size());
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const auto& v) { return v.language == "fr-FR"; }));
    EXPECT_TRUE(LocalVoices::listVoices("zz").empty());
    EXPECT_FALSE(LocalVoices::requestPersonalVoice());
}

TEST(LocalVoiceRate, WordsPerMinute) {
    const std::pair<float, int> cases[] = {{0, 80}, {0.25f, 128}, {0.5f, 175}, {0.75f, 313}, {1, 450},
                                           {-1, 80}, {2, 450}};
    for (const auto& [rate, wpm] : cases) EXPECT_EQ(LocalVoices::wordsPerMinute(rate), wpm) << rate;
}

TEST_F(LocalVoicesTest, SpeaksIntoATemporarySoundFile) {
    const auto file = LocalVoices::synthesize("Hello world", "gmw/en-US", LocalVoices::defaultRate);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), folder.path());
    const std::string name = file->filename().string();
    EXPECT_TRUE(name.starts_with("voice-") && name.ends_with(".caf")) << name;
    EXPECT_EQ(name.size(), std::string("voice-.caf").size() + 36);
    const auto readback = testing::readMedia(*file);
    ASSERT_TRUE(readback.opened);
    const auto* audio = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(audio->sampleRate, 22050);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_GT(readback.duration, 0.2);
    const std::string bytes = fileBytes(*file);
    EXPECT_NE(bytes.find_first_not_of('\0', bytes.size() / 2), std::string::npos);  // not silent

    const auto second = LocalVoices::synthesize("Hello world", "gmw/en-US", LocalVoices::defaultRate);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *file);
    EXPECT_EQ(spoken().size(), 2u);

    // An unknown voice speaks with the American English one. The synthesizer varies a speech's
    // length by a few samples from one run to the next: compare lengths, not samples.
    const auto unknown = LocalVoices::synthesize("Hello world", "no/such-voice", 0.5f);
    const auto american = LocalVoices::synthesize("Hello world", "en-us", 0.5f);
    const auto french = LocalVoices::synthesize("Hello world", "roa/fr", 0.5f);
    ASSERT_TRUE(unknown && american && french);
    const double unknownSeconds = testing::readMedia(*unknown).duration;
    EXPECT_NEAR(unknownSeconds, testing::readMedia(*american).duration, 0.01);
    EXPECT_GT(std::abs(unknownSeconds - testing::readMedia(*french).duration), 0.05);

    // Slower speech lasts longer.
    const auto slow = LocalVoices::synthesize("one two three four five", "gmw/en-US", 0.25f);
    const auto fast = LocalVoices::synthesize("one two three four five", "gmw/en-US", 0.75f);
    ASSERT_TRUE(slow && fast);
    EXPECT_GT(testing::readMedia(*slow).duration, testing::readMedia(*fast).duration * 1.3);
}

TEST_F(LocalVoicesTest, NothingToSayOrNowhereToWriteLeavesNoFile) {
    EXPECT_FALSE(LocalVoices::synthesize("", "gmw/en-US", 0.5f));
    EXPECT_TRUE(spoken().empty());

    const fs::path blocker = folder.write("blocker", "a file where a folder should be");
    {
        ScopedEnvironment unwritable{"TMPDIR", (blocker / "sub").string()};
        EXPECT_ANY_THROW(LocalVoices::synthesize("Hello", "gmw/en-US", 0.5f));
    }
    EXPECT_EQ(spoken(), std::vector<fs::path>{blocker});
}

// Files of this process may grow no further than `bytes` while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a refused write fails with EFBIG instead
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};

TEST_F(LocalVoicesTest, BoxGivesOneResultAndLeavesNoPartFileAfterAFailedWrite) {
    const std::vector<std::int16_t> silence(2205, 0), sound(2205, 8000);

    // The file is made on the first sound; the silence before it is kept.
    LocalVoices::Box box(folder.path() / "voice-a.caf");
    EXPECT_TRUE(box.take(silence.data(), silence.size(), 22050));
    EXPECT_TRUE(spoken().empty());
    EXPECT_TRUE(box.take(sound.data(), sound.size(), 22050));
    const auto file = box.finish();
    ASSERT_TRUE(file);
    EXPECT_FALSE(box.take(sound.data(), sound.size(), 22050));  // nothing after the end
    EXPECT_NEAR(testing::readMedia(*file).duration, 0.2, 0.01);

    // Only silence: no audio, no file.
    LocalVoices::Box quiet(folder.path() / "voice-b.caf");
    EXPECT_TRUE(quiet.take(silence.data(), silence.size(), 22050));
    EXPECT_FALSE(quiet.finish());
    EXPECT_FALSE(fs::exists(folder.path() / "voice-b.caf"));

    // A write that fails part-way (the file may grow no further) ends the box with the error,
    // and what was written is gone.
    const fs::path failing = folder.path() / "voice-c.caf";
    const std::vector<std::int16_t> second(22050, 8000);
    bool taking = true;
    {
        LocalVoices::Box broken(failing);
        {
            FileSizeLimit limit(64 * 1024);
            for (int i = 0; i < 10 && taking; ++i) {
                taking = broken.take(second.data(), second.size(), 22050);
                if (i == 0) {
                    EXPECT_TRUE(fs::exists(failing));  // written part-way
                }
            }
            EXPECT_ANY_THROW(broken.finish());
        }
        EXPECT_FALSE(taking);
        EXPECT_FALSE(fs::exists(failing));
        EXPECT_FALSE(broken.take(second.data(), second.size(), 22050));
    }
    EXPECT_FALSE(fs::exists(failing));
}

TEST_F(LocalVoicesTest, SynthesesFromSeveralThreadsAllFinish) {
    std::vector<std::future<std::optional<fs::path>>> running;
    for (int i = 0; i < 4; ++i)
        running.push_back(std::async(std::launch::async, [i] {
            return LocalVoices::synthesize("Number " + std::to_string(i), "gmw/en-US", 0.5f);
        }));
    // Each finishes with a file of its own in the temporary folder, and nothing else is left.
    std::vector<fs::path> made;
    for (auto& r : running) {
        const std::optional<fs::path> file = r.get();
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->parent_path(), folder.path());
        EXPECT_GT(fs::file_size(*file), 0u);
        made.push_back(*file);
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
    EXPECT_EQ(spoken(), made);
}

}  // namespace
}  // namespace pelmora
