#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora {

// The broad families a file type belongs to. A type can belong to several: every movie container
// is a movie, an SVG file is both an image and an SVG image.
enum class FileConformance : std::uint8_t {
    image = 1 << 0,     // a still picture
    svgImage = 1 << 1,  // a vector picture in SVG
    movie = 1 << 2,     // a container of timed video, usually with sound
    video = 1 << 3,     // a bare video stream
    audio = 1 << 4,     // sound only
};

struct FileType {
    std::string_view extension;  // the canonical lower-case extension of the table
    std::string_view mimeType;
    std::uint8_t conformances = 0;

    bool conformsTo(FileConformance conformance) const {
        return (conformances & static_cast<std::uint8_t>(conformance)) != 0;
    }
};

// The type of a file extension (without its dot, any case): the still, vector, video and sound
// formats that FFmpeg or Qt can open, plus a few common documents that belong to none of the
// families. Nothing for an extension of no known type.
std::optional<FileType> fileTypeForExtension(std::string_view extension);

}  // namespace pelmora
