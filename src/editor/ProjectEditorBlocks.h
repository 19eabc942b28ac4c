#pragma once
// The editor's block overlays: the default content of a new block for the open project (brand
// colours and fonts, sizes from the canvas), a block clip added where it does not cover the
// captions, and changes of the selected blocks. Operations of the editor, kept in a header of
// their own as the other extensions of the editor's families are.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "editor/ProjectEditor.h"
#include "model/BlockContent.h"
#include "model/Clip.h"
#include "model/Geometry.h"

namespace pelmora::ProjectEditorBlocks {

using BlockChange = std::function<void(BlockContent&)>;

// A block's settings as the agent's block tool and the block inspector give them; each member
// given replaces the block's own, in this order.
struct BlockContentChange {
    std::optional<BlockKind> kind;
    // By a field's raw value; each replaces or adds that text.
    std::map<std::string, std::string> texts;
    // Given: the accent, or the kind's default for none.
    std::optional<std::optional<RGBA>> accent;
    // Given: the picture, or none.
    std::optional<std::optional<Uuid>> imageID;
};
void applyBlockContentChange(BlockContent& content, const BlockContentChange& change);

// A new block's content for the open project: the brand's first usable colour as accent
// (alpha above 0.5, relative luminance strictly between 0.03 and 0.82), the brand's fonts, a
// unit from the canvas (1.2 or 1.3 times larger on a tall canvas), the kind's width, and for
// follow cards the brand's name, handle and first logo the library knows.
BlockContent makeBlockContent(const ProjectEditor& editor, BlockKind kind);

// A block clip on an overlay track, at `start` (else the playhead; not below 0) for `duration`
// (else the kind's; not below 0.6 s), where the kind goes on the canvas and clear of the
// captions, selected alone; one entry named "Add " and the kind's title in lower case.
Clip addBlock(ProjectEditor& editor, BlockKind kind, const std::map<BlockField, std::string>& texts,
              std::optional<double> start, std::optional<double> duration,
              const BlockChange& configure);
// addBlock configured by applyBlockContentChange.
Clip addChangedBlock(ProjectEditor& editor, BlockKind kind,
                     const std::map<BlockField, std::string>& texts, std::optional<double> start,
                     std::optional<double> duration, const BlockContentChange& configure);

// The change on every selected block clip, committed or live under `name`; a block that
// changes takes its kind's title and is refitted; other clips are not touched.
void updateSelectedBlocks(ProjectEditor& editor, std::string_view name, bool live,
                          const BlockChange& change);
// updateSelectedBlocks with applyBlockContentChange.
void changeSelectedBlocks(ProjectEditor& editor, std::string_view name, bool live,
                          const BlockContentChange& change);

// Where the agent puts a block clip: its centre in fractions of the canvas (else where it is)
// and its scale over the block's built scene (clamped to 0.2...4; else the scale it has).
struct BlockClipPlacement {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> scale;
};
// "Place block": the block clip's frame placed by Blocks::placedFrame; a clip that is no
// block, or a frame that would not be finite, keeps its frame (the entry is made either way).
void placeBlockClip(ProjectEditor& editor, const Uuid& clipID, const BlockClipPlacement& placement);

// The frame moved up so that its bottom lies 1 % of the canvas height inside the top of the
// highest caption it meets in the time range, never above 8 % of the canvas height.
Rect stackAboveCaptions(const ProjectEditor& editor, const Rect& frame, double start, double end);

double defaultBlockDuration(BlockKind kind);
std::string addBlockUndoName(BlockKind kind);

}  // namespace pelmora::ProjectEditorBlocks
