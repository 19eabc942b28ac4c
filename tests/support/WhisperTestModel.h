#pragma once
// The smallest Whisper checkpoint, fetched once per machine into the model hub's cache (the
// test fixture hub_test_models), for the speech tests. A test program that includes this
// header hears through it: the system recogniser uses it in place of the default model.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <optional>

#include "platform/ml/hub/ModelHub.h"
#include "platform/speech/WhisperRecognizer.h"

namespace pelmora::testing {

inline std::filesystem::path whisperTinyFolder() {
    const std::optional<std::filesystem::path> folder =
        ml::localModelFiles("openai/whisper-tiny", whisperCheckpointFiles());
    if (!folder) {
        ADD_FAILURE() << "openai/whisper-tiny is not in the model cache: run the test "
                         "hub_test_models (ctest -R hub_test_models) while online";
        return {};
    }
    return *folder;
}

// The model hub's cache of this user, for child processes that run with a home of their own:
// they find the test models where the fixture left them.
inline std::string speechModelCache() {
    if (const char* v = std::getenv("HF_HUB_CACHE"); v && *v) return v;
    if (const char* v = std::getenv("HF_HOME"); v && *v) return std::string(v) + "/hub";
    if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v) return std::string(v) + "/huggingface/hub";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/") + "/.cache/huggingface/hub";
}

struct SmallestSpeechModel {
    SmallestSpeechModel() { setSpeechModelRepo("openai/whisper-tiny"); }
};
inline const SmallestSpeechModel smallestSpeechModel;

}  // namespace pelmora::testing
