#pragma once

// Small owning wrappers around the FFmpeg objects that probing, decoding and encoding share.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <filesystem>
#include <memory>
#include <string>

namespace pelmora::av {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
// A muxer's context, closing the file it opened.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using InputContext = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using ScaleContext = std::unique_ptr<SwsContext, ScaleDeleter>;
using ResampleContext = std::unique_ptr<SwrContext, ResampleDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputDeleter>;

// FFmpeg's text for an error code it returned.
std::string errorText(int code);

// Opens a local media file and reads its stream information. Only the local file protocol is
// allowed, and formats that pull in other files or the network (playlists, manifests,
// concatenation lists, session descriptions) are refused, so a file cannot make the reader
// touch anything but itself. Null on failure, with FFmpeg's reason in `error` when given.
// An `interrupt` callback, when given, is asked during every blocking read (opening included)
// and stops it by answering 1.
InputContext openInput(const std::filesystem::path& path, std::string* error = nullptr,
                       const AVIOInterruptCB* interrupt = nullptr);

// Opens a decoder for one stream of an open input (threads chosen by FFmpeg). Null when the
// codec is unknown or cannot be opened.
// `threads`: how many threads decode (0: as many as the machine has; each keeps frames of its
// own).
CodecContext openDecoder(const AVStream& stream, std::string* error = nullptr, int threads = 0);

Frame makeFrame();
Packet makePacket();

// True for a stream that only carries an attached picture (cover art of a sound file).
bool isAttachedPicture(const AVStream& stream);

// The first stream of a type, leaving out attached pictures; null when there is none.
AVStream* firstStream(const AVFormatContext& context, AVMediaType type);

}  // namespace pelmora::av
