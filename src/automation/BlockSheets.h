#pragma once
// Sample sheets of the ready-made blocks and caption looks (a film strip per block or look, a
// grid of settled blocks), and rows of arbitrary pictures.

#include <optional>
#include <vector>

#include <QImage>

#include "model/BlockContent.h"
#include "model/LayerContent.h"

namespace pelmora::Shots {

// One row per kind, seven moments of its block film: entering, built, leaving. 3440 wide,
// 230 per row. None for no kinds.
std::optional<QImage> drawBlockSheet(const std::vector<BlockKind>& kinds, double width,
                                     double height);
// Each kind's film just after its block has settled, in a grid of `columns`. None for no
// kinds or no columns.
std::optional<QImage> drawBlockGrid(const std::vector<BlockKind>& kinds, int columns, double width,
                                    double height);
// One row per look, six moments of its words playing. 2700 wide, 190 per row. None for no
// presets.
std::optional<QImage> drawCaptionLooks(const std::vector<CaptionPreset>& presets, double width,
                                       double height);
// Rows of pictures `rowHeight` high, left-aligned 10 apart. None when there is nothing to show.
std::optional<QImage> drawImageRows(const std::vector<std::vector<QImage>>& rows, int rowHeight);

}  // namespace pelmora::Shots
