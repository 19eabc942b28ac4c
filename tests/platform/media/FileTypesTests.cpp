/*
 * Checks the lookup from a file extension to its MIME type and its set of conformance bits. The
 * table test compares the whole set through bits, so a family too many fails just as one too few
 * does. The other tests cover extensions that give no type and the conformsTo query on a found
 * type.
 */
#include "platform/media/FileTypes.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

constexpr auto kImage = FileConformance::image;
constexpr auto kSvg = FileConformance::svgImage;
constexpr auto kMovie = FileConformance::movie;
constexpr auto kVideo = FileConformance::video;
constexpr auto kAudio = FileConformance::audio;

// Joins the flags with a bitwise or, which needs each family to have a bit of its own for the
// comparisons to tell them apart. A type of no media family has the value 0, as written for txt
// and pdf.
std::uint8_t bits(std::initializer_list<FileConformance> list) {
    std::uint8_t result = 0;
    for (const FileConformance c : list) result |= static_cast<std::uint8_t>(c);
    return result;
}

TEST(FileTypes, ExtensionsMapToTheirFamilies) {
    // The mixed case of "JPG", "Heic", "MOV" and "M4A" shows that case is ignored. SVG carries two
    // bits, image and svgImage. Containers such as mp4 and mkv are movie without video, while the
    // bare h264 stream is video without movie, so code that wants both must ask for both.
    const struct {
        const char* extension;
        std::uint8_t conformances;
        const char* mimeType;
    } cases[] = {
        {"png", bits({kImage}), "image/png"},
        {"JPG", bits({kImage}), "image/jpeg"},
        {"jpeg", bits({kImage}), "image/jpeg"},
        {"Heic", bits({kImage}), "image/heic"},
        {"webp", bits({kImage}), "image/webp"},
        {"gif", bits({kImage}), "image/gif"},
        {"tiff", bits({kImage}), "image/tiff"},
        {"psd", bits({kImage}), "image/vnd.adobe.photoshop"},
        {"svg", bits({kImage, kSvg}), "image/svg+xml"},
        {"MOV", bits({kMovie}), "video/quicktime"},
        {"mp4", bits({kMovie}), "video/mp4"},
        {"m4v", bits({kMovie}), "video/x-m4v"},
        {"webm", bits({kMovie}), "video/webm"},
        {"mkv", bits({kMovie}), "video/x-matroska"},
        {"avi", bits({kMovie}), "video/x-msvideo"},
        {"h264", bits({kVideo}), "video/h264"},
        {"mp3", bits({kAudio}), "audio/mpeg"},
        {"M4A", bits({kAudio}), "audio/mp4"},
        {"wav", bits({kAudio}), "audio/wav"},
        {"aiff", bits({kAudio}), "audio/aiff"},
        {"flac", bits({kAudio}), "audio/flac"},
        {"caf", bits({kAudio}), "audio/x-caf"},
        {"txt", 0, "text/plain"},
        {"pdf", 0, "application/pdf"},
    };
    for (const auto& c : cases) {
        const std::optional<FileType> type = fileTypeForExtension(c.extension);
        // Stops the test here, since the next lines read through the optional.
        ASSERT_TRUE(type.has_value()) << c.extension;
        EXPECT_EQ(type->conformances, c.conformances) << c.extension;
        EXPECT_EQ(type->mimeType, c.mimeType) << c.extension;
    }
}

TEST(FileTypes, UnknownExtensionsHaveNoType) {
    // The extension is expected without its dot, so ".png" and "png." are unknown and are not
    // trimmed. The long repeat of a known name must not match by its beginning.
    for (const char* extension : {"", "xyz", "usdz", "obj", "png.", ".png", "pngpngpngpng"}) {
        EXPECT_FALSE(fileTypeForExtension(extension).has_value()) << extension;
    }
}

TEST(FileTypes, ConformanceTest) {
    const FileType svg = *fileTypeForExtension("svg");
    EXPECT_TRUE(svg.conformsTo(kImage));
    EXPECT_TRUE(svg.conformsTo(kSvg));
    EXPECT_FALSE(svg.conformsTo(kMovie));
    // A known type can still belong to no media family: txt has a type, yet each of the five
    // queries answers false.
    const FileType text = *fileTypeForExtension("txt");
    for (const FileConformance c : {kImage, kSvg, kMovie, kVideo, kAudio}) {
        EXPECT_FALSE(text.conformsTo(c));
    }
}

}  // namespace
}  // namespace pelmora
