// Block overlays: a new block's content from the brand kit and the canvas, a block clip added
// clear of the captions, and changes of the selected blocks.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "blocks/BlockPlacement.h"
#include "blocks/BlockSceneCache.h"
#include "editor/ProjectEditorBlocks.h"
#include "model/ColorContrast.h"
#include "model/UnicodeText.h"
#include "state/BrandStore.h"
#include "state/MediaLibrary.h"

namespace pelmora::ProjectEditorBlocks {

namespace {

constexpr double kShortestBlock = 0.6;

// Tall means more than 1.2 times as high as wide: 1080 x 1350 is tall (1296 < 1350), 1080 x 1280
// is not.
bool isTall(const Size& canvas) {
    return canvas.width * 1.2 < canvas.height;
}

// The comparisons are strict, so rectangles that merely touch along an edge do not meet.
bool meets(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string lowercased(std::string_view text) {
    std::string out(text);
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The length addBlock uses when the caller gives none; kinds not listed share the default.
double defaultBlockDuration(BlockKind kind) {
    switch (kind) {
        case BlockKind::follow:
            return 4.5;
        case BlockKind::notification:
        case BlockKind::countUp:
        case BlockKind::progress:
            return 4.0;
        case BlockKind::comment:
            return 6.0;
        default:
            return 4.8;
    }
}

std::string addBlockUndoName(BlockKind kind) {
    return "Add " + lowercased(getTitle(kind));
}

BlockContent makeBlockContent(const ProjectEditor& editor, BlockKind kind) {
    const BrandKit kit = editor.getApp().getBrand().getKit();
    const Size canvas = editor.getCanvasSize();
    const double W = canvas.width, H = canvas.height;
    const bool social =
        kind == BlockKind::follow || kind == BlockKind::notification || kind == BlockKind::comment;

    BlockContent content;
    content.kind = kind;
    // Very dark, very light and see-through brand colours make poor accents.
    for (const RGBA& color : kit.colors) {
        // The first colour that passes wins, in the kit's order. If none does, the accent keeps
        // the value a new BlockContent has.
        const double L = relativeLuminance(color);
        if (color.a > 0.5 && L > 0.03 && L < 0.82) {
            content.accent = color;
            break;
        }
    }
    content.headingFont = kit.headingFont;
    content.bodyFont = kit.bodyFont;
    const double f = isTall(canvas) ? (social ? 1.2 : 1.3) : 1.0;
    // Scales sizes to the canvas's shorter side. A follow card on 1080 x 1920 gets 1.2, a progress
    // block there 1.3, and any kind on 1920 x 1080 gets 1.
    content.unit = f * std::min(W, H) / 1080;
    const double u = content.unit;
    switch (kind) {
        case BlockKind::notification:
            // On 1080 x 1920 this is 1080 * 0.88 = 950.4; on 1920 x 1080 the smaller of 844.8 and
            // 760, so 760.
            content.maxWidth = isTall(canvas) ? W * 0.88 : std::min(W * 0.44, u * 760);
            break;
        case BlockKind::comment:
            // The share of the canvas width keeps the enlarged unit in bounds: on 1080 x 1920 the
            // unit is 1.2, and 1104 is cut to 928.8.
            content.maxWidth = std::min(u * 920, W * 0.86);
            break;
        case BlockKind::progress:
            content.maxWidth = std::min(u * 760, W * 0.86);
            break;
        default:
            content.maxWidth = W * 0.86;
    }
    if (kind == BlockKind::follow) {
        // A name of nothing but whitespace is left out, so it does not replace the text the block
        // would otherwise have; a name that is used goes in untrimmed.
        if (!trimWhitespaceAndNewlines(kit.name).empty())
            content.texts[std::string(getRawValue(BlockField::name))] = kit.name;
        if (kit.handle && !kit.handle->empty())
            content.texts[std::string(getRawValue(BlockField::handle))] = *kit.handle;
        // The kit may list logos the library does not know; these are passed over until one is
        // found.
        for (const Uuid& logo : kit.logos) {
            if (editor.getApp().getLibrary().findAsset(logo)) {
                content.imageID = logo;
                break;
            }
        }
    }
    return content;
}

// Every caption is compared with the frame as given, not with a moved one, so the order of the
// captions does not change the result.
Rect stackAboveCaptions(const ProjectEditor& editor, const Rect& frame, double start, double end) {
    std::optional<double> top;
    for (const Clip& caption : editor.listCaptionClips()) {
        // Captions that end exactly at `start` or begin exactly at `end` do not overlap the range.
        if (!(caption.start < end && start < caption.start + caption.duration)) continue;
        if (!meets(caption.layer.frame, frame)) continue;
        // y grows downwards, so the smallest minY belongs to the highest caption.
        top = std::min(top.value_or(caption.layer.frame.minY()), caption.layer.frame.minY());
    }
    if (!top) return frame;
    const double H = editor.getCanvasSize().height;
    Rect moved = frame;
    // On a canvas 1000 high with a caption top at 800, a frame 200 high moves to 800 + 10 - 200 =
    // 610. A frame 800 high would come to 10 and is held at 80.
    moved.origin.y = std::max(0.08 * H, *top + 0.01 * H - frame.height());
    return moved;
}

Clip addBlock(ProjectEditor& editor, BlockKind kind, const std::map<BlockField, std::string>& texts,
              std::optional<double> start, std::optional<double> duration,
              const BlockChange& configure) {
    BlockContent content = makeBlockContent(editor, kind);
    // The given texts replace those from the brand kit, and `configure` runs after them, so it has
    // the last word. Placement comes later still, because it is worked out from the finished
    // content.
    for (const auto& [field, text] : texts) content.texts[std::string(getRawValue(field))] = text;
    if (configure) configure(content);
    const Size canvas = editor.getCanvasSize();
    const Rect placed = Blocks::placeOnCanvas(content, canvas.width, canvas.height);

    // Not below 0 (nor a number that is none); never shorter than the shortest block.
    const double begin = start.value_or(editor.getPlayhead());
    const double from = begin > 0 ? begin : 0;
    const double wanted = duration.value_or(defaultBlockDuration(kind));
    // Written as a comparison because std::max(wanted, kShortestBlock) would hand back a value
    // that is not a number; here it fails the test and becomes the shortest length.
    const double length = wanted >= kShortestBlock ? wanted : kShortestBlock;

    Clip clip;
    // The captions are checked over the block's final time range, so start and length must be
    // settled before this call.
    clip.layer = ProjectEditor::makePlainLayer(std::string(getTitle(kind)), LayerContent::block(content),
                                               stackAboveCaptions(editor, placed, from, from + length));
    clip.start = from;
    clip.duration = length;
    editor.insertLayerClip(clip, TrackKind::overlay, addBlockUndoName(kind), false);
    // Follows the insertion, so the id being selected is already on the timeline.
    editor.setSelectedClips({clip.id});
    return clip;
}

void applyBlockContentChange(BlockContent& content, const BlockContentChange& change) {
    if (change.kind) content.kind = *change.kind;
    // Texts whose keys are not in the change stay as they are.
    for (const auto& [key, text] : change.texts) content.texts[key] = text;
    // Two levels of optional: the outer one tells whether the setting was given at all, the inner
    // one may be empty and then clears the block's value. The picture below works the same way.
    if (change.accent) content.accent = *change.accent;
    if (change.imageID) content.imageID = *change.imageID;
}

Clip addChangedBlock(ProjectEditor& editor, BlockKind kind,
                     const std::map<BlockField, std::string>& texts, std::optional<double> start,
                     std::optional<double> duration, const BlockContentChange& configure) {
    // Capturing by reference is enough, as addBlock calls the function before it returns and does
    // not keep it.
    return addBlock(editor, kind, texts, start, duration,
                    [&](BlockContent& content) { applyBlockContentChange(content, configure); });
}

void changeSelectedBlocks(ProjectEditor& editor, std::string_view name, bool live,
                          const BlockContentChange& change) {
    updateSelectedBlocks(editor, name, live,
                         [&](BlockContent& content) { applyBlockContentChange(content, change); });
}

void updateSelectedBlocks(ProjectEditor& editor, std::string_view name, bool live,
                          const BlockChange& change) {
    // One function serves both the committed and the live path, so a block changes the same way in
    // either.
    const auto update = [change](Clip& clip) {
        const auto* block = clip.layer.content.get<LayerContent::Block>();
        if (!block) return;
        // A copy, because assigning the layer's content below replaces what `block` points to,
        // while refitLayer still needs the old content.
        const BlockContent old = *block;
        BlockContent changed = old;
        change(changed);
        // An unchanged block keeps its name and frame too, which lets the live path recognise it
        // as equal and skip it.
        if (changed == old) return;
        clip.layer.content = LayerContent::block(changed);
        clip.layer.name = std::string(getTitle(changed.kind));
        Blocks::refitLayer(clip.layer, old);
    };
    const std::set<Uuid> selected = editor.getSelectedClips();
    if (!live) {
        editor.editClips(name, selected, update);
        return;
    }
    editor.applyLiveEdit(name, [&](Project& p) {
        for (std::size_t t = 0; t < p.timeline.tracks.size(); ++t) {
            for (std::size_t c = 0; c < p.timeline.tracks[t].clips.size(); ++c) {
                // Read through a const reference; mutableAt is called further down for a clip that
                // did change.
                const Clip& clip = p.timeline.tracks[t].clips[c];
                if (!selected.contains(clip.id)) continue;
                // Only blocks that really change stop sharing with the snapshots.
                Clip copy = clip;
                update(copy);
                if (copy == clip) continue;
                p.timeline.tracks.mutableAt(t).clips.mutableAt(c) = std::move(copy);
            }
        }
    });
}

void placeBlockClip(ProjectEditor& editor, const Uuid& clipID, const BlockClipPlacement& placement) {
    const Size canvas = editor.getProject().format.size;
    editor.updateClip(clipID, "Place block", [&](Clip& clip) {
        const BlockContent* block = clip.layer.content.get<LayerContent::Block>();
        if (!block) return;
        // The scene's built size is what the scale multiplies, so it is fetched before the scale
        // is worked out.
        const Size scene = Blocks::Kept::fetchScene(*block)->size;
        const Rect& frame = clip.layer.frame;
        const std::optional<double>& scale = placement.scale;
        // A given scale of 5 becomes 4 and 0.1 becomes 0.2. Without one, the present scale is
        // derived from the widths: a frame 540 wide over a scene of 1080 gives 0.5. The lower
        // bound of 1 on the scene's width avoids a division by zero.
        const double s = scale ? (*scale >= 4 ? 4 : std::max(*scale, 0.2))
                               : frame.width() / std::max(scene.width, 1.0);
        // The position is the block's centre: x = 0.5 on a canvas 1080 wide is 540. An axis that
        // is not given keeps its present centre, even when the scale changes.
        const double cx = placement.x ? *placement.x * canvas.width : frame.midX();
        const double cy = placement.y ? *placement.y * canvas.height : frame.midY();
        if (const std::optional<Rect> placed = Blocks::placedFrame(scene, s, cx, cy))
            clip.layer.frame = *placed;
    });
}

}  // namespace pelmora::ProjectEditorBlocks
