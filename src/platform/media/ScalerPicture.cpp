/*
 * Allocates pictures with padded rows and fills them from decoded frames, either through a
 * libswscale context or through the project's own 4:2:0 converter. Both ways pick range and matrix
 * from the frame by the same rule. Before scaleFrameInto, the caller must have set up the scaler
 * for the frame and given it the colours with setScalerColours; convertYuv420Frame needs no
 * scaler.
 */
#include "platform/media/ScalerPicture.h"

#include <cstdint>

#include "platform/imaging/YuvToBgra.h"
#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace pelmora {
namespace {

// Past the last row: the converters' reads and writes of a whole vector beyond it.
constexpr std::size_t kScalerTailBytes = 256;

// Expects alpha in the fourth byte of each pixel. Adding 127 rounds the division to the nearest
// value: colour 200 at alpha 128 gives 25727 / 255 = 100. Opaque pixels would come out unchanged,
// so they are skipped.
void premultiplyScaled(QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((p[c] * a + 127) / 255);
        }
    }
}

}  // namespace

std::ptrdiff_t scalerPictureStride(int width) {
    // Adding 63 and clearing the low six bits rounds up: 100 pixels are 400 bytes, and 463 becomes
    // 448. The width is widened first so that the product can't overflow an int.
    return (std::ptrdiff_t(width) * 4 + 63) & ~std::ptrdiff_t(63);
}

QImage makeScalerPicture(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const std::ptrdiff_t stride = scalerPictureStride(width);
    const std::size_t bytes = std::size_t(stride) * std::size_t(height) + kScalerTailBytes;
    auto* data = static_cast<uchar*>(av_malloc(bytes));
    if (!data) return {};
    // The picture owns the memory: Qt calls av_free when the last copy sharing it goes. The pixels
    // are not cleared, so they hold nothing useful until a conversion fills them.
    return QImage(data, width, height, qsizetype(stride), format, av_free, data);
}

// Each pair has the same plane layout and differs in range alone. Other functions here compare the
// result with the frame's own format to recognise a full-range frame.
int scalerSourceFormat(const AVFrame& frame) {
    switch (frame.format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        default:
            return frame.format;
    }
}

void setScalerColours(SwsContext& scaler, const AVFrame& frame, int untaggedMatrix) {
    const bool fullRange =
        frame.color_range == AVCOL_RANGE_JPEG || scalerSourceFormat(frame) != frame.format;
    const int colorspace =
        frame.colorspace == AVCOL_SPC_UNSPECIFIED ? untaggedMatrix : int(frame.colorspace);
    // Brightness 0 with contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point,
    // leaves the picture unadjusted.
    sws_setColorspaceDetails(&scaler, sws_getCoefficients(colorspace), fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

bool scaleFrameInto(SwsContext& scaler, const AVFrame& frame, QImage& picture) {
    std::int64_t width = 0, height = 0;
    // The output size is read back from the scaler itself, because sws_scale writes that size
    // whatever the picture's own dimensions are.
    if (av_opt_get_int(&scaler, "dstw", 0, &width) < 0 ||
        av_opt_get_int(&scaler, "dsth", 0, &height) < 0 || picture.depth() != 32 ||
        picture.width() != width || picture.height() != height) {
        return false;
    }
    // bits() of a picture held elsewhere copies it into packed rows: the stride is the copy's.
    std::uint8_t* const bits = picture.bits();
    // A packed picture 100 pixels wide has rows of 400 bytes, short of the 448 needed, and is
    // refused.
    if (!bits || picture.bytesPerLine() < scalerPictureStride(picture.width())) return false;
    std::uint8_t* planes[4] = {bits, nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    if (sws_scale(&scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
        return false;
    const AVPixFmtDescriptor* descriptor =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // The scaler leaves colours unmultiplied by alpha, so frames with an alpha channel get a
    // second pass.
    if (descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA)) premultiplyScaled(picture);
    return true;
}

bool convertYuv420Frame(const AVFrame& frame, QImage& picture, int untaggedMatrix) {
    // Each chroma sample covers 2 × 2 pixels, hence the even sides. The picture must be detached
    // because bits() would otherwise move it to a fresh copy, whose stride could differ from the
    // one tested here.
    if (scalerSourceFormat(frame) != AV_PIX_FMT_YUV420P || frame.width <= 0 ||
        frame.height <= 0 || frame.width % 2 != 0 || frame.height % 2 != 0 ||
        picture.depth() != 32 || picture.width() != frame.width ||
        picture.height() != frame.height || !picture.isDetached() ||
        picture.bytesPerLine() < qsizetype(frame.width) * 4) {
        return false;
    }
    // Range and matrix follow the rule in setScalerColours. Change both together, or the same
    // frame gets different colours depending on the path it takes.
    const bool fullRange =
        frame.color_range == AVCOL_RANGE_JPEG || scalerSourceFormat(frame) != frame.format;
    const int colorspace =
        frame.colorspace == AVCOL_SPC_UNSPECIFIED ? untaggedMatrix : int(frame.colorspace);
    const YuvToBgraWeights weights = yuvToBgraWeights(sws_getCoefficients(colorspace), fullRange);
    const YuvPlanesIn planes{frame.data[0],     frame.data[1],     frame.data[2],
                             frame.linesize[0], frame.linesize[1], frame.linesize[2]};
    yuv420ToBgra(planes, frame.width, frame.height, picture.bits(), picture.bytesPerLine(),
                 weights);
    return true;
}

}  // namespace pelmora
