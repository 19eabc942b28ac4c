#include "platform/ml/whisper/WhisperFeatures.h"

#include <gtest/gtest.h>

#include "platform/ml/ModelConfig.h"
#include "support/WhisperTestModel.h"

namespace pelmora::ml {
namespace {

// The mel filters match those the checkpoint's own feature extractor stored beside it.
TEST(WhisperFeatures, MelFiltersMatchTheCheckpoints) {
    const ModelConfig config =
        ModelConfig::load(testing::whisperTinyFolder() / "preprocessor_config.json");
    const nlohmann::json& stored = config.root().at("mel_filters");  // mels × bins
    const std::vector<float> filters = slaneyMelFilters(80);
    ASSERT_EQ(stored.size(), 80u);
    for (std::size_t mel = 0; mel < 80; ++mel) {
        ASSERT_EQ(stored[mel].size(), 201u);
        for (std::size_t bin = 0; bin < 201; ++bin) {
            ASSERT_NEAR(filters[mel * 201 + bin], stored[mel][bin].get<double>(), 1e-6)
                << "bin " << bin << " mel " << mel;
        }
    }
}

}  // namespace
}  // namespace pelmora::ml
