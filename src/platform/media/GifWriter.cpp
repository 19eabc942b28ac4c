/*
 * Sends each picture through a filter graph that reduces it to palette colours, then through the
 * GIF encoder, then to the muxer; addFrame() pushes it in, and two drain loops empty each stage
 * into the next. The constructor builds the whole chain and opens the temporary file, the first
 * addFrame() writes the header, and finish() flushes the stages in the same order, writes the
 * trailer and commits. Times stay in centiseconds from the caller to the encoder.
 */
#include "platform/media/GifWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaError.h"
#include "platform/media/TemporaryOutput.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace pelmora {

namespace {

// Zero and positive FFmpeg results pass; a negative one is thrown with FFmpeg's own text.
void check(int code, MediaError::Kind kind = MediaError::Kind::write) {
    if (code < 0) throw MediaError(kind, av::errorText(code));
}

// avfilter_graph_free also frees the filters inside the graph, so `source` and `sink` in State are
// borrowed pointers that die with it.
struct GraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct InOutDeleter {
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};

}  // namespace

// Members are destroyed in reverse order, so `output` and the encoder are released before the
// destructor of `file` runs.
struct GifWriter::State {
    TemporaryOutput file;
    int width;
    int height;
    av::OutputContext output;
    av::CodecContext encoder;
    AVStream* stream = nullptr;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    av::Frame picture;
    av::Frame quantised;
    av::Packet packet;
    std::int64_t frames = 0;
    // Starts at -1 so that the first frame may begin at 0; a negative start is refused.
    std::int64_t lastStart = -1;
    bool finished = false;

    State(const std::filesystem::path& destination, int w, int h)
        : file(destination), width(w), height(h) {}
    // The muxer holds its last frame until the trailer: an abandoned file still ends so that
    // it lets go (the temporary file is removed after).
    ~State() {
        // A trailer may only follow a header, which addFrame() writes for the first frame, hence
        // `frames > 0`. `pb` is null once finish() has closed the file, so a commit that throws
        // afterwards causes no second trailer. The result is ignored, as a destructor has nobody
        // to report to.
        if (frames > 0 && !finished && output && output->pb) av_write_trailer(output.get());
    }

    void makeGraph() {
        graph.reset(avfilter_graph_alloc());
        if (!graph) throw MediaError(MediaError::Kind::format, "out of memory");
        graph->nb_threads = 1;
        const std::string arguments =
            "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
            ":pix_fmt=" + std::to_string(AV_PIX_FMT_BGRA) + ":time_base=1/100:pixel_aspect=1/1";
        check(avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                           arguments.c_str(), nullptr, graph.get()),
              MediaError::Kind::format);
        check(avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph.get()),
              MediaError::Kind::format);
        // The sink accepts palette pictures only, matching the encoder's pixel format;
        // AV_PIX_FMT_NONE ends the list.
        const enum AVPixelFormat formats[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        check(
            av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN),
            MediaError::Kind::format);

        std::unique_ptr<AVFilterInOut, InOutDeleter> outputs(avfilter_inout_alloc());
        std::unique_ptr<AVFilterInOut, InOutDeleter> inputs(avfilter_inout_alloc());
        if (!outputs || !inputs) throw MediaError(MediaError::Kind::format, "out of memory");
        // The names are seen from outside the description: the source's output feeds its open
        // input "in", and its open output "out" feeds the sink. They are copied with av_strdup
        // because avfilter_inout_free frees them.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        // One palette per frame, so that every frame keeps its own colours.
        const char* description =
            "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
            "[b][p]paletteuse=new=1:dither=sierra2_4a";
        // The parser consumes and rewrites both lists, so the smart pointers must give them up
        // first. What it leaves is freed before `parsed` is checked, so that a throw leaks
        // nothing.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        const int parsed = avfilter_graph_parse_ptr(graph.get(), description, &in, &out, nullptr);
        avfilter_inout_free(&in);
        avfilter_inout_free(&out);
        check(parsed, MediaError::Kind::format);
        check(avfilter_graph_config(graph.get(), nullptr), MediaError::Kind::format);
    }

    void drainGraph() {
        while (true) {
            const int code = av_buffersink_get_frame(sink, quantised.get());
            // Neither code is a failure: the graph wants another picture, or it has been flushed
            // to its end.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code);
            // Leaves the choice of picture type to the encoder.
            quantised->pict_type = AV_PICTURE_TYPE_NONE;
            const int sent = avcodec_send_frame(encoder.get(), quantised.get());
            av_frame_unref(quantised.get());
            check(sent);
            // Empties the encoder after each picture, so that it has room for the next one.
            drainEncoder();
        }
    }

    void drainEncoder() {
        while (true) {
            const int code = avcodec_receive_packet(encoder.get(), packet.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return;
            check(code);
            // The header may have changed the stream's time base, so it is read here instead of
            // assuming 1/100.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // av_write_frame leaves the packet with its caller, so it is released below. With a
            // single stream there is nothing to interleave.
            check(av_write_frame(output.get(), packet.get()));
            av_packet_unref(packet.get());
        }
    }
};

GifWriter::GifWriter(const std::filesystem::path& destination, int width, int height)
    : state_(std::make_unique<State>(destination, width, height)) {
    State& s = *state_;
    // GIF stores its sides in 16 bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        throw MediaError(MediaError::Kind::format, "a GIF's sides lie between 1 and 65535 pixels");
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec) throw MediaError(MediaError::Kind::format, "no GIF encoder");
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, "gif", s.file.url().c_str()),
          MediaError::Kind::format);
    // Takes ownership at once, so that any later throw frees the context; `raw` remains as a
    // borrowed pointer.
    s.output.reset(raw);

    s.encoder.reset(avcodec_alloc_context3(codec));
    if (!s.encoder) throw MediaError(MediaError::Kind::format, "out of memory");
    s.encoder->width = width;
    s.encoder->height = height;
    s.encoder->pix_fmt = AV_PIX_FMT_PAL8;
    s.encoder->time_base = AVRational{1, 100};
    check(avcodec_open2(s.encoder.get(), codec, nullptr), MediaError::Kind::format);
    s.stream = avformat_new_stream(raw, nullptr);
    if (!s.stream) throw MediaError(MediaError::Kind::format, "out of memory");
    check(avcodec_parameters_from_context(s.stream->codecpar, s.encoder.get()),
          MediaError::Kind::format);
    s.stream->time_base = AVRational{1, 100};

    s.makeGraph();
    s.picture = av::makeFrame();
    s.quantised = av::makeFrame();
    s.packet = av::makePacket();
    if (!s.picture || !s.quantised || !s.packet) {
        throw MediaError(MediaError::Kind::write, "out of memory");
    }
    // av_frame_get_buffer works out the allocation from the format and size, so these come first.
    s.picture->format = AV_PIX_FMT_BGRA;
    s.picture->width = width;
    s.picture->height = height;
    check(av_frame_get_buffer(s.picture.get(), 0));

    check(avio_open(&raw->pb, s.file.url().c_str(), AVIO_FLAG_WRITE));
    // Loop for ever.
    check(av_opt_set_int(raw->priv_data, "loop", 0, 0), MediaError::Kind::format);
}

GifWriter::~GifWriter() = default;

std::int64_t GifWriter::frameCount() const {
    return state_->frames;
}

void GifWriter::addFrame(const std::uint8_t* bgra, std::ptrdiff_t stride,
                         std::int64_t startCentiseconds) {
    State& s = *state_;
    // Checked before anything changes, so a refused frame leaves the writer as it was.
    if (startCentiseconds <= s.lastStart) {
        throw MediaError(MediaError::Kind::write, "GIF frames must start one after another");
    }
    if (s.frames == 0) {
        check(avformat_write_header(s.output.get(), nullptr));
    }
    // The muxer holds a frame until the next one arrives, then writes it with the time
    // between the two as its delay.
    s.lastStart = startCentiseconds;
    AVFrame& f = *s.picture;
    // The graph may still hold a reference to the previous picture's buffer; in that case this
    // gives `f` a buffer of its own before the pixels are overwritten.
    check(av_frame_make_writable(&f));
    // Only the pixels are copied, row by row, because the two strides may differ: a width of 150
    // copies 600 bytes even if a row of `f` spans 640.
    const std::size_t rowBytes = static_cast<std::size_t>(s.width) * 4;
    for (int y = 0; y < s.height; ++y) {
        std::memcpy(f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0],
                    bgra + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
    }
    f.pts = startCentiseconds;
    check(av_buffersrc_write_frame(s.source, &f));
    s.drainGraph();
    ++s.frames;
}

void GifWriter::finish(std::int64_t endCentiseconds) {
    State& s = *state_;
    if (s.finished) return;
    if (s.frames == 0) throw MediaError(MediaError::Kind::write, "a GIF needs a frame");
    // A null frame marks the end of the input. The graph is flushed before the encoder, since it
    // may still hand pictures over.
    check(av_buffersrc_add_frame(s.source, nullptr));
    s.drainGraph();
    check(avcodec_send_frame(s.encoder.get(), nullptr));
    s.drainEncoder();
    // A last frame starting at 120 with an end of 150 is shown for 30. An end before the start
    // gives 0, and the upper limit is the largest delay GIF's 16 bits can hold.
    const std::int64_t last = std::clamp<std::int64_t>(endCentiseconds - s.lastStart, 0, 65535);
    // Has to be set before the trailer, which is when the muxer writes the frame it still holds.
    check(av_opt_set_int(s.output->priv_data, "final_delay", last, 0));
    check(av_write_trailer(s.output.get()));
    // Catches a write error that the output context recorded along the way.
    if (s.output->pb && s.output->pb->error < 0) check(s.output->pb->error);
    // Flushes the remaining bytes and closes the file, so that commit() works on a complete one.
    check(avio_closep(&s.output->pb));
    s.file.commit();
    s.finished = true;
}

}  // namespace pelmora
