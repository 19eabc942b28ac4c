/*
 * Tests a media file in order of rising cost and returns the first reason it can't be used. File
 * system checks come first, then header or index probes, and a decode of a tiny picture last. The
 * reasons are texts ready to show, and nullopt means that each check for the kind passed.
 */
#include "study/MediaReadability.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/imaging/ImageFiles.h"
#include "platform/imaging/ImageProbe.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora::MediaReadability {

std::optional<std::string> whyUnreadable(const std::filesystem::path& file, AssetKind kind, Depth depth) {
    std::error_code error;
    // Links are followed here. A folder, or a path whose status can't be read, gives the same
    // answer as a missing file.
    if (!std::filesystem::is_regular_file(file, error)) return "no such file";
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot be read";
    if (size == 0) return "empty file";
    // A size can be obtained without permission to read the content, so the file is actually
    // opened.
    if (std::FILE* opened = std::fopen(file.c_str(), "rb"))
        std::fclose(opened);
    else
        return "cannot be read";
    switch (kind) {
        case AssetKind::model:
            return std::nullopt;
        case AssetKind::image: {
            // The header first: a picture too large to decode is not decoded to find out.
            if (const std::optional<ImageProperties> header = readImageProperties(file)) {
                // Multiplied as doubles: 50000 × 50000 is 2.5 billion, more than a 32-bit int
                // holds. Exactly 100 million pixels still passes, and without a readable header
                // the decode below decides.
                const double pixels =
                    double(header->pixelWidth) * double(header->pixelHeight);
                if (pixels > largestPicturePixels)
                    return fmt::format("picture too large ({} × {} pixels; at most {} million)",
                                       header->pixelWidth, header->pixelHeight,
                                       largestPicturePixels / 1e6);
            }
            // A small decode proves the picture's data is there, not only its header.
            if (readImageScaled(file, 16).isNull()) return unreadableReason;
            return std::nullopt;
        }
        case AssetKind::video:
        case AssetKind::audio: {
            const std::optional<MediaProbe> media = probeMediaFile(file);
            // An unknown duration counts as 0 and is rejected; the negated comparison rejects NaN
            // too.
            if (!media || !(media->duration.value_or(0) > 0)) return unreadableReason;
            // A video asset needs a picture track or sound, so a movie file with sound alone
            // passes.
            if (kind == AssetKind::video && !media->video && !media->hasAudio)
                return unreadableReason;
            if (kind == AssetKind::audio && !media->hasAudio) return unreadableReason;
            // Depends on the file having pictures, not on kind, so a sound asset with a picture
            // track is decoded here too.
            if (depth == Depth::firstPicture && media->video) {
                // The index alone can outlive the pictures it lists.
                std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(file);
                if (!decoder) return unreadableReason;
                decoder->fitWithin(16);
                if (decoder->pictureAt(0).isNull()) return unreadableReason;
            }
            return std::nullopt;
        }
    }
    // Reached only when kind matches no case above.
    return unreadableReason;
}

}  // namespace pelmora::MediaReadability
