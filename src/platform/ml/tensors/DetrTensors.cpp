/*
 * Finds objects in an RGB picture with a DETR network on a ResNet-50 backbone. The constructor
 * reads both configuration files, copies the weights, folding each batch norm into its
 * convolution, and then lets the weight file go. detect resizes and normalises the picture, turns
 * it into a grid of features, lets the encoder relate the grid's places to each other and the
 * decoder draw a fixed number of queries from them. Each query yields class probabilities and one
 * box, and those scoring high enough are returned. detect changes no member; inputSize tells the
 * size it will work at.
 */
#include "platform/ml/tensors/TensorFamilies.h"

#include <ATen/TensorOperators.h>
#include <ATen/core/Tensor.h>
#include <ATen/ops/_upsample_bilinear2d_aa.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/bmm.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/conv2d.h>
#include <ATen/ops/floor_divide.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/layer_norm.h>
#include <ATen/ops/linear.h>
#include <ATen/ops/max.h>
#include <ATen/ops/max_pool2d.h>
#include <ATen/ops/pow.h>
#include <ATen/ops/relu.h>
#include <ATen/ops/rsqrt.h>
#include <ATen/ops/sigmoid.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>
#include <c10/core/InferenceMode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/detr/DetrBackend.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/tensors/WeightTensor.h"

namespace pelmora::ml {

namespace {

constexpr const char* kBackbone = "model.backbone.conv_encoder.model.";
// The blocks of ResNet-50's four stages.
constexpr std::array<int, 4> kStageBlocks = {3, 4, 6, 3};
// Frozen batch norm's epsilon.
constexpr double kNormEpsilon = 1e-5;

struct DetrLinear {
    at::Tensor weight, bias;
    at::Tensor operator()(const at::Tensor& x) const { return at::linear(x, weight, bias); }
};

// Normalises over the last dimension, so each place or query is treated on its own.
struct DetrNorm {
    at::Tensor weight, bias;
    at::Tensor operator()(const at::Tensor& x) const {
        return at::layer_norm(x, {weight.size(0)}, weight, bias, 1e-5);
    }
};

// A convolution with its batch norm folded in (the norm is frozen: a scale and a shift).
struct FoldedConv {
    at::Tensor weight, bias;
    int stride = 1, padding = 0;
    at::Tensor operator()(const at::Tensor& x) const {
        return at::conv2d(x, weight, bias, {stride, stride}, {padding, padding});
    }
};

// reduce and expand are 1 × 1 convolutions around the 3 × 3 `spatial` one. `shortcut` is loaded
// only when hasShortcut is set; otherwise the input itself is added back.
struct Bottleneck {
    FoldedConv reduce, spatial, expand;
    bool hasShortcut = false;
    FoldedConv shortcut;
};

struct DetrAttention {
    DetrLinear query, key, value, out;
};

// `up` widens each place to the feed-forward size and `down` brings it back. Both norms are
// applied after the sum with the input, not before the attention.
struct DetrEncoderLayer {
    DetrAttention self;
    DetrNorm selfNorm;
    DetrLinear up, down;
    DetrNorm feedNorm;
};

// Like the encoder's layer, with a second attention between the other two steps, in which the
// queries read the encoder's output.
struct DetrDecoderLayer {
    DetrAttention self;
    DetrNorm selfNorm;
    DetrAttention cross;
    DetrNorm crossNorm;
    DetrLinear up, down;
    DetrNorm feedNorm;
};

// Multi-head attention as the checkpoint has it: positions join the queries and keys, not the
// values. query [n, width], keys [m, width] → [n, width].
at::Tensor attend(const DetrAttention& a, const at::Tensor& query, const at::Tensor& keys,
                  const at::Tensor& values, int heads) {
    // The constructor has checked that the width divides by the heads: 256 with 8 heads gives 32
    // for each, and queries scaled by about 0.177.
    const std::int64_t n = query.size(0), m = keys.size(0), width = query.size(1);
    const std::int64_t headWidth = width / heads;
    const at::Tensor q =
        (a.query(query) * (1.0 / std::sqrt(double(headWidth)))).view({n, heads, headWidth}).transpose(0, 1);
    const at::Tensor k = a.key(keys).view({m, heads, headWidth}).transpose(0, 1);
    const at::Tensor v = a.value(values).view({m, heads, headWidth}).transpose(0, 1);
    // Each query's weights over the m keys sum to 1, for every head separately.
    const at::Tensor weights = at::softmax(at::bmm(q, k.transpose(1, 2)), -1);
    // The transpose puts a query's heads next to each other before they are joined into one row of
    // `width`.
    return a.out(at::bmm(weights, v).transpose(0, 1).reshape({n, width}));
}

struct DetrWeights {
    std::shared_ptr<SafeTensorsFile> file;
    int width = 256, heads = 8, queries = 100;
    std::vector<std::string> labels;  // by class index; the last class is "no object"
    // These stay in use unless the preprocessor's file gives three values for both.
    std::array<float, 3> mean{0.485f, 0.456f, 0.406f}, deviation{0.229f, 0.224f, 0.225f};
    FoldedConv stem;
    std::vector<std::vector<Bottleneck>> stages;
    at::Tensor projectionWeight, projectionBias;
    at::Tensor queryPositions;
    std::vector<DetrEncoderLayer> encoder;
    std::vector<DetrDecoderLayer> decoder;
    DetrNorm decoderNorm;
    DetrLinear classifier;
    std::array<DetrLinear, 3> box;

    // The file is closed once the network is loaded.
    at::Tensor tensor(const std::string& name, const std::vector<std::int64_t>& shape) const {
        return ownedWeightTensor(*file, name, shape);
    }
    FoldedConv conv(const std::string& convName, const std::string& normName, std::int64_t out,
                    std::int64_t in, int side, int stride) const {
        // The norm computes (y - mean) · scale + bias for a convolution's output y, which is y ·
        // scale + (bias - mean · scale). With scale 2, mean 3 and bias 1 that is 2y - 5. So the
        // filters are multiplied by the scale and the rest becomes the bias; the checkpoint's
        // convolution is read without a bias of its own.
        const at::Tensor weight = tensor(convName + ".weight", {out, in, side, side});
        const at::Tensor scale =
            tensor(normName + ".weight", {out}) *
            at::rsqrt(tensor(normName + ".running_var", {out}) + kNormEpsilon);
        FoldedConv folded;
        // The view lines the scale up with the first dimension, one factor for each output
        // channel's filter.
        folded.weight = (weight * scale.view({out, 1, 1, 1})).contiguous();
        folded.bias = tensor(normName + ".bias", {out}) - tensor(normName + ".running_mean", {out}) * scale;
        folded.stride = stride;
        // 3 for a side of 7, 1 for 3 and 0 for 1, so that only the stride shrinks the map.
        folded.padding = side / 2;
        return folded;
    }
    DetrLinear linear(const std::string& name, std::int64_t out, std::int64_t in) const {
        return {tensor(name + ".weight", {out, in}), tensor(name + ".bias", {out})};
    }
    DetrNorm norm(const std::string& name) const {
        return {tensor(name + ".weight", {width}), tensor(name + ".bias", {width})};
    }
    DetrAttention attention(const std::string& name) const {
        return {linear(name + ".q_proj", width, width), linear(name + ".k_proj", width, width),
                linear(name + ".v_proj", width, width), linear(name + ".out_proj", width, width)};
    }

    // The stem, the pooling and the last three stages each halve the map, rounding up: a height of
    // 800 goes 400, 200, 100, 50, 25, and a width of 1066 goes 533, 267, 134, 67, 34.
    at::Tensor backbone(at::Tensor x) const {
        x = at::max_pool2d(at::relu(stem(x)), {3, 3}, {2, 2}, {1, 1});
        for (const std::vector<Bottleneck>& stage : stages) {
            for (const Bottleneck& block : stage) {
                // Taken from the block's input before x is replaced. The last relu comes after the
                // sum, not before it.
                const at::Tensor shortcut = block.hasShortcut ? block.shortcut(x) : x;
                at::Tensor y = at::relu(block.reduce(x));
                y = at::relu(block.spatial(y));
                x = at::relu(block.expand(y) + shortcut);
            }
        }
        return x;
    }

    // The sine position embedding of a rows × columns feature map with nothing padded:
    // [rows × columns, width], rows first.
    at::Tensor positions(std::int64_t rows, std::int64_t columns) const {
        const std::int64_t half = width / 2;
        constexpr double scale = 2 * std::numbers::pi;
        // Places count from 1 and are scaled to a full turn whatever the map's size: 4 rows give
        // about π/2, π, 3π/2 and 2π. The tiny addition follows the divisor, not the places.
        const at::Tensor y = at::arange(1, rows + 1, at::kFloat) / (double(rows) + 1e-6) * scale;
        const at::Tensor x = at::arange(1, columns + 1, at::kFloat) / (double(columns) + 1e-6) * scale;
        // Neighbouring elements share a frequency, as the index runs 0, 0, 1, 1, 2, 2. With a half
        // of 128 the first two divisors are 1 and the next two about 1.155.
        const at::Tensor pairIndex = at::floor_divide(at::arange(half, at::kFloat), 2);
        const at::Tensor frequencies = at::pow(10000.0, 2 * pairIndex / double(half));
        const auto embed = [&](const at::Tensor& along) {
            const at::Tensor p = along.unsqueeze(1) / frequencies;  // [n, half]
            const at::Tensor even = p.slice(1, 0, c10::nullopt, 2).sin();
            const at::Tensor odd = p.slice(1, 1, c10::nullopt, 2).cos();
            // Stacking and flattening interleaves the two: sine, cosine, sine, cosine, not all
            // sines first.
            return at::stack({even, odd}, 2).flatten(1);  // [n, half]
        };
        const at::Tensor py = embed(y).unsqueeze(1).expand({rows, columns, half});
        const at::Tensor px = embed(x).unsqueeze(0).expand({rows, columns, half});
        // The row's half comes before the column's. Place (r, c) lands at r · columns + c, the
        // order in which detect flattens the features; a different order would give places the
        // wrong positions.
        return at::cat({py, px}, 2).reshape({rows * columns, width});
    }
};

class DetrTensors final : public DetrNetworkBackend {
public:
    DetrTensors(const std::filesystem::path& folder, int shortestEdge);
    std::pair<int, int> inputSize(int width, int height) const override;
    std::vector<DetrDetection> detect(const std::uint8_t* rgb, int width, int height, int stride,
                                      float leastScore) const override;

private:
    std::shared_ptr<const DetrWeights> weights_;
    int shortestEdge_ = 800;
    int longestEdge_ = 1333;
};

DetrTensors::DetrTensors(const std::filesystem::path& folder, int shortestEdge) {
    const ModelConfig config = ModelConfig::load(folder / "config.json");
    const ModelConfig preprocessor = ModelConfig::load(folder / "preprocessor_config.json");
    auto w = std::make_shared<DetrWeights>();
    w->file = std::make_shared<SafeTensorsFile>(folder / "model.safetensors");
    w->width = int(config.integer("d_model"));
    w->heads = int(config.integer("encoder_attention_heads"));
    w->queries = int(config.integer("num_queries"));
    // The backbone's layout is fixed in kStageBlocks, and a single head count serves encoder and
    // decoder, so a checkpoint that differs in either is refused.
    if (config.text("backbone", "resnet50") != "resnet50" || w->width <= 0 || w->heads <= 0 ||
        w->width % w->heads != 0 || config.integer("decoder_attention_heads") != w->heads) {
        config.fail("backbone", "describes a DETR this code doesn't know");
    }
    const nlohmann::json& names = config.root().value("id2label", nlohmann::json::object());
    int classes = 0;
    // The count comes from the highest index, not the number of entries: keys "0" and "2" make 3
    // classes, and class 1 keeps an empty name.
    for (auto it = names.begin(); it != names.end(); ++it) classes = std::max(classes, std::stoi(it.key()) + 1);
    if (classes <= 0) config.fail("id2label", "has no classes");
    w->labels.assign(std::size_t(classes), std::string());
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it->is_string()) w->labels[std::size_t(std::stoi(it.key()))] = it->get<std::string>();

    const nlohmann::json& size = preprocessor.root().value("size", nlohmann::json::object());
    shortestEdge_ = size.value("shortest_edge", 800);
    longestEdge_ = size.value("longest_edge", 1333);
    // A requested edge shrinks or grows the limit on the longer side in proportion: 400 in place
    // of 800 turns 1333 into 667. The longer side must be worked out first, as it needs the old
    // shortestEdge_. Zero or less keeps the checkpoint's sizes.
    if (shortestEdge > 0) {
        longestEdge_ = int(std::lround(double(longestEdge_) * shortestEdge / shortestEdge_));
        shortestEdge_ = shortestEdge;
    }
    const nlohmann::json& mean = preprocessor.root().value("image_mean", nlohmann::json::array());
    const nlohmann::json& deviation = preprocessor.root().value("image_std", nlohmann::json::array());
    if (mean.size() == 3 && deviation.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            w->mean[i] = mean[i].get<float>();
            w->deviation[i] = deviation[i].get<float>();
        }
    }

    c10::InferenceMode inference;
    const std::string b = kBackbone;
    w->stem = w->conv(b + "conv1", b + "bn1", 64, 3, 7, 2);
    std::int64_t in = 64;
    for (std::size_t s = 0; s < kStageBlocks.size(); ++s) {
        // The four stages work at 64, 128, 256 and 512 channels and give out four times as many,
        // ending at 2048.
        const std::int64_t inner = 64 << s, out = inner * 4;
        std::vector<Bottleneck> stage;
        for (int i = 0; i < kStageBlocks[s]; ++i) {
            const std::string p = b + "layer" + std::to_string(s + 1) + "." + std::to_string(i) + ".";
            // The first stage keeps its size because the pooling has just halved it; each later
            // one halves the map in its first block.
            const int stride = (i == 0 && s > 0) ? 2 : 1;
            Bottleneck block;
            block.reduce = w->conv(p + "conv1", p + "bn1", inner, in, 1, 1);
            block.spatial = w->conv(p + "conv2", p + "bn2", inner, inner, 3, stride);
            block.expand = w->conv(p + "conv3", p + "bn3", out, inner, 1, 1);
            // The first block changes the channels, in the first stage too (64 to 256), and may
            // change the size, so its input can't be added as it is. The shortcut takes the same
            // stride as `spatial` to make the shapes match.
            if (i == 0) {
                block.hasShortcut = true;
                block.shortcut = w->conv(p + "downsample.0", p + "downsample.1", out, in, 1, stride);
            }
            stage.push_back(std::move(block));
            in = out;
        }
        w->stages.push_back(std::move(stage));
    }
    w->projectionWeight = w->tensor("model.input_projection.weight", {w->width, in, 1, 1});
    w->projectionBias = w->tensor("model.input_projection.bias", {w->width});
    w->queryPositions = w->tensor("model.query_position_embeddings.weight", {w->queries, w->width});
    const std::int64_t encoderFeed = config.integer("encoder_ffn_dim");
    const std::int64_t decoderFeed = config.integer("decoder_ffn_dim");
    for (std::int64_t i = 0; i < config.integer("encoder_layers"); ++i) {
        const std::string p = "model.encoder.layers." + std::to_string(i) + ".";
        // The values follow the order of the struct's members. `up` and `down` have the same type,
        // so exchanging them would still compile.
        w->encoder.push_back({w->attention(p + "self_attn"), w->norm(p + "self_attn_layer_norm"),
                              w->linear(p + "fc1", encoderFeed, w->width),
                              w->linear(p + "fc2", w->width, encoderFeed), w->norm(p + "final_layer_norm")});
    }
    for (std::int64_t i = 0; i < config.integer("decoder_layers"); ++i) {
        const std::string p = "model.decoder.layers." + std::to_string(i) + ".";
        w->decoder.push_back({w->attention(p + "self_attn"), w->norm(p + "self_attn_layer_norm"),
                              w->attention(p + "encoder_attn"), w->norm(p + "encoder_attn_layer_norm"),
                              w->linear(p + "fc1", decoderFeed, w->width),
                              w->linear(p + "fc2", w->width, decoderFeed), w->norm(p + "final_layer_norm")});
    }
    w->decoderNorm = w->norm("model.decoder.layernorm");
    // One output more than there are names, for "no object".
    w->classifier = w->linear("class_labels_classifier", classes + 1, w->width);
    for (int i = 0; i < 3; ++i) {
        const std::string p = "bbox_predictor.layers." + std::to_string(i);
        w->box[std::size_t(i)] = w->linear(p, i == 2 ? 4 : w->width, w->width);
    }
    // Every weight is now a copy of its own: the mapping can go.
    w->file.reset();
    weights_ = std::move(w);
}

std::pair<int, int> DetrTensors::inputSize(int width, int height) const {
    if (width <= 0 || height <= 0) return {0, 0};
    const double shorter = std::min(width, height), longer = std::max(width, height);
    double side = shortestEdge_;
    // 640 × 480 gives 1066 × 800 with the defaults. 3000 × 1000 would need 2400 for its longer
    // side, so the shorter becomes 444 and the longer 1332.
    if (longer / shorter * side > longestEdge_) side = std::round(longestEdge_ * shorter / longer);
    // A very long, thin picture could round down to nothing; each side keeps at least one pixel.
    const int small = std::max(1, int(side));
    const int large = std::max(1, int(side * longer / shorter));
    return width <= height ? std::pair{small, large} : std::pair{large, small};
}

std::vector<DetrDetection> DetrTensors::detect(const std::uint8_t* rgb, int width, int height,
                                               int stride, float leastScore) const {
    // Unusable input gives an empty list, not an exception. `stride` is in bytes and may exceed
    // three per pixel when rows are padded.
    if (!rgb || width <= 0 || height <= 0 || stride < width * 3) return {};
    prepareTensorThreads(false, true);
    c10::InferenceMode inference;
    const DetrWeights& w = *weights_;
    // Borrows the caller's pixels without copying, the row stride stepping over any padding. They
    // are only read: the conversion to float below makes a tensor of its own.
    at::Tensor pixels = at::from_blob(const_cast<std::uint8_t*>(rgb), {height, width, 3},
                                      {stride, 3, 1}, at::TensorOptions().dtype(at::kByte));
    at::Tensor x = pixels.permute({2, 0, 1}).unsqueeze(0).to(at::kFloat).div(255.0).contiguous();
    const auto [inWidth, inHeight] = inputSize(width, height);
    // The tensor's size is height first, while inputSize answers width first. A picture already at
    // the right size skips the resampling.
    if (inWidth != width || inHeight != height)
        x = at::_upsample_bilinear2d_aa(x, at::IntArrayRef({std::int64_t(inHeight), std::int64_t(inWidth)}), false);
    const at::Tensor mean = at::tensor(std::vector<float>(w.mean.begin(), w.mean.end())).view({1, 3, 1, 1});
    const at::Tensor deviation =
        at::tensor(std::vector<float>(w.deviation.begin(), w.deviation.end())).view({1, 3, 1, 1});
    x = (x - mean) / deviation;

    const at::Tensor features = at::conv2d(w.backbone(x), w.projectionWeight, w.projectionBias);
    const std::int64_t rows = features.size(2), columns = features.size(3);
    const at::Tensor position = w.positions(rows, columns);
    // From [1, width, rows, columns] to one row per place, rows of the map first.
    at::Tensor memory = features.flatten(2).squeeze(0).transpose(0, 1).contiguous();  // [hw, width]
    for (const DetrEncoderLayer& layer : w.encoder) {
        // Positions are added anew in each layer, and only for comparing places; the values passed
        // on are the plain memory.
        const at::Tensor placed = memory + position;
        memory = layer.selfNorm(memory + attend(layer.self, placed, placed, memory, w.heads));
        memory = layer.feedNorm(memory + layer.down(at::relu(layer.up(memory))));
    }
    // The decoder doesn't change the memory, so one sum serves all its layers.
    const at::Tensor placedMemory = memory + position;
    // The queries start out equal, and only their learned positions tell them apart; without these
    // they would all give the same answer.
    at::Tensor target = at::zeros({w.queries, w.width}, at::kFloat);
    for (const DetrDecoderLayer& layer : w.decoder) {
        const at::Tensor placed = target + w.queryPositions;
        target = layer.selfNorm(target + attend(layer.self, placed, placed, target, w.heads));
        // The query positions are added again here because the self-attention step has just
        // replaced `target`, which leaves `placed` out of date.
        target = layer.crossNorm(
            target + attend(layer.cross, target + w.queryPositions, placedMemory, memory, w.heads));
        target = layer.feedNorm(target + layer.down(at::relu(layer.up(target))));
    }
    target = w.decoderNorm(target);
    // The softmax includes "no object", which is cut off only afterwards, so its share lowers the
    // other scores. Probabilities of 0.3, 0.1 and, for "no object", 0.6 give class 0 with a score
    // of 0.3.
    const at::Tensor probabilities = at::softmax(w.classifier(target), -1);
    const at::Tensor boxes =
        at::sigmoid(w.box[2](at::relu(w.box[1](at::relu(w.box[0](target)))))).contiguous();
    // The last class is "no object".
    const auto [scores, labels] = at::max(probabilities.slice(1, 0, probabilities.size(1) - 1), 1);
    // Read through bare pointers below, so the tensors must be contiguous and outlive the loop.
    const at::Tensor s = scores.contiguous(), l = labels.to(at::kLong).contiguous();
    const float* score = s.data_ptr<float>();
    const std::int64_t* label = l.data_ptr<std::int64_t>();
    const float* box = boxes.data_ptr<float>();
    std::vector<DetrDetection> out;
    for (int q = 0; q < w.queries; ++q) {
        // Written as a negation so that a score that is not a number is dropped too, which the
        // sort below relies on for a consistent order.
        if (!(score[q] >= leastScore)) continue;
        DetrDetection d;
        d.label = int(label[q]);
        d.name = std::size_t(d.label) < w.labels.size() ? w.labels[std::size_t(d.label)] : std::string();
        d.score = score[q];
        // A box is its centre and size as fractions of the picture. With a centre of 0.1 and a
        // width of 0.4, the edges -0.1 and 0.3 are clipped to 0 and 0.3, so the width returned is
        // 0.3.
        const float cx = box[4 * q], cy = box[4 * q + 1], bw = box[4 * q + 2], bh = box[4 * q + 3];
        const float x0 = std::clamp(cx - bw / 2, 0.0f, 1.0f), y0 = std::clamp(cy - bh / 2, 0.0f, 1.0f);
        const float x1 = std::clamp(cx + bw / 2, 0.0f, 1.0f), y1 = std::clamp(cy + bh / 2, 0.0f, 1.0f);
        // The results stay fractions, so they fit the caller's picture whatever size the network
        // worked at.
        d.x = x0;
        d.y = y0;
        d.width = x1 - x0;
        d.height = y1 - y0;
        out.push_back(std::move(d));
    }
    // Best first; equal scores come in no particular order. Overlapping boxes aren't merged, as
    // each query stands for itself.
    std::sort(out.begin(), out.end(), [](const DetrDetection& a, const DetrDetection& b) { return a.score > b.score; });
    return out;
}

}  // namespace

// A shortestEdge above zero trades detail for speed by changing the size the network works at.
std::unique_ptr<DetrNetworkBackend> openDetrTensors(const std::filesystem::path& folder, int shortestEdge) {
    return std::make_unique<DetrTensors>(folder, shortestEdge);
}

}  // namespace pelmora::ml
