#pragma once
// The default audio input of the desktop's sound server, through Qt Multimedia, as 48 kHz mono
// float: asked for in that form, or converted from the form the device offers. The device is
// driven from a thread of its own, which also delivers the samples.
//
// There is no permission to ask for here: a missing input device, an unreachable sound server
// or a device that refuses to open is simply a start that fails.

#include <memory>
#include <string>
#include <string_view>

#include "platform/audio_io/SoundInput.h"

namespace pelmora {

class MicrophoneInput final : public SoundInput {
public:
    MicrophoneInput();
    ~MicrophoneInput() override;

    static constexpr std::string_view noInputReason =
        "no microphone or other sound input was found on this computer";
    static constexpr std::string_view noFormatReason =
        "the sound input offers no sound format that can be recorded";
    static constexpr std::string_view refusedReason =
        "the sound input refused to open: another program may be using it, or the sound "
        "server may not allow this program to record";

    bool start(Receiver receiver) override;
    std::string failureReason() const override;
    void stop() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
