#include "platform/media/EncoderPicture.h"

#include <cstring>
#include <utility>

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/opt.h>
}

namespace pelmora {

namespace {

int even(int side) {
    return side + (side & 1);
}

// The caller's pixels lent to FFmpeg for one conversion: nothing to free.
void keepPixels(void*, std::uint8_t*) {}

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
    int threads = 1;
    av::ScaleContext scaler;
    av::Frame source;  // the caller's BGRA, lent for a threaded conversion
};

PictureConverter::PictureConverter(int width, int height, int threads)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (width <= 0 || height <= 0) {
        throw MediaError(MediaError::Kind::format, "a picture needs a size");
    }
    s.width = width;
    s.height = height;
    s.threads = std::max(threads, 1);
    s.scaler.reset(sws_alloc_context());
    SwsContext* c = s.scaler.get();
    if (!c) throw MediaError(MediaError::Kind::format, "no BGRA to YUV converter");
    av_opt_set_int(c, "srcw", width, 0);
    av_opt_set_int(c, "srch", height, 0);
    av_opt_set_int(c, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(c, "dstw", width, 0);
    av_opt_set_int(c, "dsth", height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(c, "threads", s.threads, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) {
        throw MediaError(MediaError::Kind::format, "no BGRA to YUV converter");
    }
    // Full-range RGB in, limited-range BT.709 out, as the stream is tagged.
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(c, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                             &saturation);
    sws_setColorspaceDetails(c, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, brightness, contrast,
                             saturation);
    if (s.threads > 1) {
        s.source = av::makeFrame();
        if (!s.source) throw MediaError(MediaError::Kind::write, "out of memory");
    }
}

PictureConverter::~PictureConverter() = default;

void PictureConverter::convert(const std::uint8_t* bgra, std::ptrdiff_t stride,
                               EncoderPicture& out) {
    State& s = *state_;
    if (out.width() != s.width || out.height() != s.height) {
        throw MediaError(MediaError::Kind::format, "the picture's size differs");
    }
    AVFrame& f = *out.frame();
    // The encoder may still hold the planes of a picture written before: then it gets them
    // to itself and this picture new ones.
    if (av_frame_make_writable(&f) < 0) throw MediaError(MediaError::Kind::write, "out of memory");
    const int w = s.width;
    const int h = s.height;
    if (s.threads > 1) {
        AVFrame& in = *s.source;
        in.format = AV_PIX_FMT_BGRA;
        in.width = w;
        in.height = h;
        in.data[0] = const_cast<std::uint8_t*>(bgra);
        in.linesize[0] = static_cast<int>(stride);
        in.buf[0] = av_buffer_create(in.data[0], static_cast<std::size_t>(stride) * h, keepPixels,
                                     nullptr, AV_BUFFER_FLAG_READONLY);
        if (!in.buf[0]) throw MediaError(MediaError::Kind::write, "out of memory");
        // The picture's own size, even for odd sides: the scaler writes w × h of it.
        const int codedWidth = f.width;
        const int codedHeight = f.height;
        f.width = w;
        f.height = h;
        const int code = sws_scale_frame(s.scaler.get(), &f, &in);
        f.width = codedWidth;
        f.height = codedHeight;
        av_frame_unref(&in);
        if (code < 0) throw MediaError(MediaError::Kind::write, av::errorText(code));
    } else {
        const std::uint8_t* source[1] = {bgra};
        const int sourceStride[1] = {static_cast<int>(stride)};
        sws_scale(s.scaler.get(), source, sourceStride, 0, h, f.data, f.linesize);
    }
    // An odd side: repeat the last luma column or row (chroma already covers it).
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

}  // namespace pelmora
