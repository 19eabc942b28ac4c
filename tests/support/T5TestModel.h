#pragma once
// The smallest T5 checkpoint, fetched once per machine into the model hub's cache (the test
// fixture hub_test_models), for the translation tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ml/hub/ModelHub.h"
#include "platform/ml/t5/T5Translator.h"

namespace pelmora::testing {

inline constexpr const char* kSmallestTranslationModel = "google-t5/t5-small";

inline std::filesystem::path t5SmallFolder() {
    const std::optional<std::filesystem::path> folder =
        ml::localModelFiles(kSmallestTranslationModel, ml::t5CheckpointFiles());
    if (!folder) {
        ADD_FAILURE() << kSmallestTranslationModel
                      << " is not in the model cache: run the test hub_test_models "
                         "(ctest -R hub_test_models) while online";
        return {};
    }
    return *folder;
}

}  // namespace pelmora::testing
