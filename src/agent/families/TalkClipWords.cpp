/*
 * Finds the words spoken in a timeline clip, and prepares from them and the tool arguments what
 * the talk tools work with. loadClipWords looks the clip up, answers from the cache when the
 * clip's source window is unchanged, and otherwise transcribes that window on a worker and stores
 * the result. The words then go through groupTalkSentences and measureWholeSpeech, whose seconds
 * readTalkOptions needs to turn a fraction into a target. The cache is the state shared between
 * tool calls, and its lookups return pointers into it, so the words are copied out before anything
 * can replace the entry.
 */
#include "agent/families/TalkClipWords.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "sound/Transcriber.h"
#include "sound/TranscriptStore.h"
#include "storage/AssetFiles.h"

namespace pelmora::TalkTools {

namespace {
constexpr std::string_view unknownTalkClipMessage = "unknown clip_id";
constexpr double talkToolPause = 0.7;
constexpr double smallestTargetFraction = 0.05;
}  // namespace

std::vector<Sentence> groupTalkSentences(const std::vector<TranscriptWord>& words) {
    return Transcriber::groupSentences(words, talkToolPause);
}

double measureWholeSpeech(const Uuid& clipID, const std::vector<Sentence>& sentences) {
    RushPlan plan;
    plan.clipID = clipID;
    // A throwaway plan that keeps each sentence with no dropped words, so the whole is measured by
    // the same code as a cut plan.
    for (const Sentence& sentence : sentences) plan.decisions.push_back({sentence, true, "", {}});
    return RushPlan::measureKeptSpeech(plan);
}

TalkOptions readTalkOptions(const Json& arguments, double speech) {
    using namespace ToolArguments;
    TalkOptions options;
    if (const std::optional<double> seconds = PhotoshopTools::readNumber(member(arguments, "target_seconds"))) {
        options.target = *seconds;
    } else if (const std::optional<double> fraction =
                   PhotoshopTools::readNumber(member(arguments, "target_fraction"))) {
        // With 200 s of speech, 0.5 gives 100 s, 0.01 is raised to 0.05 and gives 10 s, and 1.5
        // gives the full 200 s. A target_seconds value is not limited this way.
        options.target = speech * (*fraction < 1 ? std::max(*fraction, smallestTargetFraction) : 1.0);
    }
    if (const std::optional<std::string> pace = readString(member(arguments, "pace")))
        options.pace = parseRawValue<TalkEditor::Pace>(*pace).value_or(TalkEditor::Pace::natural);
    options.jumpZoom = readBool(member(arguments, "jump_zoom")).value_or(true);
    options.captions = readBool(member(arguments, "captions")).value_or(true);
    options.designs = readBool(member(arguments, "designs")).value_or(true);
    options.icons3D = readBool(member(arguments, "icons_3d")).value_or(true);
    if (const Json* list = readArray(member(arguments, "screenshots"))) {
        const bool allTexts = std::all_of(list->begin(), list->end(),
                                          [](const Json& element) { return element.is_string(); });
        if (allTexts)
            for (const Json& element : *list)
                if (const std::optional<Uuid> id = readUUID(&element)) options.screenshots.push_back(*id);
    }
    if (const Json* list = readArray(member(arguments, "keep_ids"))) {
        // Collected apart from the options, so a bad element halfway leaves options.keep
        // untouched. [3, 3, 5] gives {3, 5}, [3, "x"] changes nothing, and an empty list sets an
        // empty set.
        std::set<std::int64_t> keep;
        bool allWhole = true;
        for (const Json& element : *list) {
            const std::optional<std::int64_t> id = readInteger(&element);
            if (!id) {
                allWhole = false;
                break;
            }
            keep.insert(*id);
        }
        if (allWhole) options.keep = std::move(keep);
    }
    return options;
}

ClipWordCache::Window ClipWordCache::Window::of(const Clip& clip) {
    const KeptRange window = ProjectEditor::getSourceWindow(clip);
    // A source window from 12.5 to 20 becomes trimIn 12.5 and sourceLength 7.5; loadClipWords adds
    // them again to get the end.
    return {clip.layer.content.getAssetID(), window.start, window.end - window.start};
}

void ClipWordCache::store(const Uuid& clipID, const Window& window,
                          std::vector<TranscriptWord> words) {
    // One entry per clip: hearing a new window discards the words of the former one.
    entries_.insert_or_assign(clipID, Entry{window, std::move(words)});
}

const std::vector<TranscriptWord>* ClipWordCache::find(const Uuid& clipID,
                                                       const Window& window) const {
    const auto found = entries_.find(clipID);
    // Windows are compared exactly, doubles included, so the slightest trim is a miss. An entry
    // without words is a miss too, so a clip where nothing was heard goes back to the transcript
    // store.
    if (found == entries_.end() || found->second.words.empty() || !(found->second.window == window))
        return nullptr;
    return &found->second.words;
}

const std::vector<TranscriptWord>* ClipWordCache::findAny(const Uuid& clipID) const {
    const auto found = entries_.find(clipID);
    if (found == entries_.end() || found->second.words.empty()) return nullptr;
    return &found->second.words;
}

ClipWordCache& clipWordCache() {
    static ClipWordCache* const cache = new ClipWordCache;  // lives as long as the process
    return *cache;
}

Task<std::vector<TranscriptWord>> loadClipWords(Uuid clipID, std::optional<std::string> language) {
    ProjectEditor* editor = AgentTools::appModel().getEditor();
    std::optional<Clip> clip;
    // A copy of the clip, so nothing here points into the project while the worker runs.
    if (editor) clip = editor->getProject().timeline.findClip(clipID);
    if (!clip) {
        // Nothing on an open timeline can have moved these words.
        if (const std::vector<TranscriptWord>* held = clipWordCache().findAny(clipID)) co_return *held;
        if (!editor) throw AIError(std::string(AgentTools::noProjectMessage));
        throw AIError(std::string(unknownTalkClipMessage));
    }
    const ClipWordCache::Window window = ClipWordCache::Window::of(*clip);
    if (const std::vector<TranscriptWord>* held = clipWordCache().find(clipID, window)) co_return *held;

    const std::optional<Uuid> assetID = clip->layer.content.getAssetID();
    std::optional<std::filesystem::path> file;
    if (assetID) file = AssetFiles::shared().lookupURL(*assetID);
    std::error_code error;
    // No asset, no known file and a path that is not a regular file share one message. Past this
    // line assetID holds a value, since the file is looked up only when it does.
    if (!file || !std::filesystem::is_regular_file(*file, error)) throw AIError(std::string(unknownTalkClipMessage));

    const std::string locale =
        language ? *language : AgentTools::appModel().getSettings().transcriptionLocale();
    const double from = window.trimIn;
    const double to = window.trimIn + window.sourceLength;
    // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
    auto hearing = onWorker([asset = *assetID, file = *file, locale, from, to] {
        return TranscriptStore::shared().loadWords(asset, file, locale, {}, from, to);
    });
    std::vector<TranscriptWord> words = co_await hearing;
    // Filed under the window read before the wait. If the clip was trimmed meanwhile, the entry no
    // longer matches and the next call hears the clip again.
    clipWordCache().store(clipID, window, words);
    co_return words;
}

}  // namespace pelmora::TalkTools
