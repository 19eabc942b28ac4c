/*
 * Loads a T5 encoder-decoder from a model folder and runs it greedily over a batch of token
 * sequences. The constructor reads config.json into the dimensions, checks them, then pulls the
 * weights by name from model.safetensors in the shapes those dimensions give. generate() pads the
 * inputs to one length, encodes them once, derives the cross-attention keys and values from the
 * result, then decodes step by step, growing self-attention caches that live in local variables.
 * Calls therefore share just the weights, which stay const after construction. Relative position
 * biases, one table per stack, take the place of position embeddings.
 */
#include "platform/ml/tensors/TensorFamilies.h"

#include <ATen/TensorOperators.h>
#include <ATen/core/Tensor.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/gelu.h>
#include <ATen/ops/linear.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/relu.h>
#include <ATen/ops/rsqrt.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/tensor.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/t5/T5Backend.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/tensors/WeightTensor.h"

namespace pelmora::ml {

namespace {

// A caption batch's products are small: beyond a few threads, handing them out costs more than
// it saves, the more so on a busy machine.
constexpr int kMostThreads = 4;

// Masked positions get this instead of minus infinity: a row that is all padding still
// softmaxes to numbers.
constexpr float kMasked = -1e9f;

// Projection weights without biases, stored [outputs, inputs] as at::linear expects. The inner
// size is heads × head width and needn't equal the model's width: 6 heads of 64 give 384 in a
// model 512 wide.
struct T5Attention {
    at::Tensor query, key, value, out;  // [inner, width] and [width, inner]
};

// Each sub-layer normalises its input, computes, and adds the result to the running tensor, so a
// norm here belongs to the input of the part that follows it.
struct T5EncoderLayer {
    at::Tensor attentionNorm;
    T5Attention attention;
    at::Tensor feedNorm;
    at::Tensor up, gate, down;  // gate undefined for the plain feed-forward
};

// Three sub-layers in running order: attention over the tokens written so far, attention over the
// encoded input, then the feed-forward.
struct T5DecoderLayer {
    at::Tensor selfNorm;
    T5Attention self;
    at::Tensor crossNorm;
    T5Attention cross;
    at::Tensor feedNorm;
    at::Tensor up, gate, down;
};

// [batch, positions, heads × head width] → [batch, heads, positions, head width]
at::Tensor toHeads(const at::Tensor& x, int heads) {
    // With 8 heads, [2, 5, 512] becomes [2, 5, 8, 64], and the transpose gives [2, 8, 5, 64], so
    // that matmul treats each head as a batch entry of its own.
    return x.view({x.size(0), x.size(1), heads, x.size(2) / heads}).transpose(1, 2);
}

// Undoes toHeads(). The transpose leaves the values out of memory order, so this takes reshape,
// which copies where a view would throw.
at::Tensor fromHeads(const at::Tensor& x) {
    return x.transpose(1, 2).reshape({x.size(0), x.size(2), x.size(1) * x.size(3)});
}

// The bias is added before the softmax and broadcasts over the scores; it carries relative
// positions, the padding mask or both. A key masked with kMasked gets a weight of 0 next to an
// unmasked one.
at::Tensor attend(const at::Tensor& q, const at::Tensor& k, const at::Tensor& v,
                  const at::Tensor& bias) {
    // T5 folds the usual 1/sqrt(d) into its weights.
    at::Tensor scores = at::matmul(q, k.transpose(-1, -2));
    if (bias.defined()) scores = scores + bias;
    return at::matmul(at::softmax(scores, -1), v);
}

// Float32 tensors may point straight into the file's bytes, so the file has to live as long as
// they do; being declared first, it is destroyed last.
struct T5Weights {
    std::shared_ptr<SafeTensorsFile> file;
    T5Dimensions dims;
    at::Tensor embedding;  // [vocabulary, width]
    at::Tensor output;     // [vocabulary, width]
    // One table per stack, read from its first block and used by all its layers.
    at::Tensor encoderBias, decoderBias;  // [buckets, heads]
    std::vector<T5EncoderLayer> encoder;
    at::Tensor encoderNorm;
    std::vector<T5DecoderLayer> decoder;
    at::Tensor decoderNorm;

    at::Tensor tensor(const std::string& name, const std::vector<std::int64_t>& shape) const {
        return weightTensor(*file, name, shape);
    }

    at::Tensor norm(const std::string& name) const {
        return tensor(name + ".weight", {dims.width});
    }

    T5Attention attention(const std::string& name) const {
        // Widened before multiplying, so the product is formed in 64 bits.
        const std::int64_t inner = std::int64_t(dims.heads) * dims.headWidth;
        const std::int64_t w = dims.width;
        return {tensor(name + ".q.weight", {inner, w}), tensor(name + ".k.weight", {inner, w}),
                tensor(name + ".v.weight", {inner, w}), tensor(name + ".o.weight", {w, inner})};
    }

    // Leaves gate undefined for the plain form; feed() picks its formula by that and doesn't look
    // at dims.gated.
    void feedForward(const std::string& name, at::Tensor& up, at::Tensor& gate,
                     at::Tensor& down) const {
        const std::int64_t w = dims.width, f = dims.feedWidth;
        if (dims.gated) {
            up = tensor(name + ".wi_0.weight", {f, w});
            gate = tensor(name + ".wi_1.weight", {f, w});
        } else {
            up = tensor(name + ".wi.weight", {f, w});
        }
        down = tensor(name + ".wo.weight", {w, f});
    }

    // Root-mean-square normalisation: no mean is subtracted and no bias added. The row [3, 4] has
    // a mean square of 12.5, so it is scaled by about 0.283 to [0.85, 1.13] before the weight
    // applies. A positive epsilon keeps an all-zero row from dividing by zero.
    at::Tensor normalise(const at::Tensor& x, const at::Tensor& weight) const {
        return x * at::rsqrt(x.pow(2).mean({-1}, true) + dims.epsilon) * weight;
    }

    // The gated form multiplies the GELU of one projection by a second, linear one, value by
    // value, before projecting back to the model's width. "tanh" picks the approximate GELU, whose
    // numbers differ slightly from the exact one.
    at::Tensor feed(const at::Tensor& x, const at::Tensor& up, const at::Tensor& gate,
                    const at::Tensor& down) const {
        if (gate.defined())
            return at::linear(at::gelu(at::linear(x, up), "tanh") * at::linear(x, gate), down);
        return at::linear(at::relu(at::linear(x, up)), down);
    }

    // [1, heads, queries, keys] biases of the keys 0..keys for queries first..first+queries.
    at::Tensor positionBias(const at::Tensor& table, std::int64_t first, std::int64_t queries,
                            std::int64_t keys, bool bidirectional) const {
        std::vector<std::int64_t> buckets;
        buckets.reserve(static_cast<std::size_t>(queries * keys));
        // The relative position is key minus query: with first = 3, one query and four keys the
        // loop yields -3, -2, -1, 0. It goes query by query, the order the view below relies on.
        for (std::int64_t i = 0; i < queries; ++i)
            for (std::int64_t j = 0; j < keys; ++j)
                buckets.push_back(t5RelativeBucket(static_cast<int>(j - (first + i)), bidirectional,
                                                   dims.buckets, dims.maxDistance));
        const at::Tensor index = at::tensor(buckets, at::kLong);
        // The lookup gives [queries × keys, heads]; the permute brings the heads to the front, and
        // the leading 1 broadcasts over the batch.
        return table.index_select(0, index).view({queries, keys, dims.heads}).permute({2, 0, 1})
            .unsqueeze(0);
    }
};

class T5Tensors final : public T5NetworkBackend {
public:
    explicit T5Tensors(const std::filesystem::path& folder);
    const T5Dimensions& dimensions() const override { return weights_->dims; }
    std::vector<std::vector<int>> generate(const std::vector<std::vector<int>>& inputs,
                                           const std::vector<int>& maxTokens, int allowedTokens,
                                           const std::atomic<bool>* cancel) const override;

private:
    // Assigned as the constructor's last step, so it points to a complete model.
    std::shared_ptr<const T5Weights> weights_;
};

T5Tensors::T5Tensors(const std::filesystem::path& folder) {
    auto weights = std::make_shared<T5Weights>();
    const ModelConfig config = ModelConfig::load(folder / "config.json");
    T5Dimensions& d = weights->dims;
    d.width = static_cast<int>(config.integer("d_model"));
    d.headWidth = static_cast<int>(config.integer("d_kv"));
    d.heads = static_cast<int>(config.integer("num_heads"));
    d.feedWidth = static_cast<int>(config.integer("d_ff"));
    d.encoderLayers = static_cast<int>(config.integer("num_layers"));
    // A config without a decoder depth gets as many decoder layers as encoder layers.
    d.decoderLayers = static_cast<int>(config.integer("num_decoder_layers", d.encoderLayers));
    d.vocabulary = static_cast<int>(config.integer("vocab_size"));
    d.buckets = static_cast<int>(config.integer("relative_attention_num_buckets", 32));
    d.maxDistance = static_cast<int>(config.integer("relative_attention_max_distance", 128));
    d.epsilon = config.number("layer_norm_epsilon", 1e-6);
    d.decoderStart = static_cast<int>(config.integer("decoder_start_token_id", 0));
    d.endToken = static_cast<int>(config.integer("eos_token_id", 1));
    d.padToken = static_cast<int>(config.integer("pad_token_id", 0));
    const std::string feed = config.text("feed_forward_proj", "relu");
    // A value that isn't a boolean is passed over and leaves the default of T5Dimensions.
    if (config.has("tie_word_embeddings") && config.root()["tie_word_embeddings"].is_boolean())
        d.tied = config.root()["tie_word_embeddings"].get<bool>();
    // Other activations are refused here, since running them with the wrong formula would give
    // wrong text without an error.
    if (feed == "gated-gelu") {
        d.gated = true;
    } else if (feed != "relu") {
        throw ModelError("The model file config.json names a feed-forward layer (" + feed +
                         ") this translator can't run");
    }
    // Checked before the weights are opened, since these numbers give the shapes asked of the
    // file. The start token must lie within the vocabulary because it indexes the embedding at the
    // first step.
    if (d.width <= 0 || d.headWidth <= 0 || d.heads <= 0 || d.feedWidth <= 0 ||
        d.encoderLayers <= 0 || d.decoderLayers <= 0 || d.vocabulary <= 0 || d.buckets < 4 ||
        d.maxDistance <= d.buckets / 4 || d.width > 8192 || d.encoderLayers > 128 ||
        d.decoderLayers > 128 || d.endToken < 0 || d.endToken >= d.vocabulary ||
        d.decoderStart < 0 || d.decoderStart >= d.vocabulary) {
        throw ModelError("The model file config.json describes a model this translator can't run");
    }
    weights->file = std::make_shared<SafeTensorsFile>(folder / "model.safetensors");
    // A const reference to the object being filled. Its loaders read dims and file, so both must
    // be set by now.
    const T5Weights& w = *weights;
    weights->embedding = w.tensor("shared.weight", {d.vocabulary, d.width});
    // A tied model uses one matrix for both ends; copying the at::Tensor shares its storage.
    weights->output = d.tied ? weights->embedding
                             : w.tensor("lm_head.weight", {d.vocabulary, d.width});
    weights->encoderBias = w.tensor(
        "encoder.block.0.layer.0.SelfAttention.relative_attention_bias.weight", {d.buckets, d.heads});
    weights->decoderBias = w.tensor(
        "decoder.block.0.layer.0.SelfAttention.relative_attention_bias.weight", {d.buckets, d.heads});
    for (int l = 0; l < d.encoderLayers; ++l) {
        const std::string p = "encoder.block." + std::to_string(l) + ".layer.";
        T5EncoderLayer layer;
        layer.attentionNorm = w.norm(p + "0.layer_norm");
        layer.attention = w.attention(p + "0.SelfAttention");
        layer.feedNorm = w.norm(p + "1.layer_norm");
        w.feedForward(p + "1.DenseReluDense", layer.up, layer.gate, layer.down);
        weights->encoder.push_back(std::move(layer));
    }
    weights->encoderNorm = w.norm("encoder.final_layer_norm");
    for (int l = 0; l < d.decoderLayers; ++l) {
        const std::string p = "decoder.block." + std::to_string(l) + ".layer.";
        T5DecoderLayer layer;
        layer.selfNorm = w.norm(p + "0.layer_norm");
        layer.self = w.attention(p + "0.SelfAttention");
        layer.crossNorm = w.norm(p + "1.layer_norm");
        layer.cross = w.attention(p + "1.EncDecAttention");
        layer.feedNorm = w.norm(p + "2.layer_norm");
        w.feedForward(p + "2.DenseReluDense", layer.up, layer.gate, layer.down);
        weights->decoder.push_back(std::move(layer));
    }
    weights->decoderNorm = w.norm("decoder.final_layer_norm");
    weights_ = std::move(weights);
}

std::vector<std::vector<int>> T5Tensors::generate(const std::vector<std::vector<int>>& inputs,
                                                  const std::vector<int>& maxTokens,
                                                  int allowedTokens,
                                                  const std::atomic<bool>* cancel) const {
    const T5Weights& w = *weights_;
    const T5Dimensions& d = w.dims;
    std::vector<std::vector<int>> results(inputs.size());
    // Leaves before max_element below, which would otherwise give the end of an empty list to
    // dereference.
    if (inputs.empty()) return results;
    if (maxTokens.size() != inputs.size())
        throw std::invalid_argument("T5Network::generate: one token limit per input");
    prepareTensorThreads(false, false, kMostThreads);
    at::NoGradGuard noGrad;

    const auto batch = static_cast<std::int64_t>(inputs.size());
    // Starts at 1, so that a batch of empty inputs still gives tensors with one position, all of
    // it padding.
    std::int64_t length = 1;
    for (const std::vector<int>& input : inputs)
        length = std::max<std::int64_t>(length, static_cast<std::int64_t>(input.size()));
    // Padding goes on the right up to the longest input: with inputs of 3 and 5 tokens, length is
    // 5 and the first row keeps kMasked at positions 3 and 4.
    std::vector<std::int64_t> ids(static_cast<std::size_t>(batch * length), d.padToken);
    std::vector<float> mask(static_cast<std::size_t>(batch * length), kMasked);
    for (std::size_t b = 0; b < inputs.size(); ++b) {
        for (std::size_t i = 0; i < inputs[b].size(); ++i) {
            const int id = inputs[b][i];
            // The id is about to index the embedding's rows, so a bad one stops the whole batch
            // here.
            if (id < 0 || id >= d.vocabulary) throw ModelError("A token outside the model");
            ids[b * static_cast<std::size_t>(length) + i] = id;
            mask[b * static_cast<std::size_t>(length) + i] = 0;
        }
    }
    const at::Tensor inputIds = at::tensor(ids, at::kLong);
    // Shaped to broadcast over heads and queries, which hides padding as a key from each query.
    // The decoder's cross-attention uses it again.
    const at::Tensor keyMask = at::tensor(mask).view({batch, 1, 1, length});

    // The encoder, once for the whole batch.
    at::Tensor x = w.embedding.index_select(0, inputIds).view({batch, length, d.width});
    // [1, heads, length, length] plus [batch, 1, 1, length] gives [batch, heads, length, length],
    // computed once because it is the same for all layers.
    const at::Tensor encoderBias = w.positionBias(w.encoderBias, 0, length, length, true) + keyMask;
    for (const T5EncoderLayer& layer : w.encoder) {
        const at::Tensor h = w.normalise(x, layer.attentionNorm);
        const at::Tensor q = toHeads(at::linear(h, layer.attention.query), d.heads);
        const at::Tensor k = toHeads(at::linear(h, layer.attention.key), d.heads);
        const at::Tensor v = toHeads(at::linear(h, layer.attention.value), d.heads);
        x = x + at::linear(fromHeads(attend(q, k, v, encoderBias)), layer.attention.out);
        x = x + w.feed(w.normalise(x, layer.feedNorm), layer.up, layer.gate, layer.down);
    }
    const at::Tensor encoded = w.normalise(x, w.encoderNorm);
    // The encoded input doesn't change while decoding, so its keys and values are computed once
    // per layer. The self-attention ones start undefined and gain one position at each step.
    std::vector<at::Tensor> crossKeys, crossValues, selfKeys(w.decoder.size()),
        selfValues(w.decoder.size());
    for (const T5DecoderLayer& layer : w.decoder) {
        crossKeys.push_back(toHeads(at::linear(encoded, layer.cross.key), d.heads).contiguous());
        crossValues.push_back(toHeads(at::linear(encoded, layer.cross.value), d.heads).contiguous());
    }

    // The decoder, one token of every unfinished input per step.
    const int steps = *std::max_element(maxTokens.begin(), maxTokens.end());
    // Only the first `allowed` ids can be chosen. A value of 0 or less becomes 1, and one beyond
    // the vocabulary is cut to it.
    const std::int64_t allowed = std::clamp<std::int64_t>(allowedTokens, 1, d.vocabulary);
    // With tied embeddings the hidden states are scaled down before they meet the output matrix:
    // at width 512 the factor is about 0.044.
    const double outputScale = d.tied ? 1.0 / std::sqrt(double(d.width)) : 1.0;
    std::vector<bool> done(inputs.size(), false);
    std::vector<std::int64_t> next(inputs.size(), d.decoderStart);
    // A limit of 0 or less finishes the row before it starts, and its result stays empty.
    for (std::size_t b = 0; b < inputs.size(); ++b) done[b] = maxTokens[b] <= 0;
    for (int step = 0; step < steps; ++step) {
        if (std::all_of(done.begin(), done.end(), [](bool v) { return v; })) break;
        // Read once per step, so a cancel during the encoder takes effect here. The throw drops
        // the tokens written so far.
        if (cancel && cancel->load()) throw std::runtime_error("Cancelled");
        // A step multiplies a few rows: handing them to other threads costs more than it saves.
        prepareTensorThreads(true, false, kMostThreads);
        at::Tensor y = w.embedding.index_select(0, at::tensor(next, at::kLong))
                           .view({batch, 1, d.width});
        // The one query at position `step` sees keys 0 to step. No causal mask is needed, since
        // later tokens aren't in the cache yet.
        const at::Tensor selfBias = w.positionBias(w.decoderBias, step, 1, step + 1, false);
        for (std::size_t l = 0; l < w.decoder.size(); ++l) {
            const T5DecoderLayer& layer = w.decoder[l];
            at::Tensor h = w.normalise(y, layer.selfNorm);
            at::Tensor q = toHeads(at::linear(h, layer.self.query), d.heads);
            at::Tensor k = toHeads(at::linear(h, layer.self.key), d.heads);
            at::Tensor v = toHeads(at::linear(h, layer.self.value), d.heads);
            // At step 0 the caches are still undefined and there is nothing to join. Later,
            // dimension 2 (the positions) grows from step to step + 1.
            if (step > 0) {
                k = at::cat({selfKeys[l], k}, 2);
                v = at::cat({selfValues[l], v}, 2);
            }
            selfKeys[l] = k;
            selfValues[l] = v;
            y = y + at::linear(fromHeads(attend(q, k, v, selfBias)), layer.self.out);
            h = w.normalise(y, layer.crossNorm);
            q = toHeads(at::linear(h, layer.cross.query), d.heads);
            y = y + at::linear(fromHeads(attend(q, crossKeys[l], crossValues[l], keyMask)),
                               layer.cross.out);
            y = y + w.feed(w.normalise(y, layer.feedNorm), layer.up, layer.gate, layer.down);
        }
        // select() drops the single position, leaving [batch, width].
        const at::Tensor hidden = w.normalise(y, w.decoderNorm).select(1, 0) * outputScale;
        // The product with the whole vocabulary is the step's one large one.
        prepareTensorThreads(batch == 1, false, kMostThreads);
        const at::Tensor logits = at::linear(hidden, w.output.narrow(0, 0, allowed));
        // The greedy choice, one id per row. `best` has to stay in scope while `chosen` points
        // into it.
        const at::Tensor best = logits.argmax(-1).contiguous();
        const std::int64_t* chosen = best.data_ptr<std::int64_t>();
        for (std::size_t b = 0; b < inputs.size(); ++b) {
            // Finished rows stay in the batch, so that the caches keep their shape; they are fed
            // padding and their choice is ignored.
            if (done[b]) {
                next[b] = d.padToken;
                continue;
            }
            const int token = static_cast<int>(chosen[b]);
            // The end token closes the row and isn't written to the result.
            if (token == d.endToken) {
                done[b] = true;
                next[b] = d.padToken;
                continue;
            }
            results[b].push_back(token);
            next[b] = token;
            // The token that reaches the limit is kept, and the row stops without waiting for an
            // end token.
            if (static_cast<int>(results[b].size()) >= maxTokens[b]) done[b] = true;
        }
    }
    return results;
}

}  // namespace

std::unique_ptr<T5NetworkBackend> openT5Tensors(const std::filesystem::path& folder) {
    return std::make_unique<T5Tensors>(folder);
}

}  // namespace pelmora::ml
