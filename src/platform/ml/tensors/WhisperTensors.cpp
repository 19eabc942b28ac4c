/*
 * Runs a Whisper speech model: samples become log-mel features, the features an encoded window,
 * and a session decodes text against it. logMel() comes first and its output goes to encode(),
 * which returns a session holding that audio's cross-attention keys and values and an empty
 * self-attention cache. feed() and feedBeams() append tokens to the cache and give scores over the
 * vocabulary, reorder() rearranges or multiplies the beams, and restart() empties the cache for
 * the same audio. Sessions share ownership of the weights, so they may outlive the network that
 * made them.
 */
#include "platform/ml/tensors/TensorFamilies.h"

#include <ATen/TensorOperators.h>
#include <ATen/core/Tensor.h>
#include <ATen/ops/bmm.h>
#include <ATen/ops/conv1d.h>
#include <ATen/ops/empty.h>
#include <ATen/ops/empty_like.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/full.h>
#include <ATen/ops/gelu.h>
#include <ATen/ops/hann_window.h>
#include <ATen/ops/layer_norm.h>
#include <ATen/ops/linear.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/maximum.h>
#include <ATen/ops/mm.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/stft.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/ml/kernels/FewRowProducts.h"
#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/tensors/WeightTensor.h"
#include "platform/ml/whisper/WhisperBackend.h"
#include "platform/ml/whisper/WhisperFeatures.h"

namespace pelmora::ml {

namespace {

// x · weightᵀ (+ bias) for x of a few rows ([..., inputs] → [..., outputs]) written into `out`
// (rows × outputs, row-major).
void fewRowsInto(const at::Tensor& x, const at::Tensor& weight, const at::Tensor& bias,
                 float* out) {
    // The kernel reads plain memory row after row, so x is copied when its values aren't in order.
    // Leading dimensions count as rows: [2, 3, 384] with 384 inputs is 6 rows. The weight is read
    // the same way, and callers check that it is contiguous.
    const at::Tensor rows = x.contiguous();
    const std::int64_t inputs = weight.size(1);
    const std::int64_t outputs = weight.size(0);
    kernels::fewRowProducts(rows.data_ptr<float>(), static_cast<int>(rows.numel() / inputs), inputs,
                   weight.data_ptr<float>(), bias.defined() ? bias.data_ptr<float>() : nullptr,
                   out, outputs, 0, outputs);
}

// x holds numel / inputs rows; comparing products avoids the division. An empty x answers false
// and goes to the tensor library.
bool fewRows(const at::Tensor& x, std::int64_t inputs) {
    return x.numel() <= kernels::kMostFewRows * inputs && x.numel() > 0;
}

struct Linear {
    at::Tensor weight;
    at::Tensor bias;  // undefined when the layer has none

    // Few rows over a contiguous weight go to the kernel, the rest to at::linear. The result keeps
    // x's leading dimensions and replaces the last: [1, 4, 384] through a [1536, 384] weight gives
    // [1, 4, 1536].
    at::Tensor operator()(const at::Tensor& x) const {
        if (fewRows(x, weight.size(1)) && weight.is_contiguous()) {
            std::vector<std::int64_t> shape = x.sizes().vec();
            shape.back() = weight.size(0);
            // Left uninitialised, since fewRowsInto() fills it.
            at::Tensor out = at::empty(shape, at::kFloat);
            fewRowsInto(x, weight, bias, out.data_ptr<float>());
            return out;
        }
        return bias.defined() ? at::linear(x, weight, bias) : at::linear(x, weight);
    }
};

struct Norm {
    at::Tensor weight;
    at::Tensor bias;

    at::Tensor operator()(const at::Tensor& x) const {
        // Normalises over the last dimension alone. The 1e-5 is added to the variance, so a row of
        // equal values doesn't divide by zero.
        return at::layer_norm(x, {weight.size(0)}, weight, bias, 1e-5);
    }
};

struct Attention {
    Linear query, key, value, out;
};

// Each half normalises its input, computes, and adds the result to the running tensor; up and down
// are the feed-forward's two projections, with a GELU between them.
struct EncoderLayer {
    Norm attentionNorm;
    Attention attention;
    Norm feedNorm;
    Linear up, down;
};

// The same pattern in three parts: the tokens so far, the audio, then the feed-forward.
struct DecoderLayer {
    Norm selfNorm;
    Attention self;
    Norm crossNorm;
    Attention cross;
    Norm feedNorm;
    Linear up, down;
};

// [positions, width] → [heads, positions, width / heads]; with a leading batch dimension,
// [batch, positions, width] → [batch, heads, positions, width / heads].
at::Tensor splitHeads(const at::Tensor& x, int heads) {
    // The decoder passes three dimensions, the encoder two. The view needs a width that divides by
    // heads, which the WhisperTensors constructor checks for both stacks.
    if (x.dim() == 3) {
        return x.view({x.size(0), x.size(1), heads, x.size(2) / heads}).transpose(1, 2);
    }
    return x.view({x.size(0), heads, x.size(1) / heads}).transpose(0, 1);
}

// Undoes splitHeads(), telling a batch by its fourth dimension. reshape is needed because the
// transpose leaves the values out of memory order.
at::Tensor joinHeads(const at::Tensor& x) {
    if (x.dim() == 4) {
        return x.transpose(1, 2).reshape({x.size(0), x.size(2), x.size(1) * x.size(3)});
    }
    return x.transpose(0, 1).reshape({x.size(1), x.size(0) * x.size(2)});
}

// Weights may be views of the file's bytes, so the file is held here for as long as they are;
// declared first, it is destroyed last.
struct WhisperWeights {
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

    at::Tensor tensor(const std::string& name, const std::vector<std::int64_t>& shape) const {
        return weightTensor(*file, name, shape);
    }
    std::optional<at::Tensor> optionalTensor(const std::string& name,
                                             std::vector<std::int64_t> shape) const {
        if (!file->contains(name)) return std::nullopt;
        return tensor(name, std::move(shape));
    }
    // Without `bias` the layer's bias stays undefined, which Linear takes as having none.
    Linear linear(const std::string& name, std::int64_t out, std::int64_t in, bool bias) const {
        Linear layer;
        layer.weight = tensor(name + ".weight", {out, in});
        if (bias) layer.bias = tensor(name + ".bias", {out});
        return layer;
    }
    Norm norm(const std::string& name) const {
        return {tensor(name + ".weight", {dims.width}), tensor(name + ".bias", {dims.width})};
    }
    // The key projection has no bias while the other three do, so none is asked of the file for
    // it.
    Attention attention(const std::string& name) const {
        const std::int64_t w = dims.width;
        return {linear(name + ".q_proj", w, w, true), linear(name + ".k_proj", w, w, false),
                linear(name + ".v_proj", w, w, true), linear(name + ".out_proj", w, w, true)};
    }
};

// The decoder's state for one encoded window: fixed cross-attention keys and values, and the
// self-attention cache that run() extends. reserve() gives the buffers of all layers one shape,
// which is why the room methods below can look at layer 0 alone.
struct WhisperSessionState {
    std::shared_ptr<const WhisperWeights> weights;
    std::vector<at::Tensor> crossKeys, crossValues;  // per layer [heads, 1500, head width]
    // Per layer [beam room, heads, position room, head width]: the fed beams' keys and values
    // fill the leading [beams, heads, fed] block. The buffers grow by doubling, so decoding
    // writes into them in place instead of joining a new tensor at each token; the spare pair
    // takes the reordered beams and then swaps with the live pair.
    std::vector<at::Tensor> selfKeys, selfValues, spareKeys, spareValues;
    // Leading rows of the cache in use; a new session starts with a single one.
    int beams = 1;
    // Tokens cached for each beam, which is also the position of the next token.
    int fed = 0;

    // Both rooms are 0 until the first reserve(), while the buffers are still undefined.
    std::int64_t beamRoom() const { return selfKeys.empty() || !selfKeys[0].defined() ? 0 : selfKeys[0].size(0); }
    std::int64_t positionRoom() const { return selfKeys.empty() || !selfKeys[0].defined() ? 0 : selfKeys[0].size(2); }

    // Room for `wantBeams` beams of `wantPositions` tokens, the fed block kept.
    void reserve(std::int64_t wantBeams, std::int64_t wantPositions) {
        const WhisperWeights& w = *weights;
        // Buffers don't shrink: when there is room enough they stay as they are.
        if (wantBeams <= beamRoom() && wantPositions <= positionRoom()) return;
        const std::int64_t heads = w.dims.decoderHeads;
        const std::int64_t headWidth = w.dims.width / heads;
        const std::int64_t beamsNow = std::max(wantBeams, beamRoom());
        // Starts at 64 or the present room and doubles: 70 wanted gives 128, and 300 gives 512,
        // which the cap below cuts to a text window of 448. run() refuses tokens beyond the window
        // before it calls this, so the cut still leaves enough room.
        std::int64_t positions = std::max<std::int64_t>(positionRoom(), 64);
        while (positions < wantPositions) positions *= 2;
        positions = std::min<std::int64_t>(positions, w.dims.textPositions);
        const auto grown = [&](const at::Tensor& old) {
            // Memory outside the copied block is uninitialised. It isn't read until run() or
            // reorder() has written it.
            at::Tensor fresh = at::empty({beamsNow, heads, positions, headWidth}, at::kFloat);
            if (old.defined() && fed > 0) {
                fresh.narrow(0, 0, beams).narrow(2, 0, fed)
                    .copy_(old.narrow(0, 0, beams).narrow(2, 0, fed));
            }
            return fresh;
        };
        for (std::size_t l = 0; l < selfKeys.size(); ++l) {
            selfKeys[l] = grown(selfKeys[l]);
            selfValues[l] = grown(selfValues[l]);
            // The spare pair carries nothing between calls, so it isn't copied, but it must have
            // the live pair's shape because the two get swapped.
            spareKeys[l] = at::empty_like(selfKeys[l]);
            spareValues[l] = at::empty_like(selfValues[l]);
        }
    }

    // The decoder over `ids` ([beams, tokens]) at positions fed.. with the cache (when `cache`),
    // returning the final hidden states [beams, tokens, width]; `scores` collects raw
    // cross-attention per layer.
    at::Tensor run(const at::Tensor& ids, bool cache, std::vector<at::Tensor>* scores) {
        const WhisperWeights& w = *weights;
        const int heads = w.dims.decoderHeads;
        const std::int64_t batch = ids.size(0);
        const std::int64_t count = ids.size(1);
        // Without the cache the sequence starts at position 0 and neither `fed` nor the buffers
        // are touched, so crossAttention() can run in the middle of decoding.
        const int start = cache ? fed : 0;
        // There is one position embedding per place in the text window: with 448 places and 446
        // tokens fed, two more fit and three throw.
        if (start + count > w.dims.textPositions) {
            throw ModelError("The speech model's text window is full");
        }
        // The cached rows belong to particular beams, so a batch of another size can't continue
        // them.
        if (cache && batch != beams) throw ModelError("The speech model was fed the wrong number of beams");
        // index_select takes a flat list of ids, so the beams are flattened and the shape is
        // restored after. The [count, width] positions broadcast over the beams, which all stand
        // at the same position.
        at::Tensor x = w.tokenEmbedding.index_select(0, ids.reshape({-1})).view({batch, count, w.dims.width}) +
                       w.decoderPositions.narrow(0, start, count);
        const std::int64_t headWidth = w.dims.width / heads;
        // The usual attention scale, 0.125 for a head width of 64. It is applied to the queries,
        // which scales the scores by the same factor.
        const double scale = 1.0 / std::sqrt(double(headWidth));
        at::Tensor mask;
        // A single token has nothing after it to hide, so it needs no mask.
        if (count > 1) {
            // triu keeps minus infinity from column start + 1 + row onwards and zeroes the rest.
            // With start = 2 and count = 2 the rows are [0, 0, 0, -inf] and [0, 0, 0, 0]: a token
            // sees the cached ones, those before it in its group, and itself.
            mask = at::full({count, start + count}, -INFINITY, at::kFloat).triu(start + 1);
        }
        // Has to come before the layers, whose narrow() calls reach up to start + count.
        if (cache) reserve(batch, start + count);
        for (std::size_t l = 0; l < w.decoder.size(); ++l) {
            const DecoderLayer& layer = w.decoder[l];
            at::Tensor h = layer.selfNorm(x);
            at::Tensor q = splitHeads(layer.self.query(h) * scale, heads);
            at::Tensor k = splitHeads(layer.self.key(h), heads);
            at::Tensor v = splitHeads(layer.self.value(h), heads);
            if (cache) {
                // The new keys and values go in right behind the fed block, and attention then
                // reads the block with them included. narrow() returns views, so tokens fed
                // earlier aren't copied again.
                selfKeys[l].narrow(0, 0, batch).narrow(2, start, count).copy_(k);
                selfValues[l].narrow(0, 0, batch).narrow(2, start, count).copy_(v);
                k = selfKeys[l].narrow(0, 0, batch).narrow(2, 0, start + count);
                v = selfValues[l].narrow(0, 0, batch).narrow(2, 0, start + count);
            }
            at::Tensor s = at::matmul(q, k.transpose(-2, -1));
            if (mask.defined()) s = s + mask;
            x = x + layer.self.out(joinHeads(at::matmul(at::softmax(s, -1), v)));

            // Every beam's queries of a head in one product with that head's audio keys: a
            // product per beam would broadcast (copy) the keys and values for each beam.
            h = layer.crossNorm(x);
            q = (layer.cross.query(h) * scale)
                    .view({batch * count, heads, headWidth})
                    .transpose(0, 1);  // [heads, beams × tokens, head width]
            s = at::bmm(q, crossKeys[l].transpose(1, 2));
            // Taken before the softmax and turned to [beams, heads, tokens, audio positions].
            if (scores) scores->push_back(s.view({heads, batch, count, -1}).transpose(0, 1));
            const at::Tensor attended = at::bmm(at::softmax(s, -1), crossValues[l]);
            x = x + layer.cross.out(attended.transpose(0, 1).reshape({batch, count, w.dims.width}));

            h = layer.feedNorm(x);
            x = x + layer.down(at::gelu(layer.up(h)));
        }
        // Moved on only after the last layer, because all layers write at the same start. If a
        // layer throws, the count stays as it was and the next call overwrites what was written.
        if (cache) fed = start + static_cast<int>(count);
        return w.decoderNorm(x);
    }
};

// Checks the arguments and turns hidden states into vocabulary scores around
// WhisperSessionState::run(), which does the decoding.
class WhisperSessionTensors final : public WhisperSessionBackend {
public:
    explicit WhisperSessionTensors(std::unique_ptr<WhisperSessionState> state) : state_(std::move(state)) {}
    std::vector<float> feed(std::span<const int> tokens) override;
    void feedBeams(std::span<const int> tokens, std::vector<float>& logits) override;
    void reorder(std::span<const int> sources) override;
    int beams() const override;
    void restart() override;
    int fedCount() const override;
    std::vector<float> crossAttention(std::span<const int> tokens,
                                      const std::vector<std::pair<int, int>>& heads) const override;

private:
    std::unique_ptr<WhisperSessionState> state_;
};

std::vector<float> WhisperSessionTensors::feed(std::span<const int> tokens) {
    // The decoder's own operations on the calling thread: on a few tokens' rows the tensor
    // library's idle threads spin for longer than the work takes.
    prepareTensorThreads(tokens.size() <= kernels::kMostFewRows, true);
    at::NoGradGuard noGrad;
    // Comes before the beam check, so an empty call returns nothing however many beams there are.
    if (tokens.empty()) return {};
    // The tokens form one row of the batch. After several beams, reorder() to a single source or
    // restart() makes this method usable again.
    if (state_->beams != 1) throw ModelError("The speech model's session holds several beams");
    const std::vector<std::int64_t> ids(tokens.begin(), tokens.end());
    // The ids index the embedding's rows and run() doesn't check them, so this happens before the
    // cache changes.
    for (const std::int64_t id : ids) {
        if (id < 0 || id >= state_->weights->dims.vocabulary) throw ModelError("A token outside the model");
    }
    // The trailing [0] drops the batch of one, leaving [tokens, width].
    const at::Tensor hidden =
        state_->run(at::tensor(ids, at::kLong).view({1, -1}), true, nullptr)[0];
    const at::Tensor& embedding = state_->weights->tokenEmbedding;
    // Each token given gets its own row of scores, not just the last: 3 tokens return 3 ×
    // vocabulary values. They are raw products with the embedding, with no softmax applied.
    if (fewRows(hidden, embedding.size(1)) && embedding.is_contiguous()) {
        std::vector<float> out(static_cast<std::size_t>(hidden.size(0) * embedding.size(0)));
        fewRowsInto(hidden, embedding, at::Tensor(), out.data());
        return out;
    }
    const at::Tensor logits = at::matmul(hidden, embedding.t()).contiguous();
    const float* data = logits.data_ptr<float>();
    return std::vector<float>(data, data + logits.numel());
}

// Feeds one token to each beam, tokens[b] to beam b, and writes that beam's scores from logits[b ×
// vocabulary] on.
void WhisperSessionTensors::feedBeams(std::span<const int> tokens, std::vector<float>& logits) {
    prepareTensorThreads(true, true);
    at::NoGradGuard noGrad;
    WhisperSessionState& s = *state_;
    const WhisperDimensions& d = s.weights->dims;
    if (static_cast<int>(tokens.size()) != s.beams) {
        throw ModelError("The speech model was fed the wrong number of beams");
    }
    std::vector<std::int64_t> ids(tokens.begin(), tokens.end());
    for (const std::int64_t id : ids) {
        if (id < 0 || id >= d.vocabulary) throw ModelError("A token outside the model");
    }
    const auto batch = static_cast<std::int64_t>(ids.size());
    // from_blob reads the ids in place, so the vector must outlast run(). The view then drops the
    // single token's dimension.
    const at::Tensor hidden = s.run(at::from_blob(ids.data(), {batch, 1}, at::kLong), true, nullptr)
                                  .view({batch, d.width});
    const at::Tensor& embedding = s.weights->tokenEmbedding;
    // Sized before its address is taken below. A caller that passes the same vector at each token
    // reuses its memory.
    logits.resize(static_cast<std::size_t>(batch * d.vocabulary));
    if (fewRows(hidden, d.width) && embedding.is_contiguous()) {
        fewRowsInto(hidden, embedding, at::Tensor(), logits.data());
        return;
    }
    // A view of the caller's vector in exactly the product's shape, so mm_out writes the scores
    // there without a temporary.
    at::Tensor out = at::from_blob(logits.data(), {batch, d.vocabulary}, at::kFloat);
    at::mm_out(out, hidden, embedding.t());
}

// New beam i continues from old beam sources[i]. Sources may repeat or be left out, and their
// count may differ from the present one: after a prompt fed to one beam, {0, 0, 0} opens three,
// and {1, 1, 0} on three beams keeps beam 1 twice and drops beam 2.
void WhisperSessionTensors::reorder(std::span<const int> sources) {
    WhisperSessionState& s = *state_;
    if (sources.empty()) throw ModelError("The speech model was left without beams");
    // Stays true only for 0, 1, 2 and so on with an unchanged count, where there is nothing to
    // copy. The loop still checks each source first.
    bool same = static_cast<int>(sources.size()) == s.beams;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] < 0 || sources[i] >= s.beams) throw ModelError("A beam outside the session");
        same = same && sources[i] == static_cast<int>(i);
    }
    if (same) return;
    at::NoGradGuard noGrad;
    const auto count = static_cast<std::int64_t>(sources.size());
    // Must run while s.beams still holds the old count, since that is how many beams it carries
    // over into larger buffers.
    s.reserve(count, std::max(s.fed, 1));
    if (s.fed > 0) {
        for (std::size_t l = 0; l < s.selfKeys.size(); ++l) {
            for (std::int64_t i = 0; i < count; ++i) {
                const std::int64_t from = sources[static_cast<std::size_t>(i)];
                // Copied to the spare pair because in place {1, 0} would overwrite beam 0 before
                // the second copy had read it. Only the fed positions move, not the whole room.
                s.spareKeys[l][i].narrow(1, 0, s.fed).copy_(s.selfKeys[l][from].narrow(1, 0, s.fed));
                s.spareValues[l][i].narrow(1, 0, s.fed).copy_(s.selfValues[l][from].narrow(1, 0, s.fed));
            }
            // Exchanges the tensor handles, not their data; the old live buffers become the next
            // call's spares.
            std::swap(s.selfKeys[l], s.spareKeys[l]);
            std::swap(s.selfValues[l], s.spareValues[l]);
        }
    }
    // Set even when nothing has been fed yet, so the next feedBeams() expects this many tokens.
    s.beams = static_cast<int>(count);
}

int WhisperSessionTensors::beams() const { return state_->beams; }

// The audio's keys and values and the buffers' memory are kept. Old cache contents are out of
// reach once fed is 0 and get overwritten by the next tokens.
void WhisperSessionTensors::restart() {
    state_->fed = 0;
    state_->beams = 1;
}

int WhisperSessionTensors::fedCount() const { return state_->fed; }

// Returns one [tokens, audio positions] block for each (layer, head) pair, in the order of
// `heads`, as raw scores before the softmax. The tokens go through the decoder afresh from
// position 0 as a single sequence, whatever the session has cached.
std::vector<float> WhisperSessionTensors::crossAttention(
    std::span<const int> tokens, const std::vector<std::pair<int, int>>& heads) const {
    // Products of the whole sequence on every core, the operations between them on the calling
    // thread, as in encode().
    prepareTensorThreads(false, true);
    at::NoGradGuard noGrad;
    if (tokens.empty() || heads.empty()) return {};
    const std::vector<std::int64_t> ids(tokens.begin(), tokens.end());
    for (const std::int64_t id : ids) {
        if (id < 0 || id >= state_->weights->dims.vocabulary) throw ModelError("A token outside the model");
    }
    std::vector<at::Tensor> scores;
    state_->run(at::tensor(ids, at::kLong).view({1, -1}), false, &scores);
    std::vector<at::Tensor> chosen;
    for (const auto& [layer, head] : heads) {
        // Checked after the run, when the collected scores show how many layers and heads there
        // are.
        if (layer < 0 || static_cast<std::size_t>(layer) >= scores.size() || head < 0 ||
            head >= scores[static_cast<std::size_t>(layer)].size(1)) {
            throw ModelError("The model file generation_config.json names an alignment head "
                             "the model doesn't have");
        }
        chosen.push_back(scores[static_cast<std::size_t>(layer)][0][head]);
    }
    // [pairs, tokens, audio positions], contiguous so that it can be copied out as one row-major
    // list.
    const at::Tensor stacked = at::stack(chosen).contiguous();
    const float* data = stacked.data_ptr<float>();
    return std::vector<float>(data, data + stacked.numel());
}

class WhisperTensors final : public WhisperNetworkBackend {
public:
    explicit WhisperTensors(const std::filesystem::path& folder);
    const WhisperDimensions& dimensions() const override { return weights_->dims; }
    std::vector<float> logMel(std::span<const float> samples) const override;
    std::unique_ptr<WhisperSessionBackend> encode(const std::vector<float>& features) const override;

private:
    // Shared with each session that encode() makes, and not changed after construction.
    std::shared_ptr<const WhisperWeights> weights_;
};

WhisperTensors::WhisperTensors(const std::filesystem::path& folder) {
    auto weights = std::make_shared<WhisperWeights>();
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
    // The second convolution halves the frames, so the audio positions must be exactly half the
    // window's. The width must divide by both head counts, or splitHeads() couldn't form its view.
    if (d.width <= 0 || d.encoderHeads <= 0 || d.decoderHeads <= 0 ||
        d.width % d.encoderHeads != 0 || d.width % d.decoderHeads != 0 || d.mels <= 0 ||
        d.encoderLayers <= 0 || d.decoderLayers <= 0 || d.vocabulary <= 0 ||
        d.audioPositions * 2 != kWhisperWindowFrames || d.textPositions <= 0 ||
        d.width > 8192 || d.encoderLayers > 128 || d.decoderLayers > 128) {
        throw ModelError("The model file config.json describes a model this recogniser can't run");
    }
    weights->file = std::make_shared<SafeTensorsFile>(folder / "model.safetensors");
    // A const reference to the object being filled; its loaders read dims and file, so both are
    // set before this.
    const WhisperWeights& w = *weights;
    const std::int64_t width = d.width;
    // Convolution weights are [output channels, input channels, kernel size].
    weights->conv1Weight = w.tensor("model.encoder.conv1.weight", {width, d.mels, 3});
    weights->conv1Bias = w.tensor("model.encoder.conv1.bias", {width});
    weights->conv2Weight = w.tensor("model.encoder.conv2.weight", {width, width, 3});
    weights->conv2Bias = w.tensor("model.encoder.conv2.bias", {width});
    weights->encoderPositions =
        w.tensor("model.encoder.embed_positions.weight", {d.audioPositions, width});
    for (int l = 0; l < d.encoderLayers; ++l) {
        const std::string p = "model.encoder.layers." + std::to_string(l) + ".";
        // The feed-forward size comes from the first dimension of fc1 itself, not from the config.
        // The shape check on fc2 then throws if the two layers disagree.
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
    // A real signal's transform of n points has n / 2 + 1 distinct bins, so 400 points would give
    // 201. The filters must have that many columns to multiply the spectrum in logMel().
    weights->melFilters = at::tensor(filters).view({d.mels, kWhisperFft / 2 + 1});
    weights->window = at::hann_window(kWhisperFft, true, at::kFloat);
    weights_ = std::move(weights);
}

std::vector<float> WhisperTensors::logMel(std::span<const float> samples) const {
    prepareTensorThreads(false, true);
    at::NoGradGuard noGrad;
    // Samples past the window are dropped; shorter audio is followed by zeros, so the features
    // have the same size for any input.
    const std::size_t count = std::min<std::size_t>(samples.size(), kWhisperWindowSamples);
    at::Tensor audio = at::zeros({kWhisperWindowSamples}, at::kFloat);
    if (count > 0) {
        audio.narrow(0, 0, static_cast<std::int64_t>(count))
            .copy_(at::from_blob(const_cast<float*>(samples.data()),
                                 {static_cast<std::int64_t>(count)}, at::kFloat));
    }
    // Frames are centred on their hop with the edges reflected. The result is complex and
    // one-sided, [bins, frames].
    const at::Tensor spectrum = at::stft(audio, kWhisperFft, kWhisperHop, kWhisperFft,
                                         weights_->window, true, "reflect", false, true, true);
    // The last frame (centred past the end) is dropped, as the checkpoints were trained.
    const at::Tensor power = spectrum.narrow(1, 0, kWhisperWindowFrames).abs().pow(2);
    // The clamp keeps silence from reaching log10(0): it comes out as -10.
    at::Tensor mel = at::matmul(weights_->melFilters, power).clamp_min(1e-10).log10();
    // Limits the range to 8 below the window's loudest value. With a maximum of 0, a -10 rises to
    // -8, and the next line maps -8 to -1 and 0 to 1.
    mel = at::maximum(mel, mel.max() - 8.0);
    mel = ((mel + 4.0) / 4.0).contiguous();
    const float* data = mel.data_ptr<float>();
    // Flattened mel band by mel band, [mels, frames], which is how encode() reads it.
    return std::vector<float>(data, data + mel.numel());
}

std::unique_ptr<WhisperSessionBackend> WhisperTensors::encode(const std::vector<float>& features) const {
    // The products on every core; the operations between them on the calling thread, as in the
    // decoder: their idle threads' spinning took the cores from the products.
    prepareTensorThreads(false, true);
    at::NoGradGuard noGrad;
    const WhisperWeights& w = *weights_;
    const WhisperDimensions& d = w.dims;
    // The tensor below is laid straight over this memory, so a shorter vector would be read past
    // its end.
    if (features.size() != static_cast<std::size_t>(d.mels) * kWhisperWindowFrames) {
        throw ModelError("The speech model was given features of the wrong size");
    }
    const at::Tensor mel =
        at::from_blob(const_cast<float*>(features.data()), {1, d.mels, kWhisperWindowFrames},
                      at::kFloat);
    // A kernel of 3 with padding 1 keeps the length at stride 1. The next convolution, at stride
    // 2, halves it: 3000 frames become 1500.
    at::Tensor x = at::gelu(at::conv1d(mel, w.conv1Weight, w.conv1Bias, 1, 1));
    x = at::gelu(at::conv1d(x, w.conv2Weight, w.conv2Bias, 2, 1));
    // The convolutions give [1, width, positions]; [0] drops the batch and t() puts positions
    // first, matching the embedding table.
    x = x[0].t() + w.encoderPositions;  // [1500, width]
    const int heads = d.encoderHeads;
    const double scale = 1.0 / std::sqrt(double(d.width / heads));
    for (const EncoderLayer& layer : w.encoder) {
        at::Tensor h = layer.attentionNorm(x);
        const at::Tensor q = splitHeads(layer.attention.query(h) * scale, heads);
        const at::Tensor k = splitHeads(layer.attention.key(h), heads);
        const at::Tensor v = splitHeads(layer.attention.value(h), heads);
        // No mask here: each audio position attends to the whole window, including the zeros that
        // pad short audio.
        const at::Tensor attended =
            at::matmul(at::softmax(at::matmul(q, k.transpose(1, 2)), -1), v);
        x = x + layer.attention.out(joinHeads(attended));
        h = layer.feedNorm(x);
        x = x + layer.down(at::gelu(layer.up(h)));
    }
    x = w.encoderNorm(x);

    auto state = std::make_unique<WhisperSessionState>();
    state->weights = weights_;
    for (const DecoderLayer& layer : w.decoder) {
        // Computed once per window because each decoded token reads them again.
        state->crossKeys.push_back(splitHeads(layer.cross.key(x), d.decoderHeads).contiguous());
        state->crossValues.push_back(splitHeads(layer.cross.value(x), d.decoderHeads).contiguous());
    }
    // One undefined tensor per layer: run() and reorder() index these lists by layer, and the
    // first reserve() allocates the tensors.
    for (auto* buffers : {&state->selfKeys, &state->selfValues, &state->spareKeys, &state->spareValues}) {
        buffers->resize(w.decoder.size());
    }
    return std::make_unique<WhisperSessionTensors>(std::move(state));
}

}  // namespace

std::unique_ptr<WhisperNetworkBackend> openWhisperTensors(const std::filesystem::path& folder) {
    return std::make_unique<WhisperTensors>(folder);
}

}  // namespace pelmora::ml
