#pragma once
// The still picture of a block that the montage's elements panel shows on its tile: the block
// 0.4 s after it has built itself, at most 300 × 130 points, keeping at most 26 units of the
// margin its moving parts may reach. Pure: renders on any thread.

#include <optional>

#include <QImage>

#include "model/BlockContent.h"

namespace pelmora::Blocks {

inline constexpr double kPreviewMaxWidth = 300;
inline constexpr double kPreviewMaxHeight = 130;
inline constexpr double kPreviewHold = 0.4;
inline constexpr double kPreviewMarginUnits = 26;

// min(1, 300 ÷ width, 130 ÷ height) for a scene of that size.
double previewScale(double width, double height);
// The 8-bit RGBA picture; none for an empty scene or an empty or oversized crop.
std::optional<QImage> renderPreview(const BlockContent& block);

}  // namespace pelmora::Blocks
