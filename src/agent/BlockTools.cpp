/*
 * Builds the add_block tool, whose description and schema come partly from the block enums, and
 * whose one handler either adds a block or changes one. The handler first reads kind, texts,
 * accent and picture, and refuses unusable ones before it touches the project. clip_id then picks
 * the branch: with it an existing block is selected and edited, without it a new clip is added.
 * Both branches leave a clip id, which the shared end of the handler uses to place the clip, read
 * it back from the timeline and answer.
 */
#include "agent/BlockTools.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "agent/AgentTools.h"
#include "agent/JsonText.h"
#include "agent/ToolArguments.h"
#include "appmodel/AppModel.h"
#include "blocks/BlockSceneCache.h"
#include "editor/ProjectEditorBlocks.h"
#include "editor/ProjectEditorClipSettings.h"
#include "model/AIError.h"
#include "model/Asset.h"
#include "model/BlockContent.h"
#include "state/MediaLibrary.h"

namespace pelmora::BlockTools {

namespace {

// Writes the raw names, the spelling addBlock parses, so a name copied from the description or
// from a refusal can be sent back as it stands. An empty list gives an empty text.
template <class E>
std::string joinedNames(const std::vector<E>& values) {
    std::string out;
    for (const E value : values) {
        if (!out.empty()) out += ", ";
        out += getRawValue(value);
    }
    return out;
}

template <class E>
std::vector<E> everyCase() {
    const auto cases = allCases<E>();
    return std::vector<E>(cases.begin(), cases.end());
}

// Picks by group, so a kind added to the names group appears in the description with no edit
// there.
std::vector<BlockKind> nameStraps() {
    std::vector<BlockKind> kinds;
    for (const BlockKind kind : allCases<BlockKind>())
        if (getGroup(kind) == BlockKindGroup::names) kinds.push_back(kind);
    return kinds;
}

// Name straps are listed from the enum, but the other kinds, their fields and the default lengths
// are written by hand. A change to a kind's fields has to be repeated in this text, or the model
// keeps sending fields that checkFields refuses.
std::string description() {
    return "Adds a ready-made animated overlay to the video as ONE clip that builds itself, holds "
           "and leaves (no animation to set): a name strap when someone is introduced (kinds " +
           joinedNames(nameStraps()) +
           ": fields name, role), a follow card to end on (follow: name, handle, button, done), a "
           "notification (notification: app, title, body, time), a viewer's comment being typed "
           "(comment: name, time, body, count), a number that counts up (countUp: prefix, value, "
           "suffix, label) or a bar filling to a percentage (progress: label, value 0 to 100). "
           "texts: its words by field (fields left out keep a sample: always give them). start: "
           "timeline seconds (default: the playhead); duration: seconds (default 4 to 6 by kind; "
           "a name strap reads in 4 to 5, and one is enough the first time a person speaks). "
           "accent: a hex colour for its rule, tab or button (default: the brand kit's colour, "
           "else the block's own). image_asset_id: a library picture for the avatar or icon "
           "(follow, notification, comment). x, y: its centre as fractions of the frame, and "
           "scale (1 = its own size): leave them out to put it where the kind belongs (names "
           "bottom left, follow bottom centre, notification at the top, the others in the "
           "middle; clear of the apps' buttons on a vertical video). With clip_id: changes that "
           "block instead of adding one (texts, accent, image_asset_id, kind within the same "
           "family, start, duration). Returns clip_id and its frame.";
}

Json schema() {
    // Filled from the same enum that addBlock parses, so the published kinds and the accepted ones
    // cannot drift apart.
    Json kinds = Json::array();
    for (const BlockKind kind : allCases<BlockKind>()) kinds.push_back(std::string(getRawValue(kind)));
    const Json number = {{"type", "number"}};
    const Json string = {{"type", "string"}};
    // texts gives additionalProperties as a schema, which makes it a map from any name: the
    // argument check leaves its members to the tool, and addBlock refuses unknown fields with its
    // own message.
    return {{"kind", {{"type", "string"}, {"enum", kinds}}},
            {"texts",
             {{"type", "object"},
              {"description", "field → text"},
              {"additionalProperties", {{"type", "string"}}}}},
            {"start", number},
            {"duration", number},
            {"x", number},
            {"y", number},
            {"scale", number},
            {"accent", string},
            {"image_asset_id", string},
            {"clip_id", string}};
}

// Tells whether an argument was given, whatever its type; addBlock uses it where presence alone
// decides if a step runs.
bool has(const Json& arguments, std::string_view key) {
    return ToolArguments::member(arguments, key) != nullptr;
}

std::optional<double> number(const Json& arguments, std::string_view key) {
    return PhotoshopTools::readNumber(ToolArguments::member(arguments, key));
}

// "<kind> has no <field>. Its fields: ..." when a text's field is not one of the kind's.
void checkFields(BlockKind kind, const std::map<BlockField, std::string>& texts,
                 const std::vector<BlockField>& order) {
    const std::vector<BlockField>& fields = getFields(kind);
    // Walks the fields in the order their keys came, not in the map's sorted order, so the refusal
    // names the first wrong field of the arguments. A countUp given a role, for instance, is told
    // that it has none and which fields it does have.
    for (const BlockField field : order) {
        if (!texts.contains(field)) continue;
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            throw AIError(std::string(getRawValue(kind)) + " has no " +
                          std::string(getRawValue(field)) + ". Its fields: " + joinedNames(fields) +
                          ".");
    }
}

Task<ToolOutput> addBlock(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();

    // Stays empty for a missing or unknown name. That means "keep the kind" when a block is
    // changed, and is refused when one is added.
    std::optional<BlockKind> kind;
    if (auto text = ToolArguments::readString(ToolArguments::member(arguments, "kind")))
        kind = parseRawValue<BlockKind>(*text);

    // The texts by field, and the order their keys came in (for the field checks).
    std::map<BlockField, std::string> texts;
    std::vector<BlockField> order;
    if (const Json* object = ToolArguments::readObject(ToolArguments::member(arguments, "texts"))) {
        for (const auto& [key, value] : object->items()) {
            const std::optional<BlockField> field = parseRawValue<BlockField>(key);
            if (!field)
                throw AIError("texts: no field called " + key + ". Fields: " +
                              joinedNames(everyCase<BlockField>()) + ".");
            // A value that is not a string is kept as its JSON text: 75 sent for a progress bar's
            // value becomes "75".
            texts[*field] = value.is_string() ? value.get<std::string>()
                                              : writeCompactJSON(value).value_or("");
            order.push_back(*field);
        }
    }

    std::optional<RGBA> accent;
    if (auto text = ToolArguments::readString(ToolArguments::member(arguments, "accent"))) {
        accent = RGBA::parseHex(*text);
        if (!accent) throw AIError("accent is a hex colour, like #FF5A36.");
    }

    std::optional<Uuid> imageID;
    // Presence is tested first, so an unusable id is refused instead of ignored. A malformed id,
    // an unknown asset and an asset that is not an image all end in the same message.
    if (has(arguments, "image_asset_id")) {
        std::optional<Asset> asset;
        if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "image_asset_id")))
            asset = AgentTools::appModel().getLibrary().findAsset(*id);
        if (!asset || asset->kind != AssetKind::image)
            throw AIError("image_asset_id is the id of a picture of the library (list_media).");
        imageID = asset->id;
    }

    Uuid clipID;
    // Any text here means a change: a malformed or unknown id is refused below and never falls
    // through to adding a new block.
    if (auto text = ToolArguments::readString(ToolArguments::member(arguments, "clip_id"))) {
        const std::optional<Uuid> id = Uuid::parse(*text);
        const std::optional<Clip> clip =
            id ? editor->getProject().timeline.findClip(*id) : std::nullopt;
        // Points into the local copy of the clip, so it stays valid through the edits below and
        // shows the block as it was before them.
        const BlockContent* block = clip ? clip->layer.content.get<LayerContent::Block>() : nullptr;
        if (!block) throw AIError("No block with this clip_id.");
        // Two kinds count as one family when their field lists are equal, so the texts already in
        // the block still have a place after the switch. A follow card cannot become a countUp,
        // since they take different fields.
        if (kind && getFields(*kind) != getFields(block->kind))
            throw AIError(std::string(getRawValue(*kind)) + " says other things than " +
                          std::string(getRawValue(block->kind)) +
                          ": add it as a new block instead.");
        // Checks against the new kind if one is given, else the block's own, and runs before the
        // first edit so that a refusal leaves the project unchanged.
        checkFields(kind.value_or(block->kind), texts, order);
        clipID = clip->id;
        // changeSelectedBlocks is passed no clip id and works on the selection, so this block must
        // be the whole selection before that call.
        editor->setSelectedClips({clipID});
        ProjectEditorBlocks::BlockContentChange change;
        change.kind = kind;
        for (const auto& [field, text] : texts) change.texts[std::string(getRawValue(field))] = text;
        if (accent) change.accent = accent;
        if (imageID) change.imageID = imageID;
        ProjectEditorBlocks::changeSelectedBlocks(*editor, "Block", false, change);
        if (has(arguments, "start") || has(arguments, "duration")) {
            const std::optional<double> start = number(arguments, "start");
            const std::optional<double> duration = number(arguments, "duration");
            // A field without a readable number stays unset in the change, so start can be given
            // without duration and the other way round.
            ClipFieldsChange timing;
            // Out of range values are raised to the floor, not refused: a start of -2 becomes 0,
            // and below it a duration of 0.2 becomes 0.6.
            if (start) timing.start = std::max(*start, 0.0);
            if (duration) timing.duration = std::max(*duration, 0.6);
            setClipFields(*editor, clipID, timing, "Block");
        }
    } else {
        // kind is not in the tool's required list because a change can do without it, so its
        // absence is caught here.
        if (!kind)
            throw AIError("kind is one of: " + joinedNames(everyCase<BlockKind>()) + ".");
        checkFields(*kind, texts, order);
        ProjectEditorBlocks::BlockContentChange configure;
        if (accent) configure.accent = accent;
        if (imageID) configure.imageID = imageID;
        // start and duration go in as optionals, empty when not given, and the texts go beside the
        // change instead of inside it as in the other branch.
        const Clip added = ProjectEditorBlocks::addChangedBlock(
            *editor, *kind, texts, number(arguments, "start"), number(arguments, "duration"), configure);
        clipID = added.id;
    }

    const Size canvas = editor->getProject().format.size;
    // Runs for a new and for a changed block alike, after its content and timing are set. One of
    // the three is enough; the others are passed on empty.
    if (has(arguments, "x") || has(arguments, "y") || has(arguments, "scale")) {
        const std::optional<double> x = number(arguments, "x");
        const std::optional<double> y = number(arguments, "y");
        const std::optional<double> scale = number(arguments, "scale");
        ProjectEditorBlocks::placeBlockClip(*editor, clipID, {x, y, scale});
    }

    // Read again by id, since placing may have changed the clip after it was added or edited; the
    // answer then reports the final start, duration and frame.
    const std::optional<Clip> clip = editor->getProject().timeline.findClip(clipID);
    if (!clip) throw AIError("The block couldn't be placed.");
    co_return ToolOutput::json({{"clip_id", clip->id.toString()},
                                {"start", roundTo(clip->start, 2)},
                                {"duration", roundTo(clip->duration, 2)},
                                {"frame", answerFrame(clip->layer.frame, canvas)}});
}

}  // namespace

// On a 1080 by 1920 canvas, a frame at 54, 1440 that is 540 wide and 192 high gives [0.05, 0.75,
// 0.5, 0.1]. Both canvas sides divide, so neither may be zero.
Json answerFrame(const Rect& frame, const Size& canvas) {
    return Json::array({roundTo(frame.minX() / canvas.width, 3), roundTo(frame.minY() / canvas.height, 3),
                        roundTo(frame.width() / canvas.width, 3),
                        roundTo(frame.height() / canvas.height, 3)});
}

std::vector<AgentTool> makeTools() {
    // No argument is marked required: what is needed depends on clip_id, and addBlock checks that
    // itself.
    return {AgentTool{.name = "add_block",
                      .description = description(),
                      .properties = schema(),
                      .required = {},
                      .run = addBlock}};
}

}  // namespace pelmora::BlockTools
