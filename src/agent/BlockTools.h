#pragma once
// The block family of the tool table: add_block puts a ready-made animated overlay on the
// video as one clip (or changes such a clip), optionally places it, and answers its id,
// timing and frame.

#include <vector>

#include "agent/AgentTool.h"
#include "blocks/BlockPlacement.h"
#include "model/Geometry.h"
#include "model/Json.h"

namespace pelmora::BlockTools {

// add_block.
std::vector<AgentTool> makeTools();

// The answer's frame: the layer frame over the canvas width (x, width) and height (y, height),
// each rounded to 3 decimals, halves away from zero.
Json answerFrame(const Rect& frame, const Size& canvas);

// The placed frame of a block (the editor's placement, Blocks::placedFrame).
using Blocks::placedFrame;

}  // namespace pelmora::BlockTools
