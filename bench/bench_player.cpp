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
//       until its frame reached the sink;
//   (c) the main thread's cost of one frame of a 10-minute clip's filmstrip scrolling at
//       400 points a second (the strip's visible tiles, frames from the cache), beside
//       QPainter drawing the same tiles from ready pictures.
// Run on all cores and pinned to two: taskset -c 0,1 bench_player. Media are made beside the program.

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
// scaled to 540 x 960 BGRA. The same threads as ours ("auto").
void BM_SeekPeerLibav(benchmark::State& state) {
    if (film().empty()) return state.SkipWithError("the film could not be made");
    std::vector<double> spent;
    for (auto _ : state) {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, film().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input, nullptr) < 0)
            return state.SkipWithError("the film could not be read");
        const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVStream* stream = input->streams[index];
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (int(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        decoder->pkt_timebase = stream->time_base;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "threads", "auto", 0);
        avcodec_open2(decoder, codec, &options);
        av_dict_free(&options);
        const std::int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        const double base = av_q2d(stream->time_base);
        const double frame = 1.0 / av_q2d(stream->avg_frame_rate);
        AVPacket* packet = av_packet_alloc();
        AVFrame* decoded = av_frame_alloc();
        AVFrame* shown = av_frame_alloc();
        SwsContext* scaler = nullptr;
        std::vector<std::uint8_t> bgra(540 * 960 * 4);
        const auto pictureAt = [&](double t) {
            av_seek_frame(input, index, origin + std::int64_t(t / base), AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder);
            av_frame_unref(shown);
            bool flushing = false;
            for (;;) {
                const int received = avcodec_receive_frame(decoder, decoded);
                if (received == 0) {
                    const double at = double(decoded->best_effort_timestamp - origin) * base;
                    if (at > t + 1e-4) break;  // the next frame: the one before is on screen
                    av_frame_unref(shown);
                    av_frame_move_ref(shown, decoded);
                    continue;
                }
                if (received != AVERROR(EAGAIN) || flushing) break;
                if (av_read_frame(input, packet) < 0) {
                    flushing = true;
                    avcodec_send_packet(decoder, nullptr);
                    continue;
                }
                if (packet->stream_index == index) {
                    const double at = double(packet->pts - origin) * base;
                    decoder->skip_frame = at + 2 * frame <= t ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                    avcodec_send_packet(decoder, packet);
                }
                av_packet_unref(packet);
            }
            av_frame_unref(decoded);
            if (!shown->data[0]) return false;
            scaler = sws_getCachedContext(scaler, shown->width, shown->height,
                                          AVPixelFormat(shown->format), 540, 960, AV_PIX_FMT_BGRA,
                                          SWS_AREA, nullptr, nullptr, nullptr);
            std::uint8_t* planes[1] = {bgra.data()};
            const int strides[1] = {540 * 4};
            sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, planes, strides);
            return true;
        };
        pictureAt(0);
        for (const double t : seekTimes()) {
            QElapsedTimer timer;
            timer.start();
            if (!pictureAt(t)) return state.SkipWithError("no frame");
            spent.push_back(double(timer.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(bgra.data());
        }
        sws_freeContext(scaler);
        av_frame_free(&shown);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
    state.counters["seeks"] = double(spent.size());
    state.counters["median_ms"] = percentile(spent, 0.5);
    state.counters["p95_ms"] = percentile(spent, 0.95);
    countMachine(state);
}
BENCHMARK(BM_SeekPeerLibav)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
