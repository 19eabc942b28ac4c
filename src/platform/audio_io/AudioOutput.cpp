#include "platform/audio_io/AudioOutput.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace pelmora {
namespace {

constexpr std::size_t kFrameBytes = sizeof(float) * AudioOutput::kChannels;
// The feeder stays this far ahead of the device.
constexpr std::size_t kRingFrames = AudioOutput::kSampleRate / 4;
constexpr std::size_t kChunkFrames = AudioOutput::kSampleRate / 200;  // 5 ms
// What the device holds: small, so that sound follows play and seeks at once.
constexpr int kDeviceBufferBytes = int(AudioOutput::kSampleRate / 25 * kFrameBytes);  // 40 ms
// The clock moves on between the device's reports by the wall clock, at most this far.
constexpr double kMaxInterpolation = 0.05;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// One run: the ring buffer, the feeder thread and the counters of the device's progress.
struct AudioRun {
    AudioOutput::Source source;
    std::mutex lock;
    std::condition_variable space;  // room in the ring, or stop
    std::vector<float> ring = std::vector<float>(kRingFrames * AudioOutput::kChannels);
    std::size_t readAt = 0;  // frames
    std::size_t filled = 0;  // frames
    bool stopping = false;
    std::atomic<bool> muted{false};
    std::thread feeder;

    std::int64_t contentWritten = 0;  // frames handed to the device (audio thread)
    std::atomic<std::int64_t> playedFrames{0};
    std::atomic<std::int64_t> stampNanos{0};
    std::atomic<bool> lost{false};
    std::atomic<int> underruns{0};

    void feed() {
        pthread_setname_np(pthread_self(), "pelmora-sound");
        std::vector<float> chunk(kChunkFrames * AudioOutput::kChannels);
        std::unique_lock guard(lock);
        for (;;) {
            space.wait(guard, [&] { return stopping || kRingFrames - filled >= kChunkFrames; });
            if (stopping) return;
            guard.unlock();
            try {
                source(chunk.data(), kChunkFrames);
            } catch (...) {
                std::fill(chunk.begin(), chunk.end(), 0.0f);  // an unreadable stretch is silent
            }
            if (muted.load()) std::fill(chunk.begin(), chunk.end(), 0.0f);
            guard.lock();
            if (stopping) return;
            const std::size_t writeAt = (readAt + filled) % kRingFrames;
            for (std::size_t i = 0; i < kChunkFrames; ++i) {
                const std::size_t slot = (writeAt + i) % kRingFrames * AudioOutput::kChannels;
                ring[slot] = chunk[i * 2];
                ring[slot + 1] = chunk[i * 2 + 1];
            }
            filled += kChunkFrames;
        }
    }

    // Takes up to `frames` frames out of the ring; with `fill` the rest of `out` is silence.
    std::size_t take(float* out, std::size_t frames, bool fill = true) {
        std::size_t got = 0;
        {
            std::lock_guard guard(lock);
            got = std::min(frames, filled);
            for (std::size_t i = 0; i < got; ++i) {
                const std::size_t slot = (readAt + i) % kRingFrames * AudioOutput::kChannels;
                out[i * 2] = ring[slot];
                out[i * 2 + 1] = ring[slot + 1];
            }
            readAt = (readAt + got) % kRingFrames;
            filled -= got;
        }
        space.notify_one();
        if (fill) std::fill(out + got * 2, out + frames * 2, 0.0f);
        return got;
    }

    void stopFeeder() {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        space.notify_all();
        if (feeder.joinable()) feeder.join();
    }
};

struct AudioOutput::State {
    QThread thread;
    QObject anchor;  // lives on the device's thread; work is queued to it
    // Owned by the device's thread.
    std::unique_ptr<QAudioSink> sink;
    QIODevice* device = nullptr;  // the sink's, written in push mode
    std::vector<float> chunk;
    std::unique_ptr<QTimer> report;
    std::shared_ptr<AudioRun> run;
    // The run playing, for readers on other threads.
    std::mutex currentLock;
    std::shared_ptr<AudioRun> current;

    State() {
        thread.setObjectName("pelmora-audio-out");
        anchor.moveToThread(&thread);
        thread.start();
    }
    ~State() {
        thread.quit();
        thread.wait();
    }

    template <class F>
    void onDeviceThread(F work) {
        QMetaObject::invokeMethod(&anchor, std::move(work), Qt::BlockingQueuedConnection);
    }

    // On the device's thread: hands the device what the ring holds, as far as it has room.
    void feed() {
        if (!sink || !run || !device) return;
        const std::size_t room = std::size_t(std::max<qsizetype>(sink->bytesFree(), 0)) / kFrameBytes;
        if (room == 0) return;
        chunk.resize(room * kChannels);
        const std::size_t got = run->take(chunk.data(), room, false);
        if (got == 0) {
            // The device ran dry while the sound had started: a stall of the source.
            if (run->contentWritten > 0 && sink->bytesFree() >= sink->bufferSize())
                run->underruns.fetch_add(1);
            return;
        }
        const qint64 written =
            device->write(reinterpret_cast<const char*>(chunk.data()), qint64(got * kFrameBytes));
        run->contentWritten += std::max<qint64>(written, 0) / qint64(kFrameBytes);
        // What the device refused stays unplayed: the ring has moved on, so it is dropped.
    }

    void publish() {
        if (!sink || !run) return;
        const std::int64_t held = std::int64_t(sink->bufferSize() - sink->bytesFree()) /
                                  std::int64_t(kFrameBytes);
        run->playedFrames.store(std::max<std::int64_t>(run->contentWritten - held, 0));
        run->stampNanos.store(steadyNanos());
    }

    bool open(std::shared_ptr<AudioRun> next) {
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) return false;
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(kChannels);
        format.setSampleFormat(QAudioFormat::Float);
        if (!output.isFormatSupported(format)) return false;
        run = std::move(next);
        sink = std::make_unique<QAudioSink>(output, format);
        sink->setBufferSize(kDeviceBufferBytes);
        std::weak_ptr<AudioRun> watched = run;
        QObject::connect(sink.get(), &QAudioSink::stateChanged, &anchor, [this, watched] {
            const auto current = watched.lock();
            if (!current || !sink) return;
            if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError)
                current->lost.store(true);
        });
        device = sink->start();
        if (!device ||
            (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError)) {
            close();
            return false;
        }
        feed();
        report = std::make_unique<QTimer>();
        report->setTimerType(Qt::PreciseTimer);
        QObject::connect(report.get(), &QTimer::timeout, &anchor, [this] {
            feed();
            publish();
        });
        report->start(5);
        return true;
    }

    void close() {
        report.reset();
        if (sink) sink->stop();
        sink.reset();
        device = nullptr;
        run.reset();
    }
};

bool AudioOutput::hasDevice() { return !QMediaDevices::defaultAudioOutput().isNull(); }

AudioOutput::AudioOutput() : state_(std::make_shared<State>()) {}

AudioOutput::~AudioOutput() {
    stop();
}

bool AudioOutput::start(Source source) {
    stop();
    auto run = std::make_shared<AudioRun>();
    run->source = std::move(source);
    run->muted.store(muted_);
    run->feeder = std::thread([raw = run.get()] { raw->feed(); });
    bool opened = false;
    state_->onDeviceThread([&] { opened = state_->open(run); });
    if (!opened) {
        run->stopFeeder();
        return false;
    }
    std::lock_guard guard(state_->currentLock);
    state_->current = std::move(run);
    return true;
}

void AudioOutput::stop() {
    std::shared_ptr<AudioRun> run;
    {
        std::lock_guard guard(state_->currentLock);
        run = std::exchange(state_->current, nullptr);
    }
    if (!run) return;
    state_->onDeviceThread([&] { state_->close(); });
    run->stopFeeder();
}

void AudioOutput::setMuted(bool muted) {
    muted_ = muted;
    if (const auto run = currentRun()) run->muted.store(muted);
}

std::shared_ptr<AudioRun> AudioOutput::currentRun() const {
    std::lock_guard guard(state_->currentLock);
    return state_->current;
}

std::optional<double> AudioOutput::playedSeconds() const {
    const auto run = currentRun();
    if (!run || run->lost.load()) return std::nullopt;
    const std::int64_t played = run->playedFrames.load();
    double seconds = double(played) / kSampleRate;
    if (played > 0) {
        const double since = double(steadyNanos() - run->stampNanos.load()) * 1e-9;
        seconds += std::clamp(since, 0.0, kMaxInterpolation);
    }
    return seconds;
}

bool AudioOutput::wasLost() const {
    const auto run = currentRun();
    return run && run->lost.load();
}

int AudioOutput::underruns() const {
    const auto run = currentRun();
    return run ? run->underruns.load() : 0;
}

}  // namespace pelmora
