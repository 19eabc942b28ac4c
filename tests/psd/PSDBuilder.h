#pragma once
// Small Photoshop files written byte by byte for the reader's tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "psd/PSDCursor.h"

namespace pelmora::test {

struct BigEndian {
    PSDBytes bytes;
    BigEndian& u8(std::uint64_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    BigEndian& u16(std::uint64_t v) { return u8(v >> 8).u8(v); }
    BigEndian& u32(std::uint64_t v) { return u16(v >> 16).u16(v); }
    BigEndian& u64(std::uint64_t v) { return u32(v >> 32).u32(v); }
    BigEndian& text(std::string_view t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    BigEndian& raw(const PSDBytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    BigEndian& f64(double d) {
        std::uint64_t v = 0;
        static_assert(sizeof v == sizeof d);
        __builtin_memcpy(&v, &d, 8);
        return u64(v);
    }
};

struct TestChannel {
    int id = 0;
    int compression = 0;
    PSDBytes data;  // after the compression word
};

struct TestBlock {
    std::string key;
    PSDBytes data;
    std::string signature = "8BIM";
    bool longLength = false;  // an 8-byte length
};

struct TestLayer {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<TestChannel> channels;
    std::string blendSignature = "8BIM";
    std::string blendKey = "norm";
    std::uint8_t opacity = 255;
    std::uint8_t clipping = 0;
    std::uint8_t flags = 0;
    PSDBytes maskData;
    std::string name = "Layer";  // Mac OS Roman bytes
    std::vector<TestBlock> blocks;
};

struct TestDocument {
    std::string signature = "8BPS";
    int version = 1;
    std::uint32_t width = 4, height = 4;
    int depth = 8, mode = 3;
    std::vector<std::pair<int, PSDBytes>> resources;
    std::vector<TestLayer> layers;
    std::optional<int> layerCount;  // written in place of the number of layers
    bool layerSection = true;
};

// Uncompressed channel data of a plane.
TestChannel rawChannel(int id, const PSDBytes& plane);
// PackBits rows of a width × height plane (row counts 16-bit, or 32-bit in a PSB).
TestChannel rleChannel(int id, const PSDBytes& plane, int width, int height, bool psb = false);
// PackBits of one row: repeats of 3 or more as runs, the rest as literals.
PSDBytes packRow(const std::uint8_t* row, int width);
// A layer of `width` × `height` at (left, top) with red, green, blue and alpha planes.
TestLayer pixelLayer(std::string name, int left, int top, int width, int height,
                     const std::vector<std::array<std::uint8_t, 4>>& rgba, bool rle = false,
                     bool psb = false);
// A block holding the section divider type.
TestBlock sectionBlock(int type);
// User mask data: rectangle, default, flags (20 bytes).
PSDBytes maskData(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right,
                  std::uint8_t fallback, std::uint8_t flags);

// A type-tool block ("TySh"): the transform, the engine data built from the style text of the
// first runs, the text descriptor and a warp.
struct TestText {
    std::array<double, 6> transform{1, 0, 0, 1, 100, 200};
    std::string text = "Hello";
    std::string runStyle = "/FontSize 12.0";
    std::string normalStyle;
    std::string paragraph;
    std::string font = "DejaVuSans";
    std::string rendered;  // items of EngineDict's "Rendered"
    std::string orientation = "Hrzn";
    std::string warp = "warpNone";
};
PSDBytes typeToolBlock(const TestText& text);

PSDBytes build(const TestDocument& document);

}  // namespace pelmora::test
