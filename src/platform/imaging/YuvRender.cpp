#include "platform/imaging/YuvRender.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/ImageNode.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/RenderReach.h"

namespace pelmora {

namespace {

// Luma rows per band at least: 16 chroma rows, as the plain conversion shares them out.
constexpr int kLeastBandRows = 32;

// The rows one band renders, kept per thread so that a warm render allocates no pixels.
std::vector<std::uint8_t>& bandRows(std::size_t bytes) {
    thread_local std::vector<std::uint8_t> rows;
    if (rows.size() < bytes) rows.resize(bytes);
    return rows;
}

// Copies chroma rows [firstChroma, endChroma) and their luma rows from the decoded picture when
// the image shows it unchanged over them, at an even place; false (having written nothing)
// otherwise.
bool copyDecodedRows(const ImageNode& node, int width, int height, const YuvPlanes& planes,
                     int firstChroma, int endChroma) {
    const int first = 2 * firstChroma;
    const int end = std::min(2 * endChroma, height);
    const std::optional<YuvRegion> region =
        node.yuvRegion(PixelRect{0, height - end, width, end - first});
    if (!region || !region->source || region->column % 2 != 0 || region->row % 2 != 0 ||
        region->column < 0 || region->row < 0 || region->column + width > region->source->width ||
        region->row + (end - first) > region->source->height)
        return false;
    const YuvPlanesIn& in = region->source->planes;
    const std::size_t lumaBytes = static_cast<std::size_t>(width);
    for (int y = first; y < end; ++y) {
        std::memcpy(planes.y + static_cast<std::ptrdiff_t>(y) * planes.yStride,
                    in.y + (region->row + (y - first)) * in.yStride + region->column, lumaBytes);
    }
    const std::size_t chromaBytes = static_cast<std::size_t>(width / 2);
    for (int c = firstChroma; c < endChroma; ++c) {
        const std::ptrdiff_t source = region->row / 2 + (c - firstChroma);
        std::memcpy(planes.u + static_cast<std::ptrdiff_t>(c) * planes.uStride,
                    in.u + source * in.uStride + region->column / 2, chromaBytes);
        std::memcpy(planes.v + static_cast<std::ptrdiff_t>(c) * planes.vStride,
                    in.v + source * in.vStride + region->column / 2, chromaBytes);
    }
    return true;
}

}  // namespace

bool renderYuv420(const Image& image, int width, int height, const YuvPlanes& planes,
                  bool decodedPlanes) {
    if (width <= 0 || height <= 0) return false;
    const PixelRect whole{0, 0, width, height};
    // Graphs that read far around a row (large blurs) take taller bands, so that what each
    // band recomputes of its neighbours stays small beside it.
    const std::int64_t reach = renderReach(image, whole);
    const std::int64_t tallest = std::max<std::int64_t>(kLeastBandRows, kRenderBandPixels / width);
    const int rows = static_cast<int>(
        std::min<std::int64_t>(tallest, std::max<std::int64_t>(kLeastBandRows, 8 * reach)) & ~1);
    const int chromaRows = (height + 1) / 2;
    const int bandChroma = rows / 2;
    const int bands = (chromaRows + bandChroma - 1) / bandChroma;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const bool copies = decodedPlanes && width % 2 == 0 && height % 2 == 0 && image.node();
    std::atomic<bool> failed{false};
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        try {
            for (int band = range.start; band < range.end && !failed; ++band) {
                const int firstChroma = band * bandChroma;
                const int endChroma = std::min(firstChroma + bandChroma, chromaRows);
                if (copies &&
                    copyDecodedRows(*image.node(), width, height, planes, firstChroma, endChroma))
                    continue;
                // Each chroma row reads the rows above and below its own two.
                const int first = std::max(2 * firstChroma - 1, 0);
                const int end = std::min(2 * endChroma + 1, height);
                std::vector<std::uint8_t>& buffer =
                    bandRows(rowBytes * static_cast<std::size_t>(end - first));
                const PixelRect rect{0, height - end, width, end - first};
                if (!renderBytes(image, rect, buffer.data(), rowBytes, ByteOrder::bgra)) {
                    failed = true;
                    return;
                }
                bgraBandToYuv420(buffer.data(), static_cast<std::ptrdiff_t>(rowBytes), first,
                                 end, width, height, planes, firstChroma, endChroma);
            }
        } catch (...) {
            // Out of memory for a band's rows: the whole picture fails.
            failed = true;
        }
    });
    return !failed;
}

}  // namespace pelmora
