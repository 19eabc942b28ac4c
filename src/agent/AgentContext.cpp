/*
 * Turns the editor's selection and marks into one JSON object and puts that object in front of a
 * request. makeAgentContext takes a design or a montage branch by workspace and then adds the
 * marks in both. The ClipBoxes it makes at its start serves the clip entries and the marks of that
 * call. Boxes and times pass through roundedNumber on their way into the object.
 * makeAgentRequestText builds the object only when the editor describes a selection, and otherwise
 * hands the request back unchanged.
 */
#include "agent/AgentContext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "agent/ClipBoxes.h"
#include "agent/JsonText.h"
#include "agent/ToolJSON.h"
#include "editor/ProjectEditor.h"

namespace pelmora {

namespace {

constexpr std::string_view contextNote =
    "Boxes are [x, y, width, height] as fractions of the frame from its top left corner. "
    "view_context shows the frame with the selection outlined and the marks drawn.";
constexpr std::string_view requestLead =
    "What I am pointing at in Pelmora right now (\"this\", \"here\", \"these\" in my request "
    "mean it):";

// Three decimals are about two pixels on a frame 1920 wide. A side that is not finite becomes
// null, so the array still has four places.
Json boxJSON(const Rect& box) {
    return Json::array({roundedNumber(box.origin.x, 3), roundedNumber(box.origin.y, 3),
                        roundedNumber(box.size.width, 3), roundedNumber(box.size.height, 3)});
}

// The end is excluded: a clip at 2 lasting 3 covers 2 up to but not 5. Where two clips meet at 5,
// only the second one covers that time.
bool covers(const Clip& clip, double time) {
    return clip.start <= time && time < clip.start + clip.duration;
}

// The kind of track that holds each clip.
std::map<Uuid, TrackKind> trackKinds(const Project& project) {
    // Built once per context, so that clipEntry can look a clip up without walking the tracks
    // again for each one.
    std::map<Uuid, TrackKind> kinds;
    for (const Track& track : project.timeline.tracks) {
        for (const Clip& clip : track.clips) kinds.emplace(clip.id, track.kind);
    }
    return kinds;
}

Json clipEntry(const Clip& clip, double playhead, const std::map<Uuid, TrackKind>& kinds,
               ClipBoxes& boxes) {
    Json entry = AgentTools::describeClip(clip);
    // Audio has no place on the frame, so its entry carries neither "box" nor "box_at".
    if (!clip.layer.content.is<LayerContent::Audio>()) {
        // The playhead when the clip is on screen then, else its middle.
        const double at = covers(clip, playhead) ? playhead : clip.start + clip.duration / 2;
        entry["box"] = boxJSON(boxes.at(clip, at));
        // Tells the reader which moment the box belongs to. For a clip at 4 lasting 2 with the
        // playhead at 10, the box is taken at 5 and "on_screen_now" is false.
        entry["box_at"] = roundedNumber(at, 2);
    }
    entry["on_screen_now"] = covers(clip, playhead);
    const auto kind = kinds.find(clip.id);
    // A clip found on no track gets an empty string, so the key is there in each entry.
    entry["track"] = kind == kinds.end() ? std::string() : std::string(getRawValue(kind->second));
    return entry;
}

// Page units to fractions: x 270 on a page 1080 wide gives 0.25. Nothing is clamped, so a layer
// that sticks out of the page gives values below 0 or sums above 1.
Rect pageBox(const Rect& frame, const Size& page) {
    return {{frame.origin.x / page.width, frame.origin.y / page.height},
            {frame.size.width / page.width, frame.size.height / page.height}};
}

Json layerEntry(const Layer& layer, const Size& page) {
    Json entry = {{"id", layer.id.toString()},
                  {"name", layer.name},
                  {"kind", std::string(layer.content.getKindTitle())},
                  {"box", boxJSON(pageBox(layer.frame, page))}};
    if (const auto* text = layer.content.get<LayerContent::Text>()) entry["text"] = text->text;
    return entry;
}

// The bounding box of the selection's outline, from mask pixels to the page.
std::optional<Json> selectedArea(const ProjectEditor& editor, const Design& page) {
    const std::optional<PixelSelection>& selection = editor.getPixelSelection();
    if (!selection) return std::nullopt;
    // The selection names its layer by id only; when this page has no such layer there is no area
    // to report.
    const std::optional<Layer> layer = page.findLayer(selection->layerID);
    if (!layer) return std::nullopt;
    // Without a mask, or with a side of 0, the divisor is 1, which keeps the divisions below from
    // dividing by zero.
    const double mw = std::max(selection->mask ? double(selection->mask->width()) : 1.0, 1.0);
    const double mh = std::max(selection->mask ? double(selection->mask->height()) : 1.0, 1.0);
    const QRectF outline = selection->outline.boundingRect();
    const Rect& f = layer->frame;
    // The outline is scaled by layer size over mask size and then moved by the layer's origin.
    // With a mask 200 wide and a layer at x 100 and 400 wide, an outline starting at 50 lands at
    // 100 + 50 / 200 * 400 = 300 - 100 = 200 on the page.
    const Rect area{{f.origin.x + outline.x() / mw * f.size.width,
                     f.origin.y + outline.y() / mh * f.size.height},
                    {outline.width() / mw * f.size.width, outline.height() / mh * f.size.height}};
    return Json{{"layer_id", layer->id.toString()}, {"box", boxJSON(pageBox(area, page.size))}};
}

Json markEntry(const AgentMark& mark, std::size_t index, ClipBoxes& boxes) {
    Json entry = {{"number", index + 1}, {"box", boxJSON(mark.bounds())}};
    // Only a mark with a time can touch clips. Such a mark that touches nothing still gets an
    // empty "touches" list, while one without a time has no such key.
    if (mark.time) {
        entry["time"] = roundedNumber(*mark.time, 2);
        Json touches = Json::array();
        for (const Clip& clip : boxes.clipsUnderMark(mark)) {
            touches.push_back({{"clip_id", clip.id.toString()},
                               {"name", clip.layer.name},
                               {"kind", std::string(clip.layer.content.getKindTitle())}});
        }
        entry["touches"] = std::move(touches);
    }
    if (mark.pageID) entry["page_id"] = mark.pageID->toString();
    return entry;
}

}  // namespace

Json roundedNumber(double value, int decimals) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(value)) return nullptr;
    // fmt writes the same in every locale; from_chars reads the same.
    const std::string text = fmt::format("{:.{}f}", value, decimals);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    // "-0.000" reads back as -0, written "-0.0": a zero is a zero.
    return number == 0 ? 0.0 : number;
}

// Makes a ClipBoxes for this one question. Code that asks about several clips should share one, as
// makeAgentContext does.
Rect clipBox(const ProjectEditor& editor, const Clip& clip, double time) {
    ClipBoxes boxes(editor);
    return boxes.at(clip, time);
}

std::vector<Clip> clipsUnderMark(const ProjectEditor& editor, const AgentMark& mark) {
    ClipBoxes boxes(editor);
    return boxes.clipsUnderMark(mark);
}

Json makeAgentContext(const ProjectEditor& editor) {
    ClipBoxes boxes(editor);
    const Workspace workspace = editor.getWorkspace();
    Json context = {{"workspace", std::string(getRawValue(workspace))},
                    {"note", std::string(contextNote)}};
    if (const std::optional<std::string> summary = editor.describeSelection())
        context["summary"] = *summary;
    if (workspace == Workspace::design) {
        const Design& page = editor.getCurrentDesign();
        context["page"] = {{"id", page.id.toString()},
                           {"name", page.name},
                           {"width", AgentTools::truncateToInt(page.size.width)},
                           {"height", AgentTools::truncateToInt(page.size.height)}};
        Json layers = Json::array();
        // Walking the page rather than the selection puts the entries in the page's own layer
        // order.
        for (const Layer& layer : page.layers) {
            if (editor.getSelection().contains(layer.id))
                layers.push_back(layerEntry(layer, page.size));
        }
        context["selected_layers"] = std::move(layers);
        if (std::optional<Json> area = selectedArea(editor, page))
            context["selected_area"] = std::move(*area);
    } else {
        const double playhead = editor.getPlayhead();
        context["playhead"] = roundedNumber(playhead, 2);
        const Project& project = editor.getProject();
        const std::map<Uuid, TrackKind> kinds = trackKinds(project);
        Json clips = Json::array();
        for (const Clip& clip : editor.getSelectedClipsInOrder())
            clips.push_back(clipEntry(clip, playhead, kinds, boxes));
        context["selected_clips"] = std::move(clips);
        const std::size_t selected = editor.getSelectedClips().size();
        // The equal count rules out a selection that reaches beyond the track: three clips filling
        // one track plus one clip elsewhere make 4, which is not 3. A single selected clip is not
        // reported as a track.
        if (selected >= 2) {
            for (const Track& track : project.timeline.tracks) {
                if (track.clips.size() == selected && editor.isTrackFullySelected(track)) {
                    context["selected_track"] = {{"id", track.id.toString()},
                                                 {"kind", std::string(getRawValue(track.kind))}};
                    break;
                }
            }
        }
    }
    // Marks are listed in either workspace, and the key is present even when none are drawn. Their
    // numbers follow the drawing list, starting at 1.
    Json marks = Json::array();
    const std::vector<AgentMark>& drawn = editor.getAgentMarks();
    for (std::size_t i = 0; i < drawn.size(); ++i)
        marks.push_back(markEntry(drawn[i], i, boxes));
    context["marks"] = std::move(marks);
    return context;
}

std::string makeAgentRequestText(const ProjectEditor& editor, const std::string& request) {
    // firstTurn in the agent runner uses this same test to decide on a picture, so the two should
    // change together.
    if (!editor.describeSelection()) return request;
    const std::optional<std::string> json = writeCompactJSON(makeAgentContext(editor));
    // If the context can't be written as JSON, the request still goes out, only without it.
    if (!json) return request;
    return std::string(requestLead) + "\n" + *json + "\n\nMy request: " + request;
}

}  // namespace pelmora
