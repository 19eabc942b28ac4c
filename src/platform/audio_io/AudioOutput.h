#pragma once
// Sound out on the desktop's audio server through Qt Multimedia (PulseAudio, or PipeWire through
// its PulseAudio service): 48 kHz interleaved stereo float, pulled from a source function.
//
// A feeder thread keeps a ring buffer a quarter second ahead of the device by calling the
// source; the device itself is driven from a thread of its own, so neither the main thread nor
// the source's decoding ever stalls the sound. The position heard is the sound written to the
// device minus what it still holds, which is the clock a player keeps its pictures on.
//
// No device, or a device lost while playing, is not an error: `playedSeconds` answers none and
// the caller keeps time on a wall clock instead.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace pelmora {

struct AudioRun;

class AudioOutput {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Fills `frames` interleaved stereo frames; called on the feeder thread only.
    using Source = std::function<void(float* out, std::size_t frames)>;

    // Whether the desktop has a sound output device at all.
    static bool hasDevice();

    AudioOutput();
    // Stops the sound and joins both threads.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts a new run from the source (stopping the one before). False when no output device
    // could be opened; nothing plays then.
    bool start(Source source);
    // Stops the run; what the device still held is dropped.
    void stop();
    // Silence in place of the source's sound; the run, and its clock, go on.
    void setMuted(bool muted);

    // Seconds of this run's sound that have left the device so far; none before a run starts,
    // after it stops, or once its device was lost.
    std::optional<double> playedSeconds() const;
    // Whether the device gave up during the run (unplugged, server gone).
    bool wasLost() const;
    // Times the device ran dry during this run.
    int underruns() const;

private:
    struct State;
    std::shared_ptr<AudioRun> currentRun() const;
    std::shared_ptr<State> state_;
    bool muted_ = false;
};

}  // namespace pelmora
