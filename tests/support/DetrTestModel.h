#pragma once
// The DETR detection checkpoint, fetched once per machine into the model hub's cache (the test
// fixture hub_test_models), for the tests of the subject finder and of the detector itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ml/detr/DetrNetwork.h"
#include "platform/ml/hub/ModelHub.h"

namespace pelmora::testing {

inline std::filesystem::path detrFolder() {
    const std::optional<std::filesystem::path> folder =
        ml::localModelFiles("facebook/detr-resnet-50", ml::detrCheckpointFiles());
    if (!folder) {
        ADD_FAILURE() << "facebook/detr-resnet-50 is not in the model cache: run the test "
                         "hub_test_models (ctest -R hub_test_models) while online";
        return {};
    }
    return *folder;
}

}  // namespace pelmora::testing
