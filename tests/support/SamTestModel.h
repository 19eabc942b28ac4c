#pragma once
// The SAM segmentation checkpoint, fetched once per machine into the model hub's cache (the test
// fixture hub_test_models), for the tests of the subject finder and of the segmenter itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ml/sam/SamNetwork.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora::testing {

inline std::filesystem::path samFolder() {
    const std::optional<std::filesystem::path> folder =
        ml::localModelFiles("facebook/sam-vit-base", ml::samCheckpointFiles());
    if (!folder) {
        ADD_FAILURE() << "facebook/sam-vit-base is not in the model cache: run the test "
                         "hub_test_models (ctest -R hub_test_models) while online";
        return {};
    }
    return *folder;
}

}  // namespace pelmora::testing
