// music_edit: footage cut to a song in one step by the editor's cut to music; the song by id
// or by a file imported each call, the footage by ids or the main track's own assets.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "autoedit/MusicEdit.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora::StudyTools {

namespace {

// Turns loose tool arguments into one call of the editor's cutToMusic and reports what came of it.
// The two collectors gather footage first, and missing input throws before a file is imported, so
// a call with nothing to cut adds no song to the library. The cut's choices are then filled in,
// each with a fallback. The work suspends up to three times, for the import, the search for the
// drop and the cut, and the clip ids are read from the timeline after the last.
constexpr std::string_view giveSongMessage =
    "Give the song: an asset_id (song) or a file (song_path).";
constexpr std::string_view noFootageMessage =
    "No footage: pass footage asset_ids, or put clips on the main track first.";

// Both collectors filter with this, so a list that isn't empty holds at least one picture or
// video, and sounds and 3D models never reach the cut.
bool isFootage(const Asset& asset) {
    return asset.kind == AssetKind::image || asset.kind == AssetKind::video;
}

// Unreadable ids, ids the library doesn't know and assets that aren't footage are skipped without
// an error. An id given twice stays twice. An empty result therefore means either no list or no
// usable entry, and musicEdit treats both alike by turning to the main track.
std::vector<Asset> readFootageIDs(const Json& arguments, const MediaLibrary& library) {
    std::vector<Asset> footage;
    const Json* list = ToolArguments::readArray(ToolArguments::member(arguments, "footage"));
    if (!list) return footage;
    for (const Json& item : *list) {
        const std::optional<Uuid> id = ToolArguments::readUUID(&item);
        if (!id) continue;
        if (std::optional<Asset> asset = library.findAsset(*id); asset && isFootage(*asset))
            footage.push_back(std::move(*asset));
    }
    return footage;
}

// The assets the main track's picture, video and sound clips show, in track order, each once.
std::vector<Asset> readMainTrackFootage(const Timeline& timeline, const MediaLibrary& library) {
    std::vector<Asset> footage;
    const std::size_t main = timeline.findMainTrackIndex();
    // An index past the end means there is no main track, so this must come before the track is
    // indexed.
    if (main >= timeline.tracks.size()) return footage;
    std::set<Uuid> seen;
    for (const Clip& clip : timeline.tracks[main].clips) {
        const LayerContent& content = clip.layer.content;
        // A sound clip passes here, but its asset must still be a picture or a video below: the
        // clip counts when it plays the sound of a video, not of a song.
        if (!content.is<LayerContent::Image>() && !content.is<LayerContent::Video>() &&
            !content.is<LayerContent::Audio>())
            continue;
        const std::optional<Uuid> id = content.getAssetID();
        // The id is marked as seen before the lookup, so clips of assets A, B, A give A, B, and an
        // unknown asset is looked up once.
        if (!id || !seen.insert(*id).second) continue;
        if (std::optional<Asset> asset = library.findAsset(*id); asset && isFootage(*asset))
            footage.push_back(std::move(*asset));
    }
    return footage;
}

}  // namespace

Task<ToolOutput> musicEdit(Json arguments) {
    // Held as a shared pointer so that the editor outlives the suspensions below.
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    MediaLibrary& library = AgentTools::appModel().getLibrary();

    std::optional<Asset> song =
        AgentTools::resolveAsset(library, ToolArguments::member(arguments, "song"));
    const std::optional<std::string> songPath =
        ToolArguments::readString(ToolArguments::member(arguments, "song_path"));
    // A song that resolves wins over song_path; the path is used only when none did.
    if (!song && !songPath) throw AIError(std::string(giveSongMessage));

    std::vector<Asset> footage = readFootageIDs(arguments, library);
    if (footage.empty()) footage = readMainTrackFootage(editor->getProject().timeline, library);
    if (footage.empty()) throw AIError(std::string(noFootageMessage));

    if (!song) {
        // Copied and probed off the main thread; the record is added on it. Named awaiters:
        // GCC 12 destroys a temporary of a co_await expression twice.
        auto importing = MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&library), {expandTilde(*songPath)}, AssetOrigin::imported());
        const std::vector<Asset> imported = co_await importing;
        if (imported.empty()) throw AIError(std::string(giveSongMessage));
        song = imported.front();
    }

    MusicEdit::CutChoices choices;
    const Json* from = ToolArguments::member(arguments, "from");
    if (from && from->is_number()) {
        const double value = from->get<double>();
        // The finite check can't be left to the clamp below: std::max(NaN, 0.0) returns NaN.
        if (std::isfinite(value)) choices.start = value;
    } else if (from && from->is_string() && from->get<std::string>() == "drop") {
        // With no file found for the song, the start keeps its default.
        if (const auto file = AssetFiles::shared().lookupURL(song->id)) {
            auto finding = MusicEdit::startBeforeDrop(*file);
            choices.start = co_await finding;
        }
    }
    // Covers a given number and a found drop alike: a start of -3 becomes 0.
    choices.start = std::max(choices.start, 0.0);

    const std::optional<std::string> pace =
        ToolArguments::readString(ToolArguments::member(arguments, "pace"));
    // A missing pace and an unknown one both give groove.
    choices.pace = (pace ? MusicEdit::parseRawValue(*pace) : std::nullopt)
                       .value_or(MusicEdit::Pace::groove);
    const std::optional<double> length =
        PhotoshopTools::readNumber(ToolArguments::member(arguments, "length"));
    // The length counts as automatic only when none could be read; the 0 below merely fills the
    // field then.
    choices.autoLength = !length;
    choices.length = length.value_or(0);
    const auto flag = [&](std::string_view key, bool absent) {
        return ToolArguments::readBool(ToolArguments::member(arguments, key)).value_or(absent);
    };
    choices.ramps = flag("ramps", true);
    choices.camera = flag("camera", true);
    choices.keepSound = flag("keep_sound", false);
    // An empty optional never equals a string, so a missing argument gives false here and for the
    // order.
    choices.fit = ToolArguments::readString(ToolArguments::member(arguments, "framing")) == "fit";
    choices.story = ToolArguments::readString(ToolArguments::member(arguments, "order")) == "story";

    auto cutting = editor->cutToMusic(*song, std::move(footage), choices);
    const MusicEdit::Summary summary = co_await cutting;

    Json clipIDs = Json::array();
    // Taken after the await, so the ids describe the main track as the cut left it.
    const Timeline& timeline = editor->getProject().timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    if (main < timeline.tracks.size())
        for (const Clip& clip : timeline.tracks[main].clips) clipIDs.push_back(clip.id.toString());
    co_return ToolOutput::json(Json{{"shots", summary.shots},
                                    {"speed_ramps", summary.ramps},
                                    {"drops", summary.drops},
                                    {"bpm", roundTo(summary.bpm, 1)},
                                    {"ends_at", roundTo(summary.duration, 3)},
                                    {"song_from", roundTo(choices.start, 3)},
                                    {"main_clip_ids", std::move(clipIDs)}});
}

}  // namespace pelmora::StudyTools
