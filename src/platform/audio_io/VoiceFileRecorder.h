#pragma once
// Records a sound input into an M4A file: AAC, 48 kHz, mono. The samples are encoded as they
// arrive, on an encoding thread of the recorder's own, never on the caller's. The file is
// written under a temporary name beside its destination and shows at the destination only
// once `stop` has finished it; a recorder dropped before that leaves nothing behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio_io/SoundInput.h"

namespace pelmora {

class VoiceFileRecorder {
public:
    static constexpr int kSampleRate = SoundInput::kSampleRate;

    VoiceFileRecorder(std::filesystem::path destination, std::unique_ptr<SoundInput> input);
    // Stops the input; an unfinished file is removed.
    ~VoiceFileRecorder();
    VoiceFileRecorder(const VoiceFileRecorder&) = delete;
    VoiceFileRecorder& operator=(const VoiceFileRecorder&) = delete;

    // Opens the file and starts the input. False when either fails (nothing is left then), or
    // when called a second time.
    bool record();
    // Why `record` failed, for the user; empty when the input gave no reason.
    std::string failureReason() const;
    // Seconds of sound received so far; any thread.
    double currentTime() const;
    std::int64_t samplesReceived() const;
    // Stops the input, encodes what is left and finishes the file. True when the file is whole
    // at the destination; false when encoding or writing failed (nothing is left then). Only
    // the first call does anything.
    bool stop();

    const std::filesystem::path& destination() const { return destination_; }

private:
    struct State;
    std::filesystem::path destination_;
    std::unique_ptr<SoundInput> input_;
    std::shared_ptr<State> state_;
    bool writeFailed_ = false;
};

}  // namespace pelmora
