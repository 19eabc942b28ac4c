/*
 * Offers a fixed table of three Whisper checkpoints and pushes the settings' model and folder into
 * the recogniser and the hub client. One lambda serves the first call and both change signals, so
 * a change of either setting sends both values again.
 */
#include "appmodel/SpeechModelChoice.h"

#include <QObject>

#include "platform/ml/hub/ModelHub.h"
#include "platform/speech/WhisperRecognizer.h"
#include "state/AppSettings.h"

namespace pelmora {

const std::array<SpeechModelOption, 3>& speechModelOptions() {
    // Sizes of the checkpoints' files as the hub serves them.
    static const std::array<SpeechModelOption, 3> options = {{
        {"Fast", "openai/whisper-tiny", 155'000'000},
        {"Balanced", "openai/whisper-base", 295'000'000},
        {"Best", "openai/whisper-small", 971'000'000},
    }};
    return options;
}

std::vector<std::string> speechModelFiles() {
    return whisperCheckpointFiles();
}

void followSpeechModelChoice(AppSettings& settings, QObject* context) {
    const auto apply = [&settings] {
        setSpeechModelRepo(settings.speechModel());
        ml::setUserModelFolder(settings.speechModelFolder());
    };
    // Run directly first, because the signals report only later changes.
    apply();
    QObject::connect(&settings, &AppSettings::speechModelChanged, context, apply);
    QObject::connect(&settings, &AppSettings::speechModelFolderChanged, context, apply);
}

}  // namespace pelmora
