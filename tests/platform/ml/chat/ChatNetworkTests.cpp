// The decoder on checkpoints written here, in each stored float type: the weights must stay
// readable after the network closes its file.

#include "platform/ml/chat/ChatNetwork.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "platform/ScratchFolder.h"
#include "platform/ml/ModelError.h"

namespace pelmora::ml {
namespace {

using pelmora::testing::ScratchFolder;

// Rows of 40 and 48: whole vectors and a tail at every vector width; 18 tokens: row blocks
// and a remainder.
constexpr int kWidth = 40, kHeads = 2, kKeyValueHeads = 1, kFeed = 48, kVocabulary = 18;
constexpr int kHeadWidth = kWidth / kHeads;

struct Stored {
    std::string name;
    std::vector<std::int64_t> shape;
};

std::vector<Stored> checkpointTensors() {
    std::vector<Stored> list = {{"model.embed_tokens.weight", {kVocabulary, kWidth}},
                                {"model.norm.weight", {kWidth}}};
    const std::string p = "model.layers.0.";
    list.push_back({p + "input_layernorm.weight", {kWidth}});
    list.push_back({p + "self_attn.q_proj.weight", {kHeads * kHeadWidth, kWidth}});
    list.push_back({p + "self_attn.k_proj.weight", {kKeyValueHeads * kHeadWidth, kWidth}});
    list.push_back({p + "self_attn.v_proj.weight", {kKeyValueHeads * kHeadWidth, kWidth}});
    list.push_back({p + "self_attn.o_proj.weight", {kWidth, kHeads * kHeadWidth}});
    list.push_back({p + "post_attention_layernorm.weight", {kWidth}});
    list.push_back({p + "mlp.gate_proj.weight", {kFeed, kWidth}});
    list.push_back({p + "mlp.up_proj.weight", {kFeed, kWidth}});
    list.push_back({p + "mlp.down_proj.weight", {kWidth, kFeed}});
    return list;
}

// Values exact in every stored type: small multiples of 1/8.
float valueAt(std::size_t i) { return float(int((i * 7) % 17) - 8) / 8.0f; }

// A one-layer checkpoint whose tensors are all stored as `dtype` ("F32", "F16" or "BF16"),
// the data aligned as writers align it; its config may claim another feed-forward width.
void writeCheckpoint(const ScratchFolder& folder, const std::string& dtype,
                     int configuredFeed = kFeed) {
    nlohmann::json header = nlohmann::json::object();
    std::string data;
    std::size_t index = 0;
    for (const Stored& t : checkpointTensors()) {
        std::int64_t count = 1;
        for (const std::int64_t side : t.shape) count *= side;
        const std::size_t begin = data.size();
        for (std::int64_t k = 0; k < count; ++k) {
            const float v = valueAt(index++);
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            if (dtype == "F32") {
                data.append(reinterpret_cast<const char*>(&v), 4);
            } else {
                // Both halves are exact for these values: bf16 keeps the upper 16 bits; f16
                // rebuilds sign, exponent and the top mantissa bits.
                std::uint16_t half = 0;
                if (dtype == "BF16") {
                    half = std::uint16_t(bits >> 16);
                } else if (v != 0) {
                    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
                    half = std::uint16_t(((bits >> 16) & 0x8000) | (exponent << 10) |
                                         ((bits >> 13) & 0x3ff));
                }
                data.append(reinterpret_cast<const char*>(&half), 2);
            }
        }
        header[t.name] = {{"dtype", dtype}, {"shape", t.shape}, {"data_offsets", {begin, data.size()}}};
    }
    std::string text = header.dump();
    text.append((8 - text.size() % 8) % 8, ' ');
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = char((text.size() >> (8 * i)) & 0xff);
    folder.write("model.safetensors", bytes + text + data);
    const nlohmann::json config = {{"model_type", "llama"},
                                   {"hidden_size", kWidth},
                                   {"num_hidden_layers", 1},
                                   {"num_attention_heads", kHeads},
                                   {"num_key_value_heads", kKeyValueHeads},
                                   {"intermediate_size", configuredFeed},
                                   {"vocab_size", kVocabulary},
                                   {"max_position_embeddings", 32},
                                   {"tie_word_embeddings", true}};
    folder.write("config.json", config.dump());
}

// Fed at once (matrix products) and a token at a time (one row each), every stored type gives
// the same logits; bfloat16 matrices stay at half the bytes.
TEST(ChatNetwork, EveryStoredFloatTypeLoadsAndAnswersTheSame) {
    const std::int64_t matrices = kVocabulary * kWidth + 2 * kHeads * kHeadWidth * kWidth +
                                  2 * kKeyValueHeads * kHeadWidth * kWidth + 3 * kFeed * kWidth;
    const std::int64_t norms = 3 * kWidth;
    std::vector<std::vector<float>> answers;
    for (const char* dtype : {"F32", "F16", "BF16"}) {
        ScratchFolder folder;
        writeCheckpoint(folder, dtype);
        std::vector<float> whole, stepped;
        {
            const ChatNetwork network(folder.path());
            const std::int64_t matrixBytes = std::string(dtype) == "BF16" ? 2 : 4;
            EXPECT_EQ(network.weightBytes(), matrixBytes * matrices + 4 * norms) << dtype;
            const std::vector<int> tokens = {3, 1, 17};
            whole = network.session(8)->feed(tokens);
            const auto session = network.session(8);
            for (const int token : tokens) stepped = session->feed(std::vector<int>{token});
        }
        ASSERT_EQ(whole.size(), std::size_t(kVocabulary)) << dtype;
        ASSERT_EQ(stepped.size(), std::size_t(kVocabulary)) << dtype;
        for (int i = 0; i < kVocabulary; ++i) {
            ASSERT_TRUE(std::isfinite(whole[std::size_t(i)])) << dtype;
            EXPECT_NEAR(stepped[std::size_t(i)], whole[std::size_t(i)],
                        1e-4 * (1 + std::abs(whole[std::size_t(i)])))
                << dtype << " " << i;
        }
        answers.push_back(whole);
    }
    // The same weights give the same logits whatever their stored type.
    for (std::size_t k = 1; k < answers.size(); ++k)
        for (int i = 0; i < kVocabulary; ++i)
            EXPECT_NEAR(answers[k][std::size_t(i)], answers[0][std::size_t(i)],
                        1e-4 * (1 + std::abs(answers[0][std::size_t(i)])))
                << k << " " << i;
}

TEST(ChatNetwork, AWeightOfTheWrongShapeIsRefusedByName) {
    ScratchFolder folder;
    writeCheckpoint(folder, "F32", kFeed + 1);
    try {
        ChatNetwork network(folder.path());
        FAIL() << "loaded a checkpoint that doesn't match its config";
    } catch (const ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("mlp.gate_proj.weight"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pelmora::ml
