/*
 * Turns a decoder's attention scores into the audio position at which a token's row begins.
 * alignmentMatrix boils the heads down to one tokens × positions matrix where a high value means
 * strong attention. timeWarpPath walks a cost matrix of the same layout, so its caller has to
 * negate the values in between, and rowEntries reads off that path where a row is first entered.
 * The three share no state, just the row-major order.
 */
#include "platform/ml/whisper/WhisperAlignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::ml {

std::vector<std::pair<int, int>> timeWarpPath(std::span<const float> cost, int rows, int columns) {
    std::vector<std::pair<int, int>> path;
    if (rows <= 0 || columns <= 0) return path;
    const auto stride = static_cast<std::size_t>(columns + 1);
    const double infinity = std::numeric_limits<double>::infinity();
    // One extra row and column form a border of infinite totals, with 0 in the corner alone. This
    // spares the loop its edge cases: cell (1, 1) comes from the corner, the rest of the first row
    // from the left, the rest of the first column from above.
    std::vector<double> total(static_cast<std::size_t>(rows + 1) * stride, infinity);
    std::vector<signed char> trace(total.size(), -1);
    total[0] = 0;
    for (int j = 1; j <= columns; ++j) {
        for (int i = 1; i <= rows; ++i) {
            const double diagonal = total[(i - 1) * stride + (j - 1)];
            const double up = total[(i - 1) * stride + j];
            const double left = total[i * stride + (j - 1)];
            double best;
            signed char step;
            if (diagonal < up && diagonal < left) {
                best = diagonal;
                step = 0;
            } else if (up < diagonal && up < left) {
                best = up;
                step = 1;
            } else {
                best = left;
                step = 2;
            }
            total[i * stride + j] = cost[static_cast<std::size_t>(i - 1) * columns + (j - 1)] + best;
            trace[i * stride + j] = step;
        }
    }
    // Walks back from the last cell by the recorded steps: 0 goes up and left, 1 up, 2 left. For
    // two rows of costs, {0, 0, 5} and {5, 5, 0}, it meets (1, 2), (0, 1) and (0, 0), which are
    // then reversed.
    int i = rows;
    int j = columns;
    while (i > 0 || j > 0) {
        path.emplace_back(i - 1, j - 1);
        const signed char step = i == 0 ? 2 : j == 0 ? 1 : trace[i * stride + j];
        if (step == 0) {
            --i;
            --j;
        } else if (step == 1) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(path.begin(), path.end());
    // The first step leaves the virtual start corner.
    if (!path.empty() && (path.front().first < 0 || path.front().second < 0)) {
        path.erase(path.begin());
    }
    return path;
}

std::vector<float> alignmentMatrix(std::span<const float> scores, int heads, int tokens,
                                   int stride, int positions) {
    const auto T = static_cast<std::size_t>(tokens);
    const auto P = static_cast<std::size_t>(positions);
    std::vector<float> matrix(T * P, 0.0f);
    if (heads <= 0 || tokens <= 0 || positions <= 0) return matrix;
    std::vector<double> weights(T * P);
    std::vector<double> window;
    std::vector<double> filtered(P);
    for (int h = 0; h < heads; ++h) {
        for (std::size_t t = 0; t < T; ++t) {
            const float* row = scores.data() + (static_cast<std::size_t>(h) * T + t) * stride;
            double top = -std::numeric_limits<double>::infinity();
            // Subtracting the row's top score makes the largest exponent 0, so exp can't overflow
            // and the sum is at least 1.
            for (std::size_t p = 0; p < P; ++p) top = std::max(top, double(row[p]));
            double sum = 0;
            for (std::size_t p = 0; p < P; ++p) {
                weights[t * P + p] = std::exp(double(row[p]) - top);
                sum += weights[t * P + p];
            }
            for (std::size_t p = 0; p < P; ++p) weights[t * P + p] /= sum;
        }
        // Standardised over tokens, at each position.
        for (std::size_t p = 0; p < P; ++p) {
            double mean = 0;
            for (std::size_t t = 0; t < T; ++t) mean += weights[t * P + p];
            mean /= double(T);
            double variance = 0;
            for (std::size_t t = 0; t < T; ++t) {
                const double d = weights[t * P + p] - mean;
                variance += d * d;
            }
            const double deviation = std::sqrt(variance / double(T));
            for (std::size_t t = 0; t < T; ++t) {
                // A position where the tokens don't differ, as with a single token, has no
                // deviation to divide by and becomes 0.
                weights[t * P + p] =
                    deviation > 0 ? (weights[t * P + p] - mean) / deviation : 0.0;
            }
        }
        // Median of 7 along positions, the edges mirrored.
        constexpr int half = 3;
        for (std::size_t t = 0; t < T; ++t) {
            const double* row = weights.data() + t * P;
            for (std::size_t p = 0; p < P; ++p) {
                window.clear();
                for (int k = -half; k <= half; ++k) {
                    // Mirrors about the edge sample without repeating it: with P = 5, q = -1 reads
                    // 1 and q = 6 reads 2. The loop serves rows shorter than the window: with P =
                    // 2, -3 goes to 3, then -1, then 1.
                    long q = static_cast<long>(p) + k;
                    if (P > 1) {
                        while (q < 0 || q >= static_cast<long>(P)) {
                            if (q < 0) q = -q;
                            if (q >= static_cast<long>(P)) q = 2 * (static_cast<long>(P) - 1) - q;
                        }
                    } else {
                        q = 0;
                    }
                    window.push_back(row[q]);
                }
                std::nth_element(window.begin(), window.begin() + half, window.end());
                // Goes to a separate buffer, since the next positions still need this row's
                // unfiltered values.
                filtered[p] = window[half];
            }
            for (std::size_t p = 0; p < P; ++p) {
                matrix[t * P + p] += static_cast<float>(filtered[p] / heads);
            }
        }
    }
    return matrix;
}

std::vector<int> rowEntries(const std::vector<std::pair<int, int>>& path, int rows) {
    std::vector<int> entries(static_cast<std::size_t>(std::max(rows, 0)), -1);
    for (const auto& [row, column] : path) {
        // Path steps come in rising column order, so the first one seen for a row is its earliest.
        if (row >= 0 && row < rows && entries[static_cast<std::size_t>(row)] < 0) {
            entries[static_cast<std::size_t>(row)] = column;
        }
    }
    // A row the path skipped (never, for a full path) takes the next row's entry.
    for (int r = rows - 2; r >= 0; --r) {
        if (entries[r] < 0) entries[r] = entries[r + 1];
    }
    return entries;
}

}  // namespace pelmora::ml
