// Files written by GIMP and ImageMagick (tests/psd/fixtures/make_fixtures.sh) read as Debian's
// python3-psd-tools reads them: the tree, kinds, blend keys, opacities, rectangles, pixels and
// masks (answers.json).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "psd/PSDReader.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Parses each fixture document named in answers.json and compares the result, layer by layer, with
// the answers recorded there. Layers are looked up by name, so names within one fixture must
// differ, and parents are compared by name too, as the answers hold no ids. Pixels and masks are
// compared as hashes, which needs the same byte order on both sides. The folder is found from
// PELMORA_SOURCE_DIR, or from the current directory when that is not set.
fs::path fixtures() {
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    return fs::path(source ? source : ".") / "tests" / "psd" / "fixtures";
}

// FNV-1a over the pixel bytes: xor first, then multiply, wrapping at 64 bits. Only width ×
// bytesPerPixel bytes of a row count, because QImage pads rows to 4 bytes: a mask 5 wide has 8
// bytes a row, and the 3 extra must stay out of the hash.
std::string fnv(const QImage& image, int bytesPerPixel) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.constScanLine(y);
        for (int i = 0; i < image.width() * bytesPerPixel; ++i) h = (h ^ row[i]) * 0x100000001B3ULL;
    }
    // Room for 16 hex digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The words are those of the answers file, so a raster layer is "pixel" there and a text layer
// "type".
const char* kindName(PSDKind kind) {
    switch (kind) {
    case PSDKind::group: return "group";
    case PSDKind::raster: return "pixel";
    case PSDKind::text: return "type";
    case PSDKind::smartObject: return "smartobject";
    case PSDKind::adjustment: return "adjustment";
    case PSDKind::vector: return "shape";
    default: return "other";
    }
}

TEST(PSDToolsAnswers, TreesKindsAndPixelsMatch) {
    std::ifstream in(fixtures() / "answers.json");
    ASSERT_TRUE(in) << fixtures();
    const nlohmann::json answers = nlohmann::json::parse(in);
    // Without this, an empty answers file would pass with nothing compared.
    ASSERT_GE(answers.size(), 2u);
    for (const auto& [file, answer] : answers.items()) {
        std::ifstream psd(fixtures() / file, std::ios::binary);
        // Stream buffer iterators take each byte as it is, where >> would skip white space.
        const PSDBytes bytes(std::istreambuf_iterator<char>(psd), {});
        const PSDDocument document = PSDReader::parse(bytes);
        EXPECT_EQ(document.width, answer["width"].get<int>()) << file;
        EXPECT_EQ(document.height, answer["height"].get<int>()) << file;
        ASSERT_EQ(document.layers.size(), answer["layers"].size()) << file;
        std::map<Uuid, std::string> names;
        for (const PSDRecord& r : document.layers) names[r.id] = r.name;
        for (const auto& want : answer["layers"]) {
            const std::string name = want["name"];
            const auto it = std::find_if(document.layers.begin(), document.layers.end(),
                                         [&](const PSDRecord& r) { return r.name == name; });
            ASSERT_NE(it, document.layers.end()) << file << ": " << name;
            const PSDRecord& got = *it;
            const std::string where = file + ": " + name;
            // A top-level layer has a null parent in the answers.
            EXPECT_EQ(got.parentID ? nlohmann::json(names[*got.parentID]) : nlohmann::json(nullptr), want["parent"]) << where;
            EXPECT_EQ(kindName(got.kind), want["kind"].get<std::string>()) << where;
            EXPECT_EQ(got.blendKey, want["blendKey"].get<std::string>()) << where;
            // Opacity is a fraction in the record and 0 to 255 in the answers: 0.5 gives
            // lround(127.5) = 128.
            EXPECT_EQ(std::lround(got.opacity * 255), want["opacity"].get<int>()) << where;
            EXPECT_EQ(got.isVisible, want["visible"].get<bool>()) << where;
            EXPECT_EQ(got.clipping, want["clipping"].get<bool>()) << where;
            if (want.contains("rect")) {
                const auto& r = want["rect"];
                // The answers list a rectangle as x, y, width, height.
                EXPECT_EQ(got.bounds, (Rect{{r[0].get<double>(), r[1].get<double>()}, {r[2].get<double>(), r[3].get<double>()}})) << where;
                ASSERT_TRUE(got.image) << where;
                EXPECT_EQ(fnv(*got.image, 4), want["pixels"].get<std::string>()) << where;
            }
            // Checked both ways, so a mask that the answers lack fails as well. A failure does not
            // stop the test, hence the second look at got.mask before it is dereferenced.
            EXPECT_EQ(got.mask.has_value(), want.contains("mask")) << where;
            if (want.contains("mask") && got.mask) {
                const auto& m = want["mask"];
                const auto& r = m["rect"];
                EXPECT_EQ(got.maskBounds, (Rect{{r[0].get<double>(), r[1].get<double>()}, {r[2].get<double>(), r[3].get<double>()}})) << where;
                EXPECT_EQ(got.maskDefault, m["default"].get<int>()) << where;
                EXPECT_EQ(got.maskEnabled, !m["disabled"].get<bool>()) << where;
                EXPECT_EQ(fnv(*got.mask, 1), m["pixels"].get<std::string>()) << where;
            }
        }
    }
}

}  // namespace
}  // namespace pelmora
