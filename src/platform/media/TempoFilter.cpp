/*
 * Changes tempo with a libavfilter graph: a buffer source, a chain of atempo stages and a sink.
 * reset builds a new graph for each stretch, push copies sound into a pooled buffer for the
 * source, finish marks the end, and pull empties the sink while remembering a partly taken frame
 * between calls. Before the first reset there is no graph, and push, finish and pull do nothing.
 * After finish, push is ignored until the next reset.
 */
#include "platform/media/TempoFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/media/FFmpeg.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace pelmora {
namespace {

struct GraphDeleter {
    // The free function wants a pointer to the pointer, which the by-value parameter provides. It
    // frees the filters in the graph too.
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct PoolDeleter {
    // Buffers still in use outlive this call; the pool's memory goes when the last of them is
    // returned.
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

// One atempo stage stays within 0.5 ... 2, where it sounds best.
constexpr double kStageLow = 0.5;
constexpr double kStageHigh = 2.0;

}  // namespace

struct TempoFilter::State {
    int rate = 0;
    int channels = 0;
    double tempo = 1;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph;
    // Source and sink belong to the graph and become invalid when it is replaced.
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    std::unique_ptr<AVBufferPool, PoolDeleter> pool;
    av::Frame in = av::makeFrame();
    av::Frame out = av::makeFrame();
    int outOffset = 0;  // frames of `out` already taken
    // True while `out` holds a frame that pull has not used up.
    bool outHeld = false;
    bool finished = false;

    // Always throws, so the callers need no return after it.
    void fail(const std::string& what, int code) const {
        throw MediaError(MediaError::Kind::format, what + ": " + av::errorText(code));
    }

    void build() {
        // Replacing the graph frees the old one with all the sound still buffered in its filters.
        graph.reset(avfilter_graph_alloc());
        if (!graph) throw MediaError(MediaError::Kind::format, "no memory for the tempo filters");
        graph->nb_threads = 1;
        // The rate, format and channel layout must agree with what push sets on its frames.
        const std::string args =
            "sample_rate=" + std::to_string(rate) +
            ":sample_fmt=flt:channel_layout=" + (channels == 1 ? "mono" : "stereo") +
            ":time_base=1/" + std::to_string(rate);
        int code = avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in",
                                                args.c_str(), nullptr, graph.get());
        if (code < 0) fail("tempo input", code);
        code = avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out",
                                            nullptr, nullptr, graph.get());
        if (code < 0) fail("tempo output", code);
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_NONE};
        // Formats are negotiated when the graph is configured. Without this limit the sink could
        // deliver another sample format, while pull copies interleaved floats from the first
        // plane.
        code = av_opt_set_int_list(sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE,
                                   AV_OPT_SEARCH_CHILDREN);
        if (code < 0) fail("tempo output format", code);

        // Stages whose product is the tempo, each within one stage's best range.
        AVFilterContext* last = source;
        double left = tempo;
        int index = 0;
        // A tempo of 5 becomes stages of 2, 2 and 1.25, and 0.2 becomes 0.5, 0.5 and 0.8. The body
        // runs at least once, so a tempo of 1 still gets one stage. The tolerance absorbs rounding
        // left by the divisions, and the index limit bounds the chain.
        do {
            const double stage = std::clamp(left, kStageLow, kStageHigh);
            left /= stage;
            AVFilterContext* filter = nullptr;
            const std::string name = "tempo" + std::to_string(index++);
            // std::to_string keeps six decimals, so a stage of 1.23456789 is set as 1.234568.
            const std::string option = "tempo=" + std::to_string(stage);
            code = avfilter_graph_create_filter(&filter, avfilter_get_by_name("atempo"),
                                                name.c_str(), option.c_str(), nullptr, graph.get());
            if (code < 0) fail("atempo", code);
            code = avfilter_link(last, 0, filter, 0);
            if (code < 0) fail("tempo link", code);
            last = filter;
        } while (std::abs(left - 1) > 1e-9 && index < 64);
        code = avfilter_link(last, 0, sink, 0);
        if (code < 0) fail("tempo link", code);
        // Links and formats are settled here, so no sound can pass before it succeeds.
        code = avfilter_graph_config(graph.get(), nullptr);
        if (code < 0) fail("tempo filters", code);
        // A frame left half taken from the previous stretch must not leak into the new one.
        av_frame_unref(out.get());
        outHeld = false;
        outOffset = 0;
        finished = false;
    }
};

TempoFilter::TempoFilter(int sampleRate, int channels) : state_(std::make_unique<State>()) {
    if (sampleRate <= 0 || (channels != 1 && channels != 2) || !state_->in || !state_->out)
        throw MediaError(MediaError::Kind::format, "unsupported tempo format");
    state_->rate = sampleRate;
    state_->channels = channels;
    // Each buffer fits the largest push: 4096 stereo frames take 4096 × 2 × 4 = 32768 bytes.
    state_->pool.reset(
        av_buffer_pool_init(int(kMaxPush * std::size_t(channels) * sizeof(float)), nullptr));
    if (!state_->pool) throw MediaError(MediaError::Kind::format, "no memory for tempo buffers");
}

TempoFilter::~TempoFilter() = default;

void TempoFilter::reset(double tempo) {
    // Tested before anything is stored, so a refused tempo leaves the current stretch running.
    if (!std::isfinite(tempo) || !(tempo > 0))
        throw MediaError(MediaError::Kind::range, "the tempo is not a positive number");
    state_->tempo = tempo;
    state_->build();
}

double TempoFilter::tempo() const {
    return state_->tempo;
}

void TempoFilter::push(const float* in, std::size_t frames) {
    State& s = *state_;
    if (!s.graph || s.finished || frames == 0) return;
    // Frames beyond kMaxPush are dropped without notice; the caller has to split longer input.
    frames = std::min(frames, kMaxPush);
    AVFrame* frame = s.in.get();
    AVBufferRef* buffer = av_buffer_pool_get(s.pool.get());
    if (!buffer) throw MediaError(MediaError::Kind::format, "no memory for tempo buffers");
    // The frame takes over the buffer reference, so releasing the frame later also returns the
    // buffer to the pool.
    frame->buf[0] = buffer;
    frame->data[0] = buffer->data;
    frame->extended_data = frame->data;
    frame->linesize[0] = int(frames * std::size_t(s.channels) * sizeof(float));
    frame->nb_samples = int(frames);
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = s.rate;
    av_channel_layout_default(&frame->ch_layout, s.channels);
    std::memcpy(buffer->data, in, frames * std::size_t(s.channels) * sizeof(float));
    const int code = av_buffersrc_add_frame_flags(s.source, frame, 0);
    // On success the source has already taken the reference and emptied the frame. After a failure
    // this gives the buffer back, which is why it comes before the throw.
    av_frame_unref(frame);
    if (code < 0) s.fail("tempo input", code);
}

void TempoFilter::finish() {
    State& s = *state_;
    if (!s.graph || s.finished) return;
    // Set before the call, so the end is sent at most once per stretch even if sending it fails.
    s.finished = true;
    const int code = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
    if (code < 0) s.fail("tempo end", code);
}

std::size_t TempoFilter::pull(float* out, std::size_t capacity) {
    State& s = *state_;
    if (!s.graph) return 0;
    std::size_t written = 0;
    while (written < capacity) {
        if (!s.outHeld) {
            const int code = av_buffersink_get_frame(s.sink, s.out.get());
            // Needing more input and having reached the end look the same to the caller: fewer
            // frames than asked, perhaps 0.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
            if (code < 0) s.fail("tempo output", code);
            s.outHeld = true;
            s.outOffset = 0;
        }
        const AVFrame& frame = *s.out;
        // With a capacity of 1000 and a sink frame of 1536, the first call takes 1000 and leaves
        // the offset there; the next takes the remaining 536 and then asks the sink for more.
        const std::size_t left = std::size_t(frame.nb_samples - s.outOffset);
        const std::size_t take = std::min(left, capacity - written);
        std::memcpy(out + written * std::size_t(s.channels),
                    reinterpret_cast<const float*>(frame.data[0]) +
                        std::size_t(s.outOffset) * std::size_t(s.channels),
                    take * std::size_t(s.channels) * sizeof(float));
        written += take;
        s.outOffset += int(take);
        // An empty frame is also released here, so the loop moves on to the next one.
        if (s.outOffset >= frame.nb_samples) {
            av_frame_unref(s.out.get());
            s.outHeld = false;
        }
    }
    return written;
}

}  // namespace pelmora
