/*
 * Passes sound from an input's thread through a locked buffer to an encoding thread that writes it
 * to an M4A file. Recording opens the writer, starts the encoder and then the input. Stopping ends
 * the input before the encoder, so that no samples arrive after the last swap, and finishes the
 * file once the encoder is joined. That join is also what lets stop read the stored failure and
 * use the writer without the lock.
 */
#include "platform/audio_io/VoiceFileRecorder.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/media/M4AWriter.h"

namespace pelmora {

// The hand-over from the input's thread to the encoding thread: two buffers that swap, so that
// neither side allocates once both have grown to the usual chunk.
struct VoiceFileRecorder::State {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<float> incoming;  // filled by the input, under the lock
    bool ending = false;
    std::atomic<std::int64_t> received{0};

    std::optional<M4AWriter> writer;  // the encoding thread's while it runs
    std::exception_ptr failure;       // written by the encoding thread before it ends
    std::thread encoder;
    bool started = false;
    bool stopped = false;

    void receive(const float* samples, std::size_t count) {
        {
            std::lock_guard guard(lock);
            incoming.insert(incoming.end(), samples, samples + count);
        }
        received.fetch_add(std::int64_t(count));
        wake.notify_one();
    }

    void encode() {
        pthread_setname_np(pthread_self(), "pelmora-voice");
        std::vector<float> chunk;
        for (;;) {
            bool last = false;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [&] { return ending || !incoming.empty(); });
                // The swap and the reading of the ending flag share one lock, so the last pass
                // takes whatever was still waiting and writes it before returning. Encoding then
                // runs without the lock and doesn't hold up the input.
                chunk.swap(incoming);
                incoming.clear();
                last = ending;
            }
            // After a failed write the loop still empties the buffer, which would otherwise grow
            // until the recording stops.
            if (!failure && !chunk.empty()) {
                try {
                    writer->write(chunk.data(), chunk.size());
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (last) return;
        }
    }

    void endEncoder() {
        {
            std::lock_guard guard(lock);
            ending = true;
        }
        wake.notify_one();
        if (encoder.joinable()) encoder.join();
    }
};

VoiceFileRecorder::VoiceFileRecorder(std::filesystem::path destination,
                                     std::unique_ptr<SoundInput> input)
    : destination_(std::move(destination)),
      input_(std::move(input)),
      state_(std::make_shared<State>()) {}

VoiceFileRecorder::~VoiceFileRecorder() {
    if (state_->started && !state_->stopped) {
        input_->stop();
        state_->endEncoder();
        state_->writer.reset();  // unfinished: its temporary file goes
    }
}

std::string VoiceFileRecorder::failureReason() const {
    if (!input_) return "there is no sound input";
    if (writeFailed_) return "the recording file couldn't be created";
    return input_->failureReason();
}

bool VoiceFileRecorder::record() {
    State& s = *state_;
    if (s.started || !input_) return false;
    try {
        s.writer.emplace(destination_, kSampleRate, 1);
    } catch (...) {
        writeFailed_ = true;
        return false;
    }
    s.started = true;
    s.encoder = std::thread([&s] { s.encode(); });
    // The input's callback owns nothing: a call that comes after the recorder is gone finds no
    // state and does nothing.
    std::weak_ptr<State> weak = state_;
    const bool started = input_->start([weak](const float* samples, std::size_t count) {
        if (const auto state = weak.lock()) state->receive(samples, count);
    });
    if (!started) {
        // The encoder has to be joined before the writer it uses is destroyed. With stopped set, a
        // later stop or the destructor leaves this state alone.
        s.endEncoder();
        s.writer.reset();
        s.stopped = true;
        return false;
    }
    return true;
}

// Counts sound as it is received, whether or not it is encoded yet: 72000 samples are 1.5 seconds.
double VoiceFileRecorder::currentTime() const {
    return double(samplesReceived()) / kSampleRate;
}

std::int64_t VoiceFileRecorder::samplesReceived() const {
    return state_->received.load();
}

bool VoiceFileRecorder::stop() {
    State& s = *state_;
    if (!s.started || s.stopped) return false;
    s.stopped = true;
    input_->stop();
    s.endEncoder();
    bool whole = !s.failure;
    if (whole) {
        try {
            s.writer->finish();
        } catch (...) {
            whole = false;
        }
    }
    s.writer.reset();
    return whole;
}

}  // namespace pelmora
