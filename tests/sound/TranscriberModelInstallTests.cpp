// The first transcription fetches the recogniser's model from a loopback hub with the
// download's progress in the status texts; later ones go straight to the transcription, and a
// cancelled or failed download ends the transcription with its message and no file left.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "platform/ScratchFolder.h"
#include "platform/ml/hub/ModelHub.h"
#include "sound/Transcriber.h"
#include "support/HubTestServer.h"
#include "support/SpeechFixtures.h"

namespace pelmora {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchFolder;

// Used for the file on the hub, for the fetch and for the look into the cache, which must all
// agree; the cancel test also expects it in the message.
const std::string kRepo = "acme/speech-mini";

// A recogniser whose model is fetched from the hub by the hub client, as the system's is.
class HubModelRecognizer : public SpeechRecognizer {
public:
    std::vector<std::string> installedLocales() const override { return {"en-US"}; }
    std::optional<std::string> supportedLocale(std::string_view) const override { return "en-US"; }
    std::vector<SpeechRun> analyze(const std::filesystem::path&, const std::string&,
                                   const SpeechAnalysisOptions&) const override {
        // By the time the sound is analysed the model must be in the local cache, so this fails if
        // the transcription starts before the download is complete.
        EXPECT_TRUE(ml::localModelFiles(kRepo, {"model.safetensors"}));
        return {{"hello", SpeechTimeRange{0.5, 0.9}, std::nullopt}};
    }
    // Turns the hub client's byte counts into a fraction from 0 to 1 and its errors into
    // SpeechError, the one type the fixture's helper catches.
    void installModel(const std::function<void(double)>& progress,
                      const std::atomic<bool>* cancel) const override {
        try {
            ml::ensureModelFiles(
                kRepo, {"model.safetensors"},
                [&](const ml::ModelFetchProgress& p) {
                    // Without a known total there is no fraction to report, and the division would
                    // be by zero.
                    if (p.totalBytes > 0) progress(double(p.doneBytes) / double(p.totalBytes));
                },
                cancel);
        } catch (const ml::ModelHubError& e) {
            throw SpeechError(e.what());
        }
    }
};

class TranscriberModelInstallTest : public ::testing::Test {
protected:
    TranscriberModelInstallTest() {
        hub_.addFile(kRepo, "model.safetensors", {testing::randomBytes(4 * 1024 * 1024, 3), true});
    }
    // Returns the status texts in order, also when the transcription throws, so a test can see how
    // far it came. The message goes to failure, which is left as it was on success.
    std::vector<std::string> transcribe(const std::atomic<bool>* cancel = nullptr,
                                        std::string* failure = nullptr) {
        std::vector<std::string> statuses;
        try {
            Transcriber(std::make_shared<HubModelRecognizer>())
                .transcribe(
                    testing::SpeechFixtures::get("goforward.wav"), std::nullopt, "en-US",
                    [&](const std::string& s) {
                        statuses.push_back(s);
                        // Cancels at the first percentage other than 0, when part of the file has
                        // arrived, so the download is stopped midway and not before it begins. The
                        // cast is allowed because the flag the test passes is not itself const.
                        if (cancel && s.find("Downloading") != std::string::npos &&
                            s != Transcriber::downloadingText(0))
                            const_cast<std::atomic<bool>*>(cancel)->store(true);
                    },
                    cancel);
        } catch (const SpeechError& e) {
            if (failure) *failure = e.what();
        }
        return statuses;
    }

    // The order of these members matters: the variables below take the folder's path and the hub's
    // address, so both must exist first. They are destroyed the other way round, variables before
    // folder and hub.
    testing::HubTestServer hub_;
    ScratchFolder cache_;
    ScopedEnvironment cacheVariable_{"HF_HUB_CACHE", cache_.path().string()};
    ScopedEnvironment endpoint_{"HF_ENDPOINT", hub_.url()};
    ScopedEnvironment offline_{"HF_HUB_OFFLINE", std::nullopt};
};

TEST_F(TranscriberModelInstallTest, FirstUseDownloadsWithPercentsThenTranscribes) {
    EXPECT_EQ(Transcriber::downloadingText(0.38), "Downloading the speech model… 38 %");
    const std::vector<std::string> first = transcribe();
    // The least there can be is the extraction, 0 %, 100 % and the transcription; the indexes
    // below rely on it.
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first.front(), "Extracting audio…");
    EXPECT_EQ(first[1], "Downloading the speech model… 0 %");
    EXPECT_EQ(first[first.size() - 2], "Downloading the speech model… 100 %");
    EXPECT_EQ(first.back(), "Transcribing on this computer…");
    const std::regex downloading("Downloading the speech model… [0-9]+ %");
    int last = -1;
    for (std::size_t i = 1; i + 1 < first.size(); ++i) {
        ASSERT_TRUE(std::regex_match(first[i], downloading)) << first[i];
        // In "… 38 %" the last digit is third from the end, so searching backwards from there
        // finds the space before the number and not the one before the percent sign. std::stoi
        // skips that space and stops after 38.
        const int percent = std::stoi(first[i].substr(first[i].rfind(' ', first[i].size() - 3)));
        EXPECT_GT(percent, last) << "each percent once, rising";
        last = percent;
    }
    // Installed: nothing more to download.
    EXPECT_EQ(transcribe(), (std::vector<std::string>{"Extracting audio…",
                                                      "Transcribing on this computer…"}));
}

TEST_F(TranscriberModelInstallTest, CancelledOrFailedDownloadEndsWithItsMessage) {
    std::atomic<bool> cancel{false};
    std::string failure;
    const std::vector<std::string> statuses = transcribe(&cancel, &failure);
    EXPECT_NE(failure.find("cancelled"), std::string::npos) << failure;
    EXPECT_NE(failure.find("“acme/speech-mini”"), std::string::npos) << failure;
    // Transcribing must not have been announced after the cancelled download.
    EXPECT_NE(statuses.back(), "Transcribing on this computer…");

    // The cancelled download left no complete model in the cache, so without the network the model
    // cannot be had.
    ScopedEnvironment offline("HF_HUB_OFFLINE", "1");
    // The helper writes only on failure; an old message left here could hide that nothing was
    // thrown.
    failure.clear();
    transcribe(nullptr, &failure);
    EXPECT_NE(failure.find("is not on this computer"), std::string::npos) << failure;
    // No temporary sound file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("pl-audio-")) << entry.path();
}

}  // namespace
}  // namespace pelmora
