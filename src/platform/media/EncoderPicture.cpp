#include "platform/media/EncoderPicture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/imaging/ImageRenderer.h"
#include "platform/imaging/YuvConversion.h"
#include "platform/imaging/YuvRender.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"

namespace pelmora {

namespace {

int even(int side) {
    return side + (side & 1);
}

}  // namespace

struct EncoderPicture::State {
    av::Frame frame;
};

EncoderPicture::EncoderPicture(int width, int height)
    : state_(std::make_unique<State>()), width_(width), height_(height) {
    if (width <= 0 || height <= 0) {
        throw MediaError(MediaError::Kind::format, "a picture needs a size");
    }
    state_->frame = av::makeFrame();
    AVFrame* f = state_->frame.get();
    if (!f) throw MediaError(MediaError::Kind::write, "out of memory");
    f->format = AV_PIX_FMT_YUV420P;
    f->width = even(width);
    f->height = even(height);
    f->color_range = AVCOL_RANGE_MPEG;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_primaries = AVCOL_PRI_BT709;
    f->color_trc = AVCOL_TRC_BT709;
    if (av_frame_get_buffer(f, 0) < 0) throw MediaError(MediaError::Kind::write, "out of memory");
}

EncoderPicture::~EncoderPicture() = default;
EncoderPicture::EncoderPicture(EncoderPicture&&) noexcept = default;
EncoderPicture& EncoderPicture::operator=(EncoderPicture&&) noexcept = default;

AVFrame* EncoderPicture::frame() const {
    return state_ ? state_->frame.get() : nullptr;
}

struct PictureConverter::State {
    int width = 0;
    int height = 0;
    bool inBands = false;
    // Odd sides: libswscale's conversion, whose colour samples then spread over the picture
    // by its own ratio.
    av::ScaleContext scaler;
    // Its BGRA reader takes whole vectors, up to 32 bytes past the end of a slice's last row:
    // the picture's last rows are read from this copy, with room after it, never past the
    // caller's memory.
    std::vector<std::uint8_t> tail;
    // Odd sides: the composed BGRA picture, kept for the next.
    std::vector<std::uint8_t> composed;
};

PictureConverter::PictureConverter(int width, int height, bool inBands)
    : state_(std::make_unique<State>()) {
    if (width <= 0 || height <= 0) {
        throw MediaError(MediaError::Kind::format, "a picture needs a size");
    }
    state_->width = width;
    state_->height = height;
    state_->inBands = inBands;
    if (width % 2 == 0 && height % 2 == 0) return;
    SwsContext* c = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    state_->scaler.reset(c);
    if (!c) throw MediaError(MediaError::Kind::format, "no BGRA to YUV converter");
    // Full-range RGB in, limited-range BT.709 out, as the stream is tagged.
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(c, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                             &saturation);
    sws_setColorspaceDetails(c, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, brightness, contrast,
                             saturation);
}

PictureConverter::~PictureConverter() = default;

namespace {

// The picture's planes, ready to be written over.
AVFrame& writableFrame(EncoderPicture& out, int width, int height) {
    if (out.width() != width || out.height() != height) {
        throw MediaError(MediaError::Kind::format, "the picture's size differs");
    }
    AVFrame& f = *out.frame();
    // The encoder may still hold the planes of a picture written before: then it keeps them
    // and this picture gets new ones.
    if (av_frame_make_writable(&f) < 0) throw MediaError(MediaError::Kind::write, "out of memory");
    return f;
}

// An odd side: repeat the last luma column or row (chroma already covers it).
void repeatLastLuma(AVFrame& f, int w, int h) {
    if (w != f.width) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0];
            row[w] = row[w - 1];
        }
    }
    if (h != f.height) {
        std::memcpy(f.data[0] + static_cast<std::ptrdiff_t>(h) * f.linesize[0],
                    f.data[0] + static_cast<std::ptrdiff_t>(h - 1) * f.linesize[0],
                    static_cast<std::size_t>(f.width));
    }
}

}  // namespace

bool PictureConverter::compose(const Image& image, EncoderPicture& out, bool decodedPlanes) {
    State& s = *state_;
    if (s.scaler) {
        const std::size_t row = static_cast<std::size_t>(s.width) * 4;
        if (s.composed.size() < row * static_cast<std::size_t>(s.height))
            s.composed.assign(row * static_cast<std::size_t>(s.height), 0);
        if (!renderBytes(image, {0, 0, s.width, s.height}, s.composed.data(), row,
                         ByteOrder::bgra))
            return false;
        convert(s.composed.data(), static_cast<std::ptrdiff_t>(row), out);
        return true;
    }
    AVFrame& f = writableFrame(out, s.width, s.height);
    return renderYuv420(image, s.width, s.height,
                        {f.data[0], f.data[1], f.data[2], f.linesize[0], f.linesize[1],
                         f.linesize[2]},
                        decodedPlanes);
}

void PictureConverter::convert(const std::uint8_t* bgra, std::ptrdiff_t stride,
                               EncoderPicture& out) {
    State& s = *state_;
    AVFrame& f = writableFrame(out, s.width, s.height);
    const int w = s.width;
    const int h = s.height;
    if (s.scaler) {
        // The rows whose over-read stays inside the picture in place, in one slice; the rest
        // (the last row, a few more of a very narrow picture) from a copy with room after it.
        const std::ptrdiff_t reach = 64;
        const int copied = int(std::min<std::ptrdiff_t>(
            h, std::max<std::ptrdiff_t>(1, (reach + stride - 1) / std::max<std::ptrdiff_t>(stride, 1))));
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        if (s.tail.size() < row * std::size_t(copied) + std::size_t(reach))
            s.tail.assign(row * std::size_t(copied) + std::size_t(reach), 0);
        if (h > copied) {
            const std::uint8_t* source[1] = {bgra};
            const int sourceStride[1] = {static_cast<int>(stride)};
            sws_scale(s.scaler.get(), source, sourceStride, 0, h - copied, f.data, f.linesize);
        }
        for (int y = 0; y < copied; ++y)
            std::memcpy(s.tail.data() + row * std::size_t(y),
                        bgra + static_cast<std::ptrdiff_t>(h - copied + y) * stride, row);
        const std::uint8_t* tail[1] = {s.tail.data()};
        const int tailStride[1] = {static_cast<int>(row)};
        sws_scale(s.scaler.get(), tail, tailStride, h - copied, copied, f.data, f.linesize);
    } else {
        bgraToYuv420(bgra, stride, w, h,
                     {f.data[0], f.data[1], f.data[2], f.linesize[0], f.linesize[1],
                      f.linesize[2]},
                     s.inBands);
    }
    repeatLastLuma(f, w, h);
}

}  // namespace pelmora
