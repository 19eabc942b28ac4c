/*
 * Filters a row in three stretches: the first pixel byte by byte, as it has no left neighbour,
 * then what the vector kernel takes, then the bytes from where the kernel stopped.
 */
#include "platform/imaging/PNGFilter.h"

#include <algorithm>
#include <cstdlib>

#include "platform/imaging/kernels/PNGFilterKernels.h"

namespace pelmora {

void paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                    std::size_t bytes, std::size_t bpp) {
    const std::size_t head = std::min(bpp, bytes);
    scalar::paethFilterRow(row, above, out, 0, head, bpp);
    const std::size_t done =
        bytes > bpp ? kernels::paethFilterRow(row, above, out, bytes, bpp) : head;
    scalar::paethFilterRow(row, above, out, done, bytes, bpp);
}

namespace scalar {

void paethFilterRow(const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out,
                    std::size_t from, std::size_t to, std::size_t bpp) {
    for (std::size_t i = from; i < to; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = above[i];
        const int corner = i >= bpp ? above[i - bpp] : 0;
        const int p = left + up - corner;
        const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
        // The order settles ties, left before up before corner, and decoders rely on it. Left 10,
        // up 20 and corner 12 give p = 18 with distances 8, 2 and 6, so up is chosen.
        const int predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
        out[i] = static_cast<std::uint8_t>(row[i] - predictor);
    }
}

}  // namespace scalar
}  // namespace pelmora
