#pragma once
// The merged picture that Photoshop files (PSD and PSB) keep after their layers, for the files
// that cannot come in as layers (16-bit, CMYK, ZIP-compressed layers...). Qt has no reader for it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include <QImage>

namespace pelmora {

// What the file header says of the merged picture.
struct PhotoshopCompositeInfo {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
};

// Pictures larger than this (bytes of the decoded picture) are refused.
inline constexpr std::int64_t kPhotoshopCompositeBudget = std::int64_t(1) << 30;

// The header of a file whose merged picture can be decoded: 8 or 16 bits per channel, RGB,
// grey or CMYK. Nothing otherwise.
std::optional<PhotoshopCompositeInfo> readPhotoshopCompositeInfo(std::span<const std::uint8_t> bytes);

// The merged picture (raw, PackBits or ZIP, with or without prediction) in
// Format_ARGB32_Premultiplied. CMYK is turned to RGB plainly (no colour profile). A null image
// when the file is cut short, malformed, of another kind, or larger than `budget`.
QImage decodePhotoshopComposite(std::span<const std::uint8_t> bytes,
                                std::int64_t budget = kPhotoshopCompositeBudget);

// The same for a file: regular files only (never a FIFO or a device), read with plain reads.
std::optional<PhotoshopCompositeInfo> readPhotoshopCompositeInfo(const std::filesystem::path& path);
QImage readPhotoshopComposite(const std::filesystem::path& path);

// True for the extensions of Photoshop documents ("psd", "psb", any case).
bool isPhotoshopExtension(const std::filesystem::path& path);

}  // namespace pelmora
