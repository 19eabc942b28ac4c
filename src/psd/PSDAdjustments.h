#pragma once
// Adjustment layers' settings blocks: binary records in the format's fixed layouts and action
// descriptors, decoded into the model's adjustment content; four of them also written.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/AdjustmentLayerContent.h"
#include "psd/PSDDescriptor.h"

namespace pelmora {

// A layer's additional information blocks by four-character key.
using PSDBlocks = std::map<std::string, PSDBytes, std::less<>>;

namespace PSDAdjustments {

// The sixteen keys that mark adjustment layers.
const std::set<std::string, std::less<>>& adjustmentKeys();

// The binary blocks, in their fixed order of keys; none when no key decides.
std::optional<AdjustmentLayerContent> decodeBinary(const PSDBlocks& blocks);
// "vibA", "blwh", "phfl", "grdm": the first present decides; failures give none.
std::optional<AdjustmentLayerContent> decodeDescriptor(const PSDBlocks& blocks);

std::optional<AdjustmentLayerContent> decodeLevels(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeCurves(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeHueSaturation(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeColorBalance(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeBrightnessContrast(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeLegacyBrightness(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeExposure(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeChannelMixer(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeSelectiveColor(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeVibrance(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeBlackWhite(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodePhotoFilter(PSDByteView bytes);
std::optional<AdjustmentLayerContent> decodeGradientMap(PSDByteView bytes);

PSDBytes encodeVibrance(const AdjustmentLayerContent& content);
PSDBytes encodeBlackWhite(const BlackWhite& blackWhite);
PSDBytes encodePhotoFilter(const PhotoFilter& photoFilter);
PSDBytes encodeGradientMap(const std::vector<GradientStop>& stops);

// Not finite → the fallback when that is finite, else low; clamped; rounded half away from 0.
std::int64_t clampRounded(double value, double low, double high, double fallback);
// Red, green, blue to 0...1 (not finite → 0); alpha to 0...1 (not finite → 1).
RGBA clampColor(const RGBA& color);
// A 10-byte colour record at the cursor: space and four 16-bit components.
std::optional<RGBA> readColorRecord(PSDReader::Cursor& cursor);
std::array<double, 3> xyzToLab(double x, double y, double z);
// A colour object of `classID` with double items, decoded as descriptors decode colours.
std::optional<RGBA> makeColor(std::string_view classID,
                              std::initializer_list<std::pair<std::string_view, double>> items);

}  // namespace PSDAdjustments
}  // namespace pelmora
