#pragma once
// Word times from a Whisper decoder's cross-attention: the alignment heads' scores over the
// audio are normalised, smoothed and averaged into one token × time cost, and dynamic time
// warping finds the monotonic path through it; each word starts where the path reaches the
// position that predicts its first token.

#include <span>
#include <vector>

namespace pelmora::ml {

// The monotonic path of least total cost through rows × columns costs (row-major), as
// (row, column) steps from (0, 0) to (rows − 1, columns − 1).
std::vector<std::pair<int, int>> timeWarpPath(std::span<const float> cost, int rows, int columns);

// Cross-attention scores, heads × tokens × positions (row-major, `stride` positions per row of
// which the first `positions` are audio), to one tokens × positions matrix: softmax over
// positions, standardised over tokens, median-filtered (width 7) along positions, averaged
// over heads.
std::vector<float> alignmentMatrix(std::span<const float> scores, int heads, int tokens,
                                   int stride, int positions);

// The time (in encoder positions) at which the path first reaches each row.
std::vector<int> rowEntries(const std::vector<std::pair<int, int>>& path, int rows);

}  // namespace pelmora::ml
