#pragma once
// The default audio input of the desktop's sound server, through Qt Multimedia, as 48 kHz mono
// float: asked for in that form, or converted from the form the device offers. The device is
// driven from a thread of its own, which also delivers the samples.
//
// There is no permission to ask for here: a missing input device, an unreachable sound server
// or a device that refuses to open is simply a start that fails.

#include <memory>

#include "platform/audio_io/SoundInput.h"

namespace pelmora {

class MicrophoneInput final : public SoundInput {
public:
    MicrophoneInput();
    ~MicrophoneInput() override;

    bool start(Receiver receiver) override;
    void stop() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
