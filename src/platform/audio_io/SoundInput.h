#pragma once
// Where recorded sound comes from: 48 kHz mono float samples delivered in order on a thread of
// the input's own. The microphone is one; a test can feed a recorder a tone through another.

#include <cstddef>
#include <functional>
#include <string>

namespace pelmora {

class SoundInput {
public:
    static constexpr int kSampleRate = 48000;

    // Called with consecutive samples, never on two threads at once.
    using Receiver = std::function<void(const float* samples, std::size_t count)>;

    virtual ~SoundInput() = default;
    // Starts delivering to `receiver`. False when the input couldn't start; nothing is
    // delivered then.
    virtual bool start(Receiver receiver) = 0;
    // Why the last start failed, for the user ("no microphone or other sound input was
    // found"); empty when it did not fail or gave no reason.
    virtual std::string failureReason() const { return {}; }
    // Stops; once it returns nothing more is delivered. Harmless when not started.
    virtual void stop() = 0;
};

}  // namespace pelmora
