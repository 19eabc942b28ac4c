#pragma once
// A job of one result file saved as one asset, through the job frame: what the generation
// families hand to GenerationCenter::runSingleResult.

#include <string>
#include <string_view>
#include <vector>

#include "cloud/GenerationCenter.h"
#include "model/Asset.h"
#include "model/Json.h"

namespace pelmora {

struct GenerationCenter::SingleResultJob {
    AssetKind kind = AssetKind::image;
    std::string cardPrompt, cardModel;
    std::string endpoint;
    Json input;
    double usd = 0;
    std::string_view noResultMessage;
    std::string name;
    // The extension, or the music rule applied to the result's address when empty.
    std::string extension;
    AssetOrigin origin;
    std::vector<std::string> tags;
};

}  // namespace pelmora
