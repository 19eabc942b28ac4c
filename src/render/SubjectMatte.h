#pragma once
// The subject of a picture: its matte (what the montage tucks behind-subject clips under),
// cached by the content of the analysed pixels, and the subject cut out of still pictures.
//
// Subjects are found classically on this computer (platform/vision/SubjectSegmenter.h): the
// people, or else one plausible object. Weaker than a trained model; a picture without a
// subject has none, never a made-up one. Everything here runs on the calling thread, any
// thread, except cutOutSubjectPNG, a task that does the same work on a worker.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/core/Task.h"
#include "platform/imaging/Image.h"
#include "platform/vision/PictureKind.h"

namespace cv {
class Mat;
}

namespace pelmora {

struct SubjectMatte {
    // A still (a photo, a design, a montage of pictures) is cut with the segmenter's mask; a
    // frame of footage, which changes every frame, by GrabCut from the detector's boxes.
    using PictureKind = SubjectSegmenter::PictureKind;

    // Thrown by a matte maker whose analysis could not run, as against finding no subject.
    struct Failed : std::runtime_error {
        Failed() : std::runtime_error("The subject analysis could not run") {}
    };

    // The grey matte of the picture within the rectangle (white on the subject), scaled to
    // cover exactly the rectangle; none when no subject is found. Through the installed maker
    // (RenderSeams::subjectMatte), which is makeCachedMatte unless replaced.
    static std::optional<Image> makeMatte(const Image& picture, const ImageRect& rect, PictureKind kind);
    // The same, but an analysis that could not run throws Failed instead of answering none.
    static std::optional<Image> requireMatte(const Image& picture, const ImageRect& rect, PictureKind kind);
    // The rectangle analysed at most 1024 pixels on its longer side, the answer kept in the
    // process-wide matte cache (96 MiB of compressed masks) under hashPixels of the analysed
    // pixels. An entry answers only for the very same pixels (a hash of every byte is kept
    // beside the key, with the kind); a found "no subject" is kept too, a failed analysis is
    // not: it throws Failed.
    static std::optional<Image> makeCachedMatte(const Image& picture, const ImageRect& rect, PictureKind kind);
    // The picture cropped to the rectangle and kept only where the matte's red is white: the
    // subject alone on a clear background.
    static Image maskWithMatte(const Image& picture, const Image& matte, const ImageRect& rect);
    // Analyses run (cache misses) since launch.
    static std::int64_t getComputedCount();

    // The analysis size of a rectangle: k = min(1024 / longer side, 1), each side times k
    // rounded (halves away from zero), at least 2. None unless both sides are above 1.
    struct PixelSize {
        int width = 0, height = 0;
        bool operator==(const PixelSize&) const = default;
    };
    static std::optional<PixelSize> analysisSize(const ImageRect& rect);
    // The cache key of 32-bit pixels: every other 64-bit word of every other row (a quarter of
    // the buffer), FNV-1a-like with a shift mixed in.
    static std::uint64_t hashPixels(const QImage& buffer);
    // A hash of every byte of the pixels (the rows' used bytes).
    static std::uint64_t hashAllPixels(const QImage& buffer);

    // A mask: width x height bytes, rows without padding, 0 background, 255 subject.
    struct Mask {
        std::vector<std::uint8_t> bytes;
        int width = 0, height = 0;
    };
    // What an analysis answered: a mask, "no subject", or nothing (it could not run).
    struct Analysis {
        bool answered = false;
        std::optional<Mask> mask;
    };
    // The subject as SubjectSegmenter::subjectMask finds it in a picture of that kind; a mask
    // with fewer than one pixel in ten thousand fully on is no subject.
    static Analysis computeMask(const QImage& buffer, PictureKind kind);
    // Among several instances, those worth keeping: with two or more, the labels are counted on every other
    // pixel of every other row and those reaching a fifth of the largest count are kept (all
    // when none would be). `labels` is CV_8U.
    static std::vector<int> selectInstances(const cv::Mat& labels,
                                            const std::vector<int>& instances);
    // The contrast stretch of a soft person mask: 0 up to 88, then (33 v - 2937) / 10, at most
    // 255.
    static std::uint8_t remapPersonValue(std::uint8_t v);
};

// The picture's subject as a grey image at the analysis's own size
// (at most 1024 pixels on its longer side); none without a subject.
std::optional<Image> generateSubjectMask(const QImage& picture);
// The picture with everything but its subject transparent (RGBA8, the picture's size); none
// without a subject or when a side is 0 or 20000 pixels or more.
std::optional<QImage> cutOutSubject(const QImage& picture);
// An opaque grey PNG the picture's size: white on the subject (on the background when
// inverted), black elsewhere; none without a subject or beyond the size limits.
std::optional<std::string> makeSubjectMaskPNG(const QImage& picture, bool invert);
// The first picture of encoded data, decoded at once through the guarded loader; none when it
// does not decode or a side is 20000 pixels or more (refused before decoding when the header
// tells).
std::optional<QImage> decodeCGImage(std::string_view data);
// The PNG of cutOutSubject (decodeCGImage (data)); none when either step fails.
std::optional<std::string> cutOutSubjectPNGNow(std::string_view data);
// The same, run on a worker.
Task<std::optional<std::string>> cutOutSubjectPNG(std::string data);

}  // namespace pelmora
