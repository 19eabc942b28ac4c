#include "platform/ml/whisper/WhisperNetwork.h"

#include <ATen/ATen.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/TensorRuntime.h"
#include "platform/ml/whisper/WhisperFeatures.h"

namespace pelmora::ml {

namespace {

struct Linear {
    at::Tensor weight;
    at::Tensor bias;  // undefined when the layer has none

    at::Tensor operator()(const at::Tensor& x) const {
        return bias.defined() ? at::linear(x, weight, bias) : at::linear(x, weight);
    }
};

struct Norm {
    at::Tensor weight;
    at::Tensor bias;

    at::Tensor operator()(const at::Tensor& x) const {
        return at::layer_norm(x, {weight.size(0)}, weight, bias, 1e-5);
    }
};

struct Attention {
    Linear query, key, value, out;
};

struct EncoderLayer {
    Norm attentionNorm;
    Attention attention;
    Norm feedNorm;
    Linear up, down;
};

struct DecoderLayer {
    Norm selfNorm;
    Attention self;
    Norm crossNorm;
    Attention cross;
    Norm feedNorm;
    Linear up, down;
};

// [positions, width] → [heads, positions, width / heads]
at::Tensor splitHeads(const at::Tensor& x, int heads) {
    return x.view({x.size(0), heads, x.size(1) / heads}).transpose(0, 1);
}

at::Tensor joinHeads(const at::Tensor& x) {
    return x.transpose(0, 1).reshape({x.size(1), x.size(0) * x.size(2)});
}

}  // namespace

struct WhisperNetwork::Weights {
    std::shared_ptr<SafeTensorsFile> file;
    WhisperDimensions dims;
    at::Tensor melFilters;  // [mels, bins]
    at::Tensor window;      // Hann, periodic
    at::Tensor conv1Weight, conv1Bias, conv2Weight, conv2Bias;
    at::Tensor encoderPositions;
    std::vector<EncoderLayer> encoder;
    Norm encoderNorm;
    at::Tensor tokenEmbedding;  // [vocabulary, width], also the output projection
    at::Tensor decoderPositions;
    std::vector<DecoderLayer> decoder;
    Norm decoderNorm;

    at::Tensor tensor(const std::string& name, std::vector<std::int64_t> shape) const {
        const TensorView& view = file->tensor(name);
        if (view.shape != shape) {
            throw ModelError("The model file model.safetensors holds " + name +
                             " in a shape that doesn't match config.json");
        }
        if (view.type == TensorType::f32) {
            // The mapping is read-only; nothing writes into weights.
            return at::from_blob(const_cast<std::byte*>(view.bytes.data()), shape,
                                 at::TensorOptions().dtype(at::kFloat));
        }
        const std::vector<float> floats = SafeTensorsFile::toFloats(view);
        return at::tensor(floats).view(shape);
    }
    std::optional<at::Tensor> optionalTensor(const std::string& name,
                                             std::vector<std::int64_t> shape) const {
        if (!file->contains(name)) return std::nullopt;
        return tensor(name, std::move(shape));
    }
    Linear linear(const std::string& name, std::int64_t out, std::int64_t in, bool bias) const {
        Linear layer;
        layer.weight = tensor(name + ".weight", {out, in});
        if (bias) layer.bias = tensor(name + ".bias", {out});
        return layer;
    }
    Norm norm(const std::string& name) const {
        return {tensor(name + ".weight", {dims.width}), tensor(name + ".bias", {dims.width})};
    }
    Attention attention(const std::string& name) const {
        const std::int64_t w = dims.width;
        return {linear(name + ".q_proj", w, w, true), linear(name + ".k_proj", w, w, false),
                linear(name + ".v_proj", w, w, true), linear(name + ".out_proj", w, w, true)};
    }
};

struct WhisperSession::State {
    std::shared_ptr<const WhisperNetwork::Weights> weights;
    std::vector<at::Tensor> crossKeys, crossValues;  // per layer [heads, 1500, head width]
    std::vector<at::Tensor> selfKeys, selfValues;    // per layer [heads, fed, head width]
    int fed = 0;

    // The decoder over `tokens` at positions fed.. with the cache (when `cache`), returning
    // the final hidden states; `scores` collects raw cross-attention per layer.
    at::Tensor run(std::span<const int> tokens, bool cache,
                   std::vector<at::Tensor>* scores) {
        const WhisperNetwork::Weights& w = *weights;
        const int heads = w.dims.decoderHeads;
        const auto count = static_cast<std::int64_t>(tokens.size());
        const int start = cache ? fed : 0;
        if (start + count > w.dims.textPositions) {
            throw ModelError("The speech model's text window is full");
        }
        std::vector<std::int64_t> ids(tokens.begin(), tokens.end());
        for (const std::int64_t id : ids) {
            if (id < 0 || id >= w.dims.vocabulary) throw ModelError("A token outside the model");
        }
        const at::Tensor index = at::tensor(ids, at::kLong);
        at::Tensor x = w.tokenEmbedding.index_select(0, index) +
                       w.decoderPositions.narrow(0, start, count);
        const double scale = 1.0 / std::sqrt(double(w.dims.width / heads));
        at::Tensor mask;
        if (count > 1) {
            mask = at::full({count, start + count}, -INFINITY, at::kFloat).triu(start + 1);
        }
        for (std::size_t l = 0; l < w.decoder.size(); ++l) {
            const DecoderLayer& layer = w.decoder[l];
            at::Tensor h = layer.selfNorm(x);
            at::Tensor q = splitHeads(layer.self.query(h) * scale, heads);
            at::Tensor k = splitHeads(layer.self.key(h), heads);
            at::Tensor v = splitHeads(layer.self.value(h), heads);
            if (cache && start > 0) {
                k = at::cat({selfKeys[l], k}, 1);
                v = at::cat({selfValues[l], v}, 1);
            }
            if (cache) {
                selfKeys[l] = k;
                selfValues[l] = v;
            }
            at::Tensor s = at::matmul(q, k.transpose(1, 2));
            if (mask.defined()) s = s + mask;
            x = x + layer.self.out(joinHeads(at::matmul(at::softmax(s, -1), v)));

            h = layer.crossNorm(x);
            q = splitHeads(layer.cross.query(h) * scale, heads);
            s = at::matmul(q, crossKeys[l].transpose(1, 2));
            if (scores) scores->push_back(s);
            x = x + layer.cross.out(joinHeads(at::matmul(at::softmax(s, -1), crossValues[l])));

            h = layer.feedNorm(x);
            x = x + layer.down(at::gelu(layer.up(h)));
        }
        if (cache) fed = start + static_cast<int>(count);
        return w.decoderNorm(x);
    }
};

WhisperSession::WhisperSession(std::unique_ptr<State> state) : state_(std::move(state)) {}
WhisperSession::~WhisperSession() = default;

std::vector<float> WhisperSession::feed(std::span<const int> tokens) {
    prepareTensorThreads();
    at::NoGradGuard noGrad;
    if (tokens.empty()) return {};
    const at::Tensor hidden = state_->run(tokens, true, nullptr);
    const at::Tensor logits = at::matmul(hidden, state_->weights->tokenEmbedding.t()).contiguous();
    const float* data = logits.data_ptr<float>();
    return std::vector<float>(data, data + logits.numel());
}

void WhisperSession::restart() {
    state_->fed = 0;
    for (auto& k : state_->selfKeys) k = at::Tensor();
    for (auto& v : state_->selfValues) v = at::Tensor();
}

int WhisperSession::fedCount() const { return state_->fed; }

std::vector<float> WhisperSession::crossAttention(
    std::span<const int> tokens, const std::vector<std::pair<int, int>>& heads) const {
    prepareTensorThreads();
    at::NoGradGuard noGrad;
    if (tokens.empty() || heads.empty()) return {};
    std::vector<at::Tensor> scores;
    state_->run(tokens, false, &scores);
    std::vector<at::Tensor> chosen;
    for (const auto& [layer, head] : heads) {
        if (layer < 0 || static_cast<std::size_t>(layer) >= scores.size() || head < 0 ||
            head >= scores[static_cast<std::size_t>(layer)].size(0)) {
            throw ModelError("The model file generation_config.json names an alignment head "
                             "the model doesn't have");
        }
        chosen.push_back(scores[static_cast<std::size_t>(layer)][head]);
    }
    const at::Tensor stacked = at::stack(chosen).contiguous();
    const float* data = stacked.data_ptr<float>();
    return std::vector<float>(data, data + stacked.numel());
}

WhisperNetwork::WhisperNetwork(const std::filesystem::path& folder) {
    auto weights = std::make_shared<Weights>();
    const ModelConfig config = ModelConfig::load(folder / "config.json");
    WhisperDimensions& d = weights->dims;
    d.mels = static_cast<int>(config.integer("num_mel_bins", 80));
    d.audioPositions = static_cast<int>(config.integer("max_source_positions", 1500));
    d.textPositions = static_cast<int>(config.integer("max_target_positions", 448));
    d.width = static_cast<int>(config.integer("d_model"));
    d.encoderHeads = static_cast<int>(config.integer("encoder_attention_heads"));
    d.decoderHeads = static_cast<int>(config.integer("decoder_attention_heads"));
    d.encoderLayers = static_cast<int>(config.integer("encoder_layers"));
    d.decoderLayers = static_cast<int>(config.integer("decoder_layers"));
    d.vocabulary = static_cast<int>(config.integer("vocab_size"));
    if (d.width <= 0 || d.encoderHeads <= 0 || d.decoderHeads <= 0 ||
        d.width % d.encoderHeads != 0 || d.width % d.decoderHeads != 0 || d.mels <= 0 ||
        d.encoderLayers <= 0 || d.decoderLayers <= 0 || d.vocabulary <= 0 ||
        d.audioPositions * 2 != kWhisperWindowFrames || d.textPositions <= 0 ||
        d.width > 8192 || d.encoderLayers > 128 || d.decoderLayers > 128) {
        throw ModelError("The model file config.json describes a model this recogniser can't run");
    }
    weights->file = std::make_shared<SafeTensorsFile>(folder / "model.safetensors");
    const Weights& w = *weights;
    const std::int64_t width = d.width;
    weights->conv1Weight = w.tensor("model.encoder.conv1.weight", {width, d.mels, 3});
    weights->conv1Bias = w.tensor("model.encoder.conv1.bias", {width});
    weights->conv2Weight = w.tensor("model.encoder.conv2.weight", {width, width, 3});
    weights->conv2Bias = w.tensor("model.encoder.conv2.bias", {width});
    weights->encoderPositions =
        w.tensor("model.encoder.embed_positions.weight", {d.audioPositions, width});
    for (int l = 0; l < d.encoderLayers; ++l) {
        const std::string p = "model.encoder.layers." + std::to_string(l) + ".";
        const std::int64_t ffn = w.file->tensor(p + "fc1.weight").shape.at(0);
        weights->encoder.push_back({w.norm(p + "self_attn_layer_norm"), w.attention(p + "self_attn"),
                                    w.norm(p + "final_layer_norm"),
                                    w.linear(p + "fc1", ffn, width, true),
                                    w.linear(p + "fc2", width, ffn, true)});
    }
    weights->encoderNorm = w.norm("model.encoder.layer_norm");
    weights->tokenEmbedding = w.tensor("model.decoder.embed_tokens.weight", {d.vocabulary, width});
    weights->decoderPositions =
        w.tensor("model.decoder.embed_positions.weight", {d.textPositions, width});
    for (int l = 0; l < d.decoderLayers; ++l) {
        const std::string p = "model.decoder.layers." + std::to_string(l) + ".";
        const std::int64_t ffn = w.file->tensor(p + "fc1.weight").shape.at(0);
        weights->decoder.push_back(
            {w.norm(p + "self_attn_layer_norm"), w.attention(p + "self_attn"),
             w.norm(p + "encoder_attn_layer_norm"), w.attention(p + "encoder_attn"),
             w.norm(p + "final_layer_norm"), w.linear(p + "fc1", ffn, width, true),
             w.linear(p + "fc2", width, ffn, true)});
    }
    weights->decoderNorm = w.norm("model.decoder.layer_norm");
    const std::vector<float> filters = slaneyMelFilters(d.mels);
    weights->melFilters = at::tensor(filters).view({d.mels, kWhisperFft / 2 + 1});
    weights->window = at::hann_window(kWhisperFft, true, at::kFloat);
    weights_ = std::move(weights);
}

WhisperNetwork::~WhisperNetwork() = default;

const WhisperDimensions& WhisperNetwork::dimensions() const { return weights_->dims; }

std::vector<float> WhisperNetwork::logMel(std::span<const float> samples) const {
    prepareTensorThreads();
    at::NoGradGuard noGrad;
    const std::size_t count = std::min<std::size_t>(samples.size(), kWhisperWindowSamples);
    at::Tensor audio = at::zeros({kWhisperWindowSamples}, at::kFloat);
    if (count > 0) {
        audio.narrow(0, 0, static_cast<std::int64_t>(count))
            .copy_(at::from_blob(const_cast<float*>(samples.data()),
                                 {static_cast<std::int64_t>(count)}, at::kFloat));
    }
    const at::Tensor spectrum = at::stft(audio, kWhisperFft, kWhisperHop, kWhisperFft,
                                         weights_->window, true, "reflect", false, true, true);
    // The last frame (centred past the end) is dropped, as the checkpoints were trained.
    const at::Tensor power = spectrum.narrow(1, 0, kWhisperWindowFrames).abs().pow(2);
    at::Tensor mel = at::matmul(weights_->melFilters, power).clamp_min(1e-10).log10();
    mel = at::maximum(mel, mel.max() - 8.0);
    mel = ((mel + 4.0) / 4.0).contiguous();
    const float* data = mel.data_ptr<float>();
    return std::vector<float>(data, data + mel.numel());
}

std::unique_ptr<WhisperSession> WhisperNetwork::encode(const std::vector<float>& features) const {
    prepareTensorThreads();
    at::NoGradGuard noGrad;
    const Weights& w = *weights_;
    const WhisperDimensions& d = w.dims;
    if (features.size() != static_cast<std::size_t>(d.mels) * kWhisperWindowFrames) {
        throw ModelError("The speech model was given features of the wrong size");
    }
    const at::Tensor mel =
        at::from_blob(const_cast<float*>(features.data()), {1, d.mels, kWhisperWindowFrames},
                      at::kFloat);
    at::Tensor x = at::gelu(at::conv1d(mel, w.conv1Weight, w.conv1Bias, 1, 1));
    x = at::gelu(at::conv1d(x, w.conv2Weight, w.conv2Bias, 2, 1));
    x = x[0].t() + w.encoderPositions;  // [1500, width]
    const int heads = d.encoderHeads;
    const double scale = 1.0 / std::sqrt(double(d.width / heads));
    for (const EncoderLayer& layer : w.encoder) {
        at::Tensor h = layer.attentionNorm(x);
        const at::Tensor q = splitHeads(layer.attention.query(h) * scale, heads);
        const at::Tensor k = splitHeads(layer.attention.key(h), heads);
        const at::Tensor v = splitHeads(layer.attention.value(h), heads);
        const at::Tensor attended =
            at::matmul(at::softmax(at::matmul(q, k.transpose(1, 2)), -1), v);
        x = x + layer.attention.out(joinHeads(attended));
        h = layer.feedNorm(x);
        x = x + layer.down(at::gelu(layer.up(h)));
    }
    x = w.encoderNorm(x);

    auto state = std::make_unique<WhisperSession::State>();
    state->weights = weights_;
    for (const DecoderLayer& layer : w.decoder) {
        state->crossKeys.push_back(splitHeads(layer.cross.key(x), d.decoderHeads).contiguous());
        state->crossValues.push_back(splitHeads(layer.cross.value(x), d.decoderHeads).contiguous());
    }
    state->selfKeys.resize(w.decoder.size());
    state->selfValues.resize(w.decoder.size());
    return std::unique_ptr<WhisperSession>(new WhisperSession(std::move(state)));
}

}  // namespace pelmora::ml
