#pragma once
// The on-device writing model: a chat checkpoint from the model hub (the one chosen in
// Settings, WritingModelChoice.h) run on this computer by the model layer, its answers guided
// token by token by the request's schema. The first use fetches the checkpoint into the hub's
// cache; while it comes the model is "not ready", and a computer with too little memory for it
// is "not eligible". The weights are loaded once and kept for later conversations.

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/OnDeviceModel.h"

namespace pelmora {

struct OnDeviceChatSettings {
    std::string repo;      // empty: writingModelRepo() at each use
    int contextLimit = 0;  // 0: the checkpoint's own context length
    bool fetch = true;     // fetch a missing checkpoint when asked for the availability
};

std::shared_ptr<OnDeviceLanguageModel> makeOnDeviceChatModel(OnDeviceChatSettings settings = {});

// The schema with a length cap on every string that has none (a small model may run on).
nlohmann::json withLengthCaps(nlohmann::json schema);
// The request as the model reads it when the schema is included in the prompt.
std::string requestWithSchema(const std::string& request, const nlohmann::json& schema);

// Physical memory of this computer, in bytes.
std::int64_t physicalMemoryBytes();

}  // namespace pelmora
