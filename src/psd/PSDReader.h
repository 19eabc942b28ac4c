#pragma once
// Photoshop documents (PSD and PSB, 8-bit RGB) read from bytes in memory into their canvas
// size, light angles and classified layers with decoded pixels. Every failure is a PSDError;
// counts, sizes and the memory the pixels need are checked before anything is allocated.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "psd/PSDAdjustments.h"
#include "psd/PSDCursor.h"
#include "psd/PSDRecords.h"

namespace pelmora {

struct PSDDocument {
    int width = 0;
    int height = 0;
    std::vector<PSDRecord> layers;  // bottom-most first, dividers removed
    double globalAngle = 120;
    double globalAltitude = 30;
};

// The part of stored channel data kept after cropping to the canvas, in its pixel grid.
struct PSDCrop {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PSDCrop&) const = default;
};

namespace PSDReader {

struct RawLayer {
    struct Channel {
        int id = 0;
        std::int64_t length = 0;
    };
    // A mask rectangle as read and as cropped, with its crop in the stored data.
    struct MaskArea {
        std::int64_t top = 0, left = 0, bottom = 0, right = 0;
        std::int64_t sourceTop = 0, sourceLeft = 0, sourceBottom = 0, sourceRight = 0;
    };

    std::string name;
    std::int64_t top = 0, left = 0, bottom = 0, right = 0;
    std::int64_t sourceTop = 0, sourceLeft = 0, sourceBottom = 0, sourceRight = 0;
    std::uint8_t opacity = 255;
    std::uint8_t fill = 255;
    bool clipping = false;
    bool hidden = false;
    std::string blendKey = "norm";
    std::vector<Channel> channels;
    PSDBlocks extra;
    std::int64_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    std::int64_t sourceMaskTop = 0, sourceMaskLeft = 0, sourceMaskBottom = 0,
                 sourceMaskRight = 0;
    std::uint8_t maskDefault = 255;
    bool maskDisabled = false;
    bool maskFromRender = false;  // the mask plane was rendered from other data (a vector mask)
    bool hasMask = false;
    // The real user mask (channel -3) that a layer with a rendered mask keeps beside it.
    bool hasRealMask = false;
    MaskArea realMask;
    std::uint8_t realMaskDefault = 255;
    std::optional<int> section;
    std::optional<QImage> image;
    std::optional<QImage> maskImage;
    std::optional<PSDCrop> imageCrop;
    std::optional<PSDCrop> maskCrop;
    std::optional<PSDCrop> realMaskCrop;

    std::int64_t width() const { return std::max<std::int64_t>(0, right - left); }
    std::int64_t height() const { return std::max<std::int64_t>(0, bottom - top); }
    std::int64_t maskWidth() const { return std::max<std::int64_t>(0, maskRight - maskLeft); }
    std::int64_t maskHeight() const { return std::max<std::int64_t>(0, maskBottom - maskTop); }

    // Crops the rectangles to a canvas of `width` × `height`, noting the crops.
    void cropToDocument(std::int64_t width, std::int64_t height);
};

struct ParseOptions {
    // What the decoded layer pictures and masks may take at once, in bytes.
    std::int64_t memoryBudget = std::int64_t(3) << 30;
};

// The first four bytes of a regular file are "8BPS". Anything else (a folder, a FIFO, a
// device, a file that cannot be read) gives false without blocking.
bool isPhotoshopFile(const std::filesystem::path& url);

PSDDocument parse(PSDByteView bytes, const ParseOptions& options = {});

struct Resources {
    double globalAngle = 120;
    double globalAltitude = 30;
};
Resources readResources(PSDByteView section);
RawLayer readLayerRecord(Cursor& cursor, bool psb);
// Every rectangle at most 30000 a side and the layer and mask area at most 600,000,000.
bool fitsSizeLimits(const std::vector<RawLayer>& layers);
void readChannels(Cursor& cursor, RawLayer& layer, bool psb);
// One channel's plane, cropped when a crop is given.
PSDBytes decodeChannel(int compression, std::int64_t width, std::int64_t height, PSDByteView bytes,
                       bool psb, const std::optional<PSDCrop>& crop);
PSDBytes unpackBits(std::int64_t width, std::int64_t height, PSDByteView bytes, bool psb);
QImage makeMaskImage(int width, int height, PSDByteView plane);
// Premultiplied R, G, B, A: each colour (c × a + 127) ÷ 255.
QImage makeRGBAImage(int width, int height, PSDByteView r, PSDByteView g, PSDByteView b,
                     PSDByteView a);
std::optional<std::string> unicodeName(PSDByteView bytes);
// The blocks whose length is 8 bytes in a PSB file.
const std::set<std::string, std::less<>>& longLengthKeys();
// The channel identifiers decoded.
const std::set<int>& decodedChannels();

}  // namespace PSDReader
}  // namespace pelmora
