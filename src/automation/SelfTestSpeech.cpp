// The voice → transcript → silence cut → karaoke captions chain: each step needs the product of
// the one before, and a missing product ends the chain without a line.

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "autoedit/RushPlan.h"
#include "automation/SelfTest.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorCaptions.h"
#include "sound/LocalVoices.h"
#include "sound/Transcriber.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace SelfTest {

namespace {

// The voice's speech into a temporary file; none when it fails. A given sample is copied there
// instead, as the library takes the file it adopts.
std::optional<std::filesystem::path> speakTestSentence(
    const std::string& voiceID, const std::optional<std::filesystem::path>& sample) {
    // The random name keeps the copy from meeting an existing file, on which copy_file would
    // throw. A failed copy and a failed synthesis both end as none.
    try {
        if (sample) {
            const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                               ("voice-" + Uuid::random().toString() +
                                                sample->extension().string());
            std::filesystem::copy_file(*sample, copy);
            return copy;
        }
        return LocalVoices::synthesize(kTestSentence, voiceID, LocalVoices::defaultRate);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string joinWords(const std::vector<Transcriber::Word>& words) {
    std::string joined;
    for (const Transcriber::Word& word : words) {
        // A space goes in only once there is text, so the result has none at either end of the
        // list; empty input gives an empty string.
        if (!joined.empty()) joined += ' ';
        joined += word.text;
    }
    return joined;
}

// Changes the ASCII letters alone, whatever the locale, so the bytes of other UTF-8 characters
// stay whole. That is enough for the search for "test".
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Works in the open project: the clip, its cut and the captions stay in the editor afterwards.
Task<void> runSpeechChecks(std::shared_ptr<ShotSession> session, Options options) {
    const std::vector<LocalVoices::Voice> voices = LocalVoices::listVoices(std::string("en"));
    if (voices.empty()) {
        report(*session, "voice.en-available", false, "no English voice");
        co_return;
    }
    const LocalVoices::Voice voice = voices.front();
    report(*session, "voice.en-available", true, voice.name);

    // The lambda takes copies of the voice's id and the sample path, as it runs on a worker.
    auto speaking = onWorker(
        [id = voice.id, sample = options.spokenSample] { return speakTestSentence(id, sample); });
    const std::optional<std::filesystem::path> spoken = co_await speaking;
    if (!spoken) co_return;

    // From here on the file belongs to the library; the spoken path is not used again, and the
    // transcriber gets its file through the asset's id.
    const std::optional<Asset> asset = session->app().getLibrary().adoptFile(
        *spoken, AssetKind::audio, "Voice test", AssetOrigin::voice(voice.name, "test"), {});
    // A failed adoption still prints its line, with 0.0 s, before the chain ends below. A clip of
    // exactly 1.0 s fails.
    report(*session, "voice.synthesize", asset && asset->duration > 1.0,
           fmt::format("{:.1f} s", asset ? asset->duration : 0.0));
    if (!asset) co_return;

    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(asset->id);
    if (!file) co_return;
    const auto started = std::chrono::steady_clock::now();
    std::vector<Transcriber::Word> words;
    // The await stands inside the try, so an error thrown while transcribing on the worker is
    // caught here and becomes the detail of the FAIL line.
    try {
        auto transcribing = onWorker(
            [file = *file] { return Transcriber().transcribe(file, std::nullopt, "en-US"); });
        words = co_await transcribing;
    } catch (const std::exception& error) {
        report(*session, "transcribe.en", false, error.what());
        co_return;
    }
    const std::string joined = joinWords(words);
    // Looks for the letters anywhere, so "Test" and "testing" both pass. An empty transcript
    // fails.
    report(*session, "transcribe.en", lowered(joined).find("test") != std::string::npos,
           fmt::format("{} words in {:.1f} s: {}", words.size(), secondsSince(started), joined));

    ProjectEditor* editor = session->app().getEditor();
    if (!editor) co_return;
    editor->addAssetClip(*asset, 0.0, false);
    // The new clip is read back from the selection, so this step counts on addAssetClip selecting
    // it. The test guards begin(), which must not be dereferenced on an empty selection.
    if (editor->getSelectedClips().empty()) co_return;
    const Uuid clipID = *editor->getSelectedClips().begin();
    const std::optional<Clip> clip = editor->getTimeline().findClip(clipID);
    // Has to be read before the plan is applied, which changes the timeline.
    const double before = clip ? clip->duration : 0;

    const std::vector<Sentence> sentences = Transcriber::groupSentences(words, 0.7);
    editor->applyRushPlan(RushPlan::makeSilenceOnlyPlan(clipID, sentences));

    // The pieces are gathered by their asset, not by clipID, since a cut can leave several clips.
    // The asset was adopted in this very run, so clips from earlier content are not counted in.
    // With 6.00 s before, a total of 6.01 s passes and 6.02 s fails; a cut that removes nothing
    // passes too.
    std::vector<Uuid> pieces;
    double after = 0;
    for (const Track& track : editor->getTimeline().tracks)
        for (const Clip& piece : track.clips)
            if (piece.layer.content.getAssetID() == asset->id) {
                pieces.push_back(piece.id);
                after += piece.duration;
            }
    // The tolerance is the 0.01 s the cut may round to, with room for the sum's own rounding.
    report(*session, "rush.silence-cut", !pieces.empty() && after <= before + 0.01 + 1e-9,
           fmt::format("{} pieces, {:.2f} \u2192 {:.2f} s", pieces.size(), before, after));

    // Also guards front() below, which needs at least one piece.
    if (pieces.empty()) {
        // Nothing left to caption.
        report(*session, "captions.from-transcript", false);
        co_return;
    }
    // Only the first piece in track order gets captions, though the words of the whole recording
    // are handed over.
    addAutoCaptionsToClip(*editor, pieces.front(), words, std::nullopt, CaptionPreset::karaoke,
                          std::nullopt, 5);
    // One caption track with a clip is enough; the text of the captions is not compared.
    bool captioned = false;
    for (const Track& track : editor->getTimeline().tracks)
        captioned = captioned || (track.kind == TrackKind::caption && !track.clips.empty());
    report(*session, "captions.from-transcript", captioned);
}

}  // namespace SelfTest

}  // namespace pelmora
