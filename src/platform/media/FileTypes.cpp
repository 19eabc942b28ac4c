/*
 * Finds the media type and conformance bits of a file by its extension alone, without opening the
 * file. The extension is checked for length, lowered to ASCII small letters and searched for from
 * the top of a constant table, whose matching row is returned as a copy. Nothing is changed
 * between calls, so they may come in any order and from several threads.
 */
#include "platform/media/FileTypes.h"

#include <algorithm>
#include <array>
#include <string>

namespace pelmora {
namespace {

// The enumerators of a scoped enum do not combine with | by themselves, so each is turned into the
// byte that the table rows store.
constexpr std::uint8_t kImage = static_cast<std::uint8_t>(FileConformance::image);
// Carries the image bit as well as its own, so a test for images also accepts the two SVG rows.
constexpr std::uint8_t kSvg = kImage | static_cast<std::uint8_t>(FileConformance::svgImage);
constexpr std::uint8_t kMovie = static_cast<std::uint8_t>(FileConformance::movie);
constexpr std::uint8_t kVideo = static_cast<std::uint8_t>(FileConformance::video);
constexpr std::uint8_t kAudio = static_cast<std::uint8_t>(FileConformance::audio);

// The array's size is deduced from the rows, so a row can be added without changing a count.
// Extensions are written in small letters without a dot, because the lookup compares them exactly
// with a lowered string; a row with a capital letter would never be found. Each extension stands
// once, as the search stops at the first match, while several may share a media type, as jpg and
// jpeg do.
constexpr std::array kTypes = {
    // Still pictures.
    FileType{"png", "image/png", kImage},
    FileType{"apng", "image/apng", kImage},
    FileType{"jpg", "image/jpeg", kImage},
    FileType{"jpeg", "image/jpeg", kImage},
    FileType{"jpe", "image/jpeg", kImage},
    FileType{"jfif", "image/jpeg", kImage},
    FileType{"gif", "image/gif", kImage},
    FileType{"bmp", "image/bmp", kImage},
    FileType{"dib", "image/bmp", kImage},
    FileType{"tif", "image/tiff", kImage},
    FileType{"tiff", "image/tiff", kImage},
    FileType{"webp", "image/webp", kImage},
    FileType{"heic", "image/heic", kImage},
    FileType{"heif", "image/heif", kImage},
    FileType{"avif", "image/avif", kImage},
    FileType{"jp2", "image/jp2", kImage},
    FileType{"jxl", "image/jxl", kImage},
    FileType{"ico", "image/vnd.microsoft.icon", kImage},
    FileType{"cur", "image/x-win-bitmap", kImage},
    FileType{"icns", "image/icns", kImage},
    FileType{"tga", "image/x-tga", kImage},
    FileType{"psd", "image/vnd.adobe.photoshop", kImage},
    FileType{"psb", "image/vnd.adobe.photoshop", kImage},
    FileType{"exr", "image/x-exr", kImage},
    FileType{"hdr", "image/vnd.radiance", kImage},
    FileType{"dds", "image/vnd-ms.dds", kImage},
    FileType{"pbm", "image/x-portable-bitmap", kImage},
    FileType{"pgm", "image/x-portable-graymap", kImage},
    FileType{"ppm", "image/x-portable-pixmap", kImage},
    FileType{"pnm", "image/x-portable-anymap", kImage},
    FileType{"xbm", "image/x-xbitmap", kImage},
    FileType{"xpm", "image/x-xpixmap", kImage},
    FileType{"svg", "image/svg+xml", kSvg},
    FileType{"svgz", "image/svg+xml-compressed", kSvg},
    // Movie containers.
    FileType{"mp4", "video/mp4", kMovie},
    FileType{"m4v", "video/x-m4v", kMovie},
    FileType{"mov", "video/quicktime", kMovie},
    FileType{"qt", "video/quicktime", kMovie},
    FileType{"mkv", "video/x-matroska", kMovie},
    FileType{"webm", "video/webm", kMovie},
    FileType{"avi", "video/x-msvideo", kMovie},
    FileType{"wmv", "video/x-ms-wmv", kMovie},
    FileType{"asf", "video/x-ms-asf", kMovie},
    FileType{"flv", "video/x-flv", kMovie},
    FileType{"3gp", "video/3gpp", kMovie},
    FileType{"3g2", "video/3gpp2", kMovie},
    FileType{"mpg", "video/mpeg", kMovie},
    FileType{"mpeg", "video/mpeg", kMovie},
    FileType{"m1v", "video/mpeg", kMovie},
    FileType{"vob", "video/mpeg", kMovie},
    FileType{"ts", "video/mp2t", kMovie},
    FileType{"mts", "video/mp2t", kMovie},
    FileType{"m2ts", "video/mp2t", kMovie},
    FileType{"ogv", "video/ogg", kMovie},
    FileType{"mxf", "application/mxf", kMovie},
    FileType{"dv", "video/dv", kMovie},
    // Bare video streams.
    FileType{"h264", "video/h264", kVideo},
    FileType{"264", "video/h264", kVideo},
    FileType{"h265", "video/h265", kVideo},
    FileType{"hevc", "video/h265", kVideo},
    FileType{"m2v", "video/mpeg", kVideo},
    FileType{"y4m", "video/x-yuv4mpeg", kVideo},
    FileType{"ivf", "video/x-ivf", kVideo},
    // Sound.
    FileType{"mp3", "audio/mpeg", kAudio},
    FileType{"mp2", "audio/mpeg", kAudio},
    FileType{"m4a", "audio/mp4", kAudio},
    FileType{"m4b", "audio/mp4", kAudio},
    FileType{"aac", "audio/aac", kAudio},
    FileType{"wav", "audio/wav", kAudio},
    FileType{"wave", "audio/wav", kAudio},
    FileType{"aif", "audio/aiff", kAudio},
    FileType{"aiff", "audio/aiff", kAudio},
    FileType{"aifc", "audio/aiff", kAudio},
    FileType{"caf", "audio/x-caf", kAudio},
    FileType{"flac", "audio/flac", kAudio},
    FileType{"ogg", "audio/ogg", kAudio},
    FileType{"oga", "audio/ogg", kAudio},
    FileType{"opus", "audio/opus", kAudio},
    FileType{"weba", "audio/webm", kAudio},
    FileType{"mka", "audio/x-matroska", kAudio},
    FileType{"wma", "audio/x-ms-wma", kAudio},
    FileType{"amr", "audio/amr", kAudio},
    FileType{"ac3", "audio/ac3", kAudio},
    FileType{"eac3", "audio/eac3", kAudio},
    FileType{"au", "audio/basic", kAudio},
    FileType{"snd", "audio/basic", kAudio},
    // Documents of other families.
    FileType{"txt", "text/plain", 0},
    FileType{"json", "application/json", 0},
    FileType{"pdf", "application/pdf", 0},
    FileType{"zip", "application/zip", 0},
    FileType{"html", "text/html", 0},
};

}  // namespace

// The extension comes without its dot: "png" is found, ".png" is not. A row of another family,
// such as pdf, is still an answer, with no conformance bits set, and differs from the empty result
// for an unknown extension.
std::optional<FileType> fileTypeForExtension(std::string_view extension) {
    // The longest extensions in the table have four letters, so this turns away overlong input
    // before it is copied. A row longer than eight letters would need a higher limit here.
    if (extension.empty() || extension.size() > 8) return std::nullopt;
    std::string lower(extension);
    for (char& c : lower) {
        // Only A to Z change, whatever the locale: 'J' is 74, and 74 - 65 + 97 gives 106, 'j'.
        // Digits and bytes outside ASCII stay as they are, so "MP4" becomes "mp4".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto found = std::find_if(kTypes.begin(), kTypes.end(),
                                    [&](const FileType& type) { return type.extension == lower; });
    if (found == kTypes.end()) return std::nullopt;
    // The copy comes from the table, so it does not depend on the local string or on the caller's
    // text.
    return *found;
}

}  // namespace pelmora
