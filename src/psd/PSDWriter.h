#pragma once
// Writing Photoshop documents: a design page as a layered 8-bit RGB PSD (layer records with
// PackBits channels, groups, adjustment layers, type layers, layer effects and a flattened
// composite), and the big-endian field writers every Photoshop encoder shares.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/BlendMode.h"
#include "model/Design.h"
#include "model/Layer.h"
#include "psd/PSDCursor.h"

namespace pelmora {

struct RenderScope;

namespace PSDWriter {

// The low 16 bits of the value, high byte first.
constexpr std::array<std::uint8_t, 2> int16Field(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The low 32 bits of the value, high byte first (a negative value gives its two's complement).
constexpr std::array<std::uint8_t, 4> int32Field(std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

inline void append(PSDBytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Every number from the model passes here before it meets an integer field: NaN gives 0, the
// value is saturated in double (±2^62) and then rounded half away from zero, or truncated.
std::int64_t roundedInteger(double value);
std::int64_t truncatedInteger(double value);
// round(x) clamped to the signed 16-bit range, as a 16-bit field.
std::array<std::uint8_t, 2> int16Rounded(double value);

// ---- Layer records and channel data ----

struct Mask {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    PSDBytes bytes;  // 8-bit grey, rows from the top
    bool enabled = true;
};

struct RecordRequest {
    std::string name;
    std::optional<PSDBytes> pixels;  // premultiplied RGBA rows over the bounds
    std::optional<Mask> mask;
    std::string blendKey = "norm";
    bool clipped = false;
    bool hidden = false;
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    double opacity = 1;
    PSDBytes blocks;  // framed additional blocks after the Unicode name
    bool section = false;
};

// Appends the record and, in channel order, its channels' data; increments the counter.
void writeLayerRecord(const RecordRequest& request, std::int64_t& counter, PSDBytes& records,
                      PSDBytes& channelData);
PSDBytes compressChannel(PSDByteView bytes, std::int64_t width, std::int64_t height);
PSDBytes packBits(PSDByteView row);
void appendPackBits(PSDBytes& out, PSDByteView row);
PSDBytes block(std::string_view key, PSDByteView data);
PSDBytes fillOpacityBlock(double fillOpacity);
PSDBytes legacyName(std::string_view name);
PSDBytes unicodeName(std::string_view name);
std::string_view blendKey(BlendMode mode);

// ---- Adjustment layers ----

// The framed blocks of an adjustment layer; none for other layers and for camera raw.
std::optional<PSDBytes> encodeAdjustment(const Layer& layer);
PSDBytes brightnessContrastDescriptor(std::int64_t brightness, std::int64_t contrast);
PSDBytes descriptorKey(std::string_view key);
PSDBytes longItem(std::string_view key, std::int64_t value);
PSDBytes boolItem(std::string_view key, bool flag);

// ---- The document ----

struct Report {
    std::int64_t written = 0;           // records written: background, dividers, groups included
    std::vector<std::string> leftOut;   // page layers the file cannot hold, in the order met
    bool operator==(const Report&) const = default;
};

struct Output {
    PSDBytes bytes;
    Report report;
};

// The most records a file holds, and the most pixels a side.
inline constexpr std::int64_t kMaxRecords = 32767;
inline constexpr double kMaxSide = 30000;

// The page at the scale makes a document of 1...30000 pixels a side.
bool fits(const Design& design, double scale);
// The message callers show when fits is false.
inline constexpr std::string_view kTooLargeMessage =
    "This page is too large to save as a Photoshop file.";

// The page as PSD bytes and what could not be written. Callers check fits first; a page
// that does not fit gives an empty document (no layers) of at most 1 pixel.
Output write(const Design& design, const RenderScope& scope, double scale);

// Inside write, exposed for tests: the per-layer pictures in file coordinates.
struct LayerPixels {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    PSDBytes rgba;  // premultiplied
};
LayerPixels renderLayerPixels(const Layer& layer, const Design& design, const RenderScope& scope,
                              double scale);
std::optional<Mask> renderMask(const Layer& layer, std::int64_t W, std::int64_t H, double scale);
PSDBytes blurMask(const PSDBytes& bytes, std::int64_t W, std::int64_t H, double sigma);
std::optional<PSDBytes> renderBackground(const Fill& fill, std::int64_t W, std::int64_t H);
PSDBytes mergedImage(const Design& design, const RenderScope& scope, std::int64_t W,
                     std::int64_t H, double scale);

}  // namespace PSDWriter
}  // namespace pelmora
