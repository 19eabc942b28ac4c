// The montage player as a person feels it, on a 1080 x 1920 30 fps montage (a film with sound,
// two titles, captions):
//   (a) playing it for PELMORA_PLAY_SECONDS (60 by default) at 540 x 960 and at 720 x 1280
//       in real time: the share of frames composed within a frame period of their time, how
//       late they came and how long the render thread spent on each (median and 95th
//       percentile, ms), and the sound's underruns; with the cores the process may run on and
//       the load, and the processor time per frame; beside `ffmpeg -i film -vf scale -f null -`
//       decoding and scaling the same seconds to the same size as fast as it can (frames per
//       second, processor time per frame);
//   (b) seek to painted frame: from a seek to a far time until the frame there reached the
//       sink, median and 95th percentile (nearest rank) of 120 seeks, keyframes every 2 s;
//       beside libavcodec seeking in this process with the same flags (to the key frame
//       before, the same threads, frames nothing refers to dropped until two frames before
//       the time) and scaled to the same 540 x 960 BGRA by libswscale, for the same times; and
//       `ffmpeg -ss t -i film -frames:v 1 -f null -` (the whole program, start-up included);
//   (b') our decoder's own seek, dropping the frames nothing refers to or decoding them all;
//   (b'') scrubbing: bursts of far seeks asked back to back, from the last seek of a burst
//       until its frame reached the sink; and a drag back and forth over three seconds, each
//       position until painted (median, 95th percentile, worst), beside libavcodec reading on
//       or seeking for the same positions;
//   (c) the main thread's cost of one frame of a 10-minute clip's filmstrip scrolling at
//       400 points a second (the strip's visible tiles, frames from the cache), beside
//       QPainter drawing the same tiles from ready pictures.
// Run on all cores and pinned to two: taskset -c 0,1 bench_player. Media are made beside the program.

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/core/Scheduler.h"
#include "platform/media/VideoDecoder.h"
#include "storage/AssetFiles.h"
#include "support/BenchApp.h"
#include "support/CpuSeconds.h"
#include "ui/montage/FilmstripView.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayer.h"
#include "video/FilmstripCache.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

const fs::path& mediaFolder() {
    static const fs::path path = [] {
        const fs::path p = fs::read_symlink("/proc/self/exe").parent_path() / "player-media";
        fs::create_directories(p);
        return p;
    }();
    return path;
}

fs::path made(const std::string& name, const std::string& arguments) {
    const fs::path out = mediaFolder() / name;
    if (!fs::exists(out)) {
        const std::string command =
            "ffmpeg -nostdin -v error -y " + arguments + " '" + out.string() + ".tmp.mp4'";
        if (std::system(command.c_str()) != 0) return {};
        fs::rename(out.string() + ".tmp.mp4", out);
    }
    return out;
}

// 70 s of 1080 x 1920 at 30 fps with a tone, a keyframe every 2 s.
const fs::path& film() {
    static const fs::path path =
        made("film-70s.mp4",
             "-f lavfi -i testsrc2=size=1080x1920:rate=30 -f lavfi -i sine=f=440:r=48000 -t 70 "
             "-c:v libx264 -preset veryfast -crf 26 -pix_fmt yuv420p -g 60 -c:a aac -f mp4");
    return path;
}

// Runs the event loop until `done` or the limit, asleep while nothing is to be done as the
// app's main thread is: a loop that spins would take one of two cores from the player.
void pump(std::chrono::milliseconds limit, const std::function<bool()>& done = {}) {
    QDeadlineTimer deadline(limit);
    QTimer wake;  // ends the last wait at the deadline
    wake.setSingleShot(true);
    wake.start(limit);
    while (!deadline.hasExpired() && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

struct Montage {
    bench::BenchApp app;
    Asset asset;

    Montage() {
        asset = Asset::make(AssetKind::video, "Film", "film.mp4");
        asset.hasAudio = true;
        asset.duration = 70;
        const auto url = AssetFiles::makeAssetURL(asset);
        fs::create_directories(url->parent_path());
        fs::copy_file(film(), *url, fs::copy_options::overwrite_existing);
        AssetFiles::shared().replace({asset});
    }

    Project project(double seconds) const {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project p = Project::create(format, "Bench");
        p.timeline.fps = 30;
        Clip film;
        film.layer.content = LayerContent::video(MediaContent{asset.id});
        film.layer.frame = {{0, 0}, {1080, 1920}};
        film.duration = seconds;
        Track main;
        main.kind = TrackKind::video;
        main.isMain = true;
        main.clips = {film};
        Track titles;
        titles.kind = TrackKind::text;
        for (int i = 0; i < 2; ++i) {
            Clip title;
            TextStyle style;
            style.size = 96;
            title.layer.content = LayerContent::text(TextContent{i ? "Summer" : "Reel", style});
            title.layer.frame = {{90, 300.0 + 300 * i}, {900, 200}};
            title.duration = seconds;
            titles.clips.push_back(title);
        }
        Track captions;
        captions.kind = TrackKind::caption;
        Clip caption;
        CaptionContent words;
        for (int w = 0; w < int(seconds) * 2; ++w)
            words.words.push_back(CaptionWord{"word", w * 0.5, w * 0.5 + 0.4, std::nullopt});
        caption.layer.content = LayerContent::caption(words);
        caption.layer.frame = {{90, 1500}, {900, 200}};
        caption.duration = seconds;
        captions.clips = {caption};
        p.timeline.tracks = {main, titles, captions};
        return p;
    }

    std::shared_ptr<PlayerItem> item(double seconds, double scale) const {
        const auto output = CompositionBuilder::build(project(seconds), nullptr, scale);
        auto made = std::make_shared<PlayerItem>();
        made->composition = output.composition;
        made->videoComposition = output.videoComposition;
        made->audioMix = output.audioMix;
        made->duration = secondsFromTicks(output.duration);
        return made;
    }
};

Montage& montage() {
    static Montage instance;
    return instance;
}

double playSeconds() {
    const int asked = qEnvironmentVariableIntValue("PELMORA_PLAY_SECONDS");
    return asked > 0 ? asked : 60;
}

// The nearest-rank percentile: the smallest value at or above which lie p of the values.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::min(values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

// The cores this process may run on, and the machine's load over the last minute.
void countMachine(benchmark::State& state) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) state.counters["cores"] = CPU_COUNT(&set);
    double load = 0;
    if (getloadavg(&load, 1) == 1) state.counters["load"] = load;
}

void BM_PlayOnTime(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    const double seconds = playSeconds();
    const double scale = state.range(0) / 1080.0;
    CompositionPlayer::Stats stats;
    std::vector<double> lateness, drawing;
    double cpu = 0;
    for (auto _ : state) {
        CompositionPlayer player(Scheduler::main());
        player.replaceCurrentItem(montage().item(seconds, scale));
        bool ended = false;
        player.setEndHandler([&] { ended = true; });
        std::int64_t seen = 0;
        player.setFrameHandler([&] {
            const CompositionPlayer::Stats now = player.stats();
            if (now.framesComposed == seen) return;  // not while playing
            seen = now.framesComposed;
            lateness.push_back(now.lastLateness * 1e3);
            drawing.push_back(now.lastDrawSeconds * 1e3);
        });
        const double cpuBefore = bench::processCpuSeconds();
        player.play();
        pump(std::chrono::milliseconds(int(seconds * 1000) + 5000), [&] { return ended; });
        cpu = bench::processCpuSeconds() - cpuBefore;
        stats = player.stats();
    }
    state.counters["frames"] = double(stats.framesComposed);
    state.counters["on_time_pct"] =
        stats.framesComposed
            ? 100.0 * double(stats.framesComposed - stats.framesLate) / double(stats.framesComposed)
            : 0;
    state.counters["late_p50_ms"] = percentile(lateness, 0.5);
    state.counters["late_p95_ms"] = percentile(lateness, 0.95);
    state.counters["frame_p50_ms"] = percentile(drawing, 0.5);
    state.counters["frame_p95_ms"] = percentile(drawing, 0.95);
    state.counters["cpu_ms_per_frame"] =
        stats.framesComposed ? cpu * 1e3 / double(stats.framesComposed) : 0;
    state.counters["underruns"] = stats.underruns;
    state.counters["sound_clock"] = stats.soundClock;
    countMachine(state);
}
BENCHMARK(BM_PlayOnTime)->Arg(540)->Arg(720)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The peer of (a): ffmpeg decoding the same seconds of the film and scaling them to the same
// size in BGRA, as fast as it can on the same cores.
void BM_PlayPeerFfmpeg(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    const double seconds = playSeconds();
    const int width = int(state.range(0)), height = width * 1920 / 1080;
    double spent = 0, cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::childrenCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const std::string command = "ffmpeg -nostdin -v error -t " + std::to_string(seconds) +
                                    " -i '" + film().string() + "' -an -vf scale=" +
                                    std::to_string(width) + ":" + std::to_string(height) +
                                    " -pix_fmt bgra -f null - ";
        if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        spent = double(timer.nsecsElapsed()) / 1e9;
        cpu = bench::childrenCpuSeconds() - cpuBefore;
    }
    state.counters["fps"] = spent > 0 ? seconds * 30 / spent : 0;
    state.counters["cpu_ms_per_frame"] = cpu * 1e3 / (seconds * 30);
    countMachine(state);
}
BENCHMARK(BM_PlayPeerFfmpeg)->Arg(540)->Arg(720)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 120 far times over the first 58 s, each at least a second from the one before.
std::vector<double> seekTimes() {
    std::vector<double> times;
    for (int i = 0; i < 120; ++i) times.push_back(std::fmod(7.3 * i + 1.1, 58.0));
    return times;
}

void BM_SeekToPaintedFrame(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    auto sink = std::make_shared<FrameSink>();
    const auto output = CompositionBuilder::build(montage().project(60), sink, 0.5);
    auto item = std::make_shared<PlayerItem>();
    item->composition = output.composition;
    item->videoComposition = output.videoComposition;
    item->audioMix = output.audioMix;
    item->duration = 60;
    std::vector<double> spent;
    double first = 0;
    for (auto _ : state) {
        CompositionPlayer player(Scheduler::main());
        player.replaceCurrentItem(item);
        // The item's first picture, as the player shows it once built: opening the film and
        // the compositor's first frame are not a seek's.
        {
            QElapsedTimer timer;
            timer.start();
            player.seek(0);
            pump(std::chrono::seconds(5), [&] { return sink->hasFrame(output.plan, 0); });
            first = double(timer.nsecsElapsed()) / 1e6;
        }
        for (const double t : seekTimes()) {
            QElapsedTimer timer;
            timer.start();
            player.seek(t);
            pump(std::chrono::seconds(5), [&] { return sink->hasFrame(output.plan, t); });
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["seeks"] = double(spent.size());
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
    state.counters["first_ms"] = first;
    countMachine(state);
}
BENCHMARK(BM_SeekToPaintedFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four seeks back to back (a scrub passing far times), then the time until the last one shows.
void BM_ScrubToPaintedFrame(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    auto sink = std::make_shared<FrameSink>();
    const auto output = CompositionBuilder::build(montage().project(60), sink, 0.5);
    auto item = std::make_shared<PlayerItem>();
    item->composition = output.composition;
    item->videoComposition = output.videoComposition;
    item->audioMix = output.audioMix;
    item->duration = 60;
    const std::vector<double> times = seekTimes();
    std::vector<double> spent;
    for (auto _ : state) {
        CompositionPlayer player(Scheduler::main());
        player.replaceCurrentItem(item);
        player.seek(0);
        pump(std::chrono::seconds(5), [&] { return sink->hasFrame(output.plan, 0); });
        for (std::size_t i = 0; i + 4 <= times.size(); i += 4) {
            for (std::size_t k = i; k < i + 3; ++k) {
                player.seek(times[k]);
                // The burst's seeks come a few milliseconds apart, as a drag's do.
                pump(std::chrono::milliseconds(8));
            }
            const double t = times[i + 3];
            QElapsedTimer timer;
            timer.start();
            player.seek(t);
            pump(std::chrono::seconds(5), [&] { return sink->hasFrame(output.plan, t); });
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["max_ms"] = percentile(spent, 1.0);
}
BENCHMARK(BM_ScrubToPaintedFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeekPeerFfmpeg(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    std::vector<double> spent;
    for (auto _ : state) {
        for (const double t : seekTimes()) {
            QElapsedTimer timer;
            timer.start();
            const std::string command = "ffmpeg -nostdin -v error -ss " + std::to_string(t) +
                                        " -i '" + film().string() +
                                        "' -vf scale=540:960 -frames:v 1 -f null - ";
            if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
}
BENCHMARK(BM_SeekPeerFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libavcodec alone, in this process: the film opened once, then for each time a seek to the
// key frame before it, the frames decoded up to the one on screen at the time (frames nothing
// refers to dropped while more than two frames before it, as our decoder does), that frame
// scaled to 540 x 960 BGRA. The same threads as ours ("auto"). Reading on instead of seeking,
// when asked, for a time less than 3 s ahead of the frame last given.
class LibavSeeker {
public:
    explicit LibavSeeker(const fs::path& file) {
        if (avformat_open_input(&input_, file.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input_, nullptr) < 0)
            return;
        index_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index_ < 0) return;
        AVStream* stream = input_->streams[index_];
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (int(i) != index_) input_->streams[i]->discard = AVDISCARD_ALL;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        decoder_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder_, stream->codecpar);
        decoder_->pkt_timebase = stream->time_base;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "threads", "auto", 0);
        const bool opened = avcodec_open2(decoder_, codec, &options) == 0;
        av_dict_free(&options);
        if (!opened) return;
        origin_ = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        base_ = av_q2d(stream->time_base);
        frame_ = 1.0 / av_q2d(stream->avg_frame_rate);
        ready_ = true;
    }
    ~LibavSeeker() {
        sws_freeContext(scaler_);
        av_frame_free(&shown_);
        av_frame_free(&next_);
        av_frame_free(&decoded_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&input_);
    }
    bool ready() const { return ready_; }
    const std::uint8_t* picture() const { return bgra_.data(); }

    // The picture on screen at t into picture(); false when there is none.
    bool pictureAt(double t, bool readsOn) {
        const bool ahead = shownAt_ <= t && t < shownAt_ + 3;
        if (!(readsOn && ahead)) {
            av_seek_frame(input_, index_, origin_ + std::int64_t(t / base_), AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder_);
            av_frame_unref(shown_);
            av_frame_unref(next_);
            flushing_ = false;
        }
        // The frame after the one last given, held from reading on.
        if (next_->data[0]) {
            if (at(*next_) > t + 1e-4) return scaled(t);
            av_frame_unref(shown_);
            av_frame_move_ref(shown_, next_);
        }
        for (;;) {
            const int received = avcodec_receive_frame(decoder_, decoded_);
            if (received == 0) {
                if (at(*decoded_) > t + 1e-4) {  // the next frame: the one before is on screen
                    av_frame_move_ref(next_, decoded_);
                    break;
                }
                av_frame_unref(shown_);
                av_frame_move_ref(shown_, decoded_);
                continue;
            }
            if (received != AVERROR(EAGAIN) || flushing_) break;
            if (av_read_frame(input_, packet_) < 0) {
                flushing_ = true;
                avcodec_send_packet(decoder_, nullptr);
                continue;
            }
            if (packet_->stream_index == index_) {
                const double packetAt = double(packet_->pts - origin_) * base_;
                decoder_->skip_frame =
                    packetAt + 2 * frame_ <= t ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                avcodec_send_packet(decoder_, packet_);
            }
            av_packet_unref(packet_);
        }
        decoder_->skip_frame = AVDISCARD_DEFAULT;
        return scaled(t);
    }

private:
    double at(const AVFrame& frame) const {
        return double(frame.best_effort_timestamp - origin_) * base_;
    }
    bool scaled(double t) {
        if (!shown_->data[0]) return false;
        shownAt_ = t;
        scaler_ = sws_getCachedContext(scaler_, shown_->width, shown_->height,
                                       AVPixelFormat(shown_->format), 540, 960, AV_PIX_FMT_BGRA,
                                       SWS_AREA, nullptr, nullptr, nullptr);
        std::uint8_t* planes[1] = {bgra_.data()};
        const int strides[1] = {540 * 4};
        sws_scale(scaler_, shown_->data, shown_->linesize, 0, shown_->height, planes, strides);
        return true;
    }

    AVFormatContext* input_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    int index_ = -1;
    std::int64_t origin_ = 0;
    double base_ = 1, frame_ = 1.0 / 30;
    bool ready_ = false, flushing_ = false;
    double shownAt_ = -1e9;
    AVPacket* packet_ = av_packet_alloc();
    AVFrame* decoded_ = av_frame_alloc();
    AVFrame* shown_ = av_frame_alloc();
    AVFrame* next_ = av_frame_alloc();
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> bgra_ = std::vector<std::uint8_t>(540 * 960 * 4);
};

// The peer's time for each of `times`, from a film opened and shown at `start`.
std::vector<double> libavTimes(const std::vector<double>& times, double start, bool readsOn) {
    LibavSeeker seeker(film());
    if (!seeker.ready() || !seeker.pictureAt(start, readsOn)) return {};
    std::vector<double> spent;
    for (const double t : times) {
        QElapsedTimer timer;
        timer.start();
        if (!seeker.pictureAt(t, readsOn)) return {};
        spent.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(seeker.picture());
    }
    return spent;
}

void BM_SeekPeerLibav(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    std::vector<double> spent;
    for (auto _ : state) spent = libavTimes(seekTimes(), 0, false);
    if (spent.empty()) return state.SkipWithError("no frame");
    state.counters["seeks"] = double(spent.size());
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
    countMachine(state);
}
BENCHMARK(BM_SeekPeerLibav)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A drag of the playhead back and forth: four sweeps between 9.4 s and 12.6 s (across the key
// frames at 10 s and 12 s), 15 positions each, the steps uneven as a hand's are (two to eleven
// frames apart).
std::vector<double> scrubTimes() {
    constexpr double kLow = 9.4, kHigh = 12.6, kPi = 3.14159265358979;
    std::vector<double> times;
    for (int sweep = 0; sweep < 4; ++sweep) {
        const double from = sweep % 2 ? kHigh : kLow, to = sweep % 2 ? kLow : kHigh;
        for (int i = 1; i <= 15; ++i) {
            const double u = double(i) / 15;
            const double eased = u - 0.06 * std::sin(2 * kPi * u * double(1 + sweep % 2));
            times.push_back(from + (to - from) * eased);
        }
    }
    return times;
}

void countTimes(benchmark::State& state, const std::vector<double>& spent) {
    state.counters["positions"] = double(spent.size());
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
    state.counters["max_ms"] = percentile(spent, 1.0);
    countMachine(state);
}

// Whether the sink's last frame is the plan's at exactly t: a drag's positions lie closer
// together than hasFrame's window, which an earlier position's frame would meet.
bool paintedAt(const FrameSink& sink, const std::shared_ptr<const RenderPlan>& plan, double t) {
    const std::optional<FrameSink::Frame> frame = sink.readFrame();
    return frame && frame->plan.lock() == plan && std::abs(frame->time - t) < 1e-9;
}

// Each position of the drag asked once the one before was painted: from the ask until the
// frame there reached the sink.
void BM_ScrubBackAndForth(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    auto sink = std::make_shared<FrameSink>();
    const auto output = CompositionBuilder::build(montage().project(60), sink, 0.5);
    auto item = std::make_shared<PlayerItem>();
    item->composition = output.composition;
    item->videoComposition = output.videoComposition;
    item->audioMix = output.audioMix;
    item->duration = 60;
    const std::vector<double> times = scrubTimes();
    std::vector<double> spent;
    for (auto _ : state) {
        CompositionPlayer player(Scheduler::main());
        player.replaceCurrentItem(item);
        player.seek(times.back());
        pump(std::chrono::seconds(5), [&] { return paintedAt(*sink, output.plan, times.back()); });
        for (const double t : times) {
            QElapsedTimer timer;
            timer.start();
            player.seek(t);
            pump(std::chrono::seconds(5), [&] { return paintedAt(*sink, output.plan, t); });
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    countTimes(state, spent);
}
BENCHMARK(BM_ScrubBackAndForth)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drag by libavcodec, reading on where the position moves less than 3 s ahead and
// seeking otherwise, as ours does, with nothing kept from earlier frames.
void BM_ScrubPeerLibav(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    const std::vector<double> times = scrubTimes();
    std::vector<double> spent;
    for (auto _ : state) spent = libavTimes(times, times.back(), true);
    if (spent.empty()) return state.SkipWithError("no frame");
    countTimes(state, spent);
}
BENCHMARK(BM_ScrubPeerLibav)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder alone: from a seek to the full-size picture at the time, dropping the frames
// nothing refers to on the way (1) or decoding every frame from the key frame (0).
void BM_DecoderSeek(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    std::vector<double> spent;
    for (auto _ : state) {
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(film());
        if (!decoder) return state.SkipWithError("the film could not be read");
        decoder->setSkipsUnshownFrames(state.range(0) != 0);
        decoder->pictureAt(0);
        for (const double t : seekTimes()) {
            QElapsedTimer timer;
            timer.start();
            const QImage picture =
                decoder->pictureAt(std::int64_t(t * double(VideoDecoder::kTicksPerSecond)));
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(picture.constBits());
        }
    }
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
    state.SetLabel(state.range(0) ? "dropping unreferenced frames" : "decoding every frame");
}
BENCHMARK(BM_DecoderSeek)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10-minute clip at 60 points a second of zoom is 36000 points long; the viewport shows 1200
// of it, 48 high; scrolling at 400 points a second moves it 400 / 60 points per frame.
constexpr double kStripWidth = 36000, kViewport = 1200, kHeight = 48, kStep = 400.0 / 60;

void BM_FilmstripScrollFrame(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    int arrived = 0;
    FilmstripView strip([&] { ++arrived; });
    strip.setValues({montage().asset.id, 0, 70.0 / 600, 600, true});
    QImage canvas(int(kViewport), int(kHeight), QImage::Format_ARGB32_Premultiplied);
    // Warm: the frames the first viewports show.
    {
        QPainter painter(&canvas);
        strip.paint(painter, QRectF(0, 0, kStripWidth, kHeight));
    }
    pump(std::chrono::seconds(60), [&] { return arrived >= 60; });
    double offset = 0;
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setClipRect(QRectF(0, 0, kViewport, kHeight));
        strip.paint(painter, QRectF(-offset, 0, kStripWidth, kHeight));
        painter.end();
        QCoreApplication::processEvents();  // frames arriving from the workers
        offset = std::fmod(offset + kStep, 2000);
    }
}
BENCHMARK(BM_FilmstripScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_FilmstripPeerQPainter(benchmark::State& state) {
    QImage tile(160, 90, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::darkGray);
    QImage canvas(int(kViewport), int(kHeight), QImage::Format_ARGB32_Premultiplied);
    const double width = FilmstripView::tileWidth(kHeight);
    for (auto _ : state) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (double x = 0; x < kViewport + width; x += width)
            painter.drawImage(QRectF(x, 0, width, kHeight), tile,
                              QRectF(40, 0, 160 * width / kHeight * 90 / 160, 90));
    }
}
BENCHMARK(BM_FilmstripPeerQPainter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmora

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
