/*
 * Runs a decoder-only chat model on ATen tensors, a few tokens at a time. openChatTensors reads
 * the configuration and weights into one ChatWeights, which is const from then on and shared by
 * the sessions. Each session owns a cache of keys and values, sized when it is made. feed embeds
 * new tokens, takes them through the layers against everything cached so far, and returns the
 * scores of the vocabulary for the token that follows. The order of feeds matters, because a
 * token's position is the number of tokens fed before it.
 */
#include "platform/ml/tensors/TensorFamilies.h"

#include <ATen/TensorOperators.h>
#include <ATen/core/Tensor.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/bmm.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/empty.h>
#include <ATen/ops/full.h>
#include <ATen/ops/linear.h>
#include <ATen/ops/mv.h>
#include <ATen/ops/outer.h>
#include <ATen/ops/pow.h>
#include <ATen/ops/rsqrt.h>
#include <ATen/ops/silu.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/zeros.h>

#include <cmath>
#include <string>

#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/chat/ChatBackend.h"
#include "platform/ml/kernels/HalfMatrixVector.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/tensors/WeightTensor.h"

namespace pelmora::ml {

namespace {

struct ChatLayer {
    at::Tensor attentionNorm, query, key, value, out;
    at::Tensor feedNorm, gate, up, down;
};

// Divides each row by the root of its mean square, without subtracting a mean, then scales it by
// the learned weight. For [3, 4] the mean square is 12.5, so the row becomes about [0.85, 1.13]
// before the weight. eps keeps an all-zero row from a division by zero.
at::Tensor rmsNorm(const at::Tensor& x, const at::Tensor& weight, double eps) {
    return x * at::rsqrt(x.pow(2).mean(-1, true) + eps) * weight;
}

// [heads, positions, d]: the second half of each row turned against the first.
at::Tensor rotateHalf(const at::Tensor& x) {
    // [1, 2, 3, 4] becomes [-3, -4, 1, 2]. Element i is thus paired with element i + half, which
    // is why feed lays the angles out as the same half twice.
    const std::int64_t half = x.size(-1) / 2;
    return at::cat({-x.narrow(-1, half, half), x.narrow(-1, 0, half)}, -1);
}

// x [t, in] through weight [out, in]. One row is a matrix-vector product: the matrix library
// packs the whole weight for a matrix product, which for a single row costs more than the
// product itself. Weights kept in bfloat16 take their own kernel for a row (reading half the
// bytes) and are widened for a matrix product.
at::Tensor project(const at::Tensor& x, const at::Tensor& weight) {
    if (weight.scalar_type() == at::kBFloat16) {
        if (x.size(0) != 1) return at::linear(x, weight.to(at::kFloat));
        // The kernel reads and writes through bare pointers, so the row has to lie in one piece. y
        // starts uninitialised and is filled completely, since the row range given runs from 0 to
        // all of weight's rows.
        const at::Tensor row = x[0].contiguous();
        at::Tensor y = at::empty({1, weight.size(0)}, at::kFloat);
        kernels::halfMatrixVectorRows(reinterpret_cast<const std::uint16_t*>(weight.data_ptr()),
                                      row.data_ptr<float>(), y.data_ptr<float>(),
                                      std::size_t(weight.size(1)), 0, std::size_t(weight.size(0)));
        return y;
    }
    // mv gives a plain vector [out]; the added dimension restores the [1, out] that callers get
    // from linear.
    if (x.size(0) == 1) return at::mv(weight, x[0]).unsqueeze(0);
    return at::linear(x, weight);
}

// Reads a required size from 1 to 1,000,000. The upper bound also makes the cast to int exact, and
// it holds for the context length too.
int positive(const ModelConfig& config, const std::string& key) {
    const std::int64_t v = config.integer(key);
    if (v <= 0 || v > 1'000'000) config.fail(key, "is not a positive size");
    return static_cast<int>(v);
}

// Filled by ChatTensors' constructor, and reached through pointers to const afterwards. tensor()
// needs `file` open and adds what it loads to `bytes`; a tied output shares the embedding's
// storage without passing through it, so it is counted once.
struct ChatWeights {
    std::unique_ptr<SafeTensorsFile> file;
    ChatDimensions dims;
    at::Tensor embedding;  // [vocabulary, width]
    at::Tensor output;     // [vocabulary, width]: the embedding itself when tied
    at::Tensor finalNorm;
    std::vector<ChatLayer> layers;
    at::Tensor inverseFrequencies;  // [headWidth / 2]
    std::int64_t bytes = 0;

    // A matrix the checkpoint stores in bfloat16 stays so (exactly its values, half the
    // memory); everything else becomes float32.
    at::Tensor tensor(const std::string& name, const std::vector<std::int64_t>& shape) {
        // The file is closed once the network is loaded.
        at::Tensor t = ownedWeightTensor(*file, name, shape);
        if (shape.size() == 2 && file->tensor(name).type == TensorType::bf16)
            t = t.to(at::kBFloat16).contiguous();
        bytes += t.numel() * static_cast<std::int64_t>(t.element_size());
        return t;
    }
};

// Slots 0 to fed - 1 of each cache hold the keys, already rotated, and the values of the tokens
// fed. Slots beyond are not read, as feed narrows to the filled part. The shared pointer keeps the
// weights alive even when the network object goes first.
struct ChatSessionState {
    std::shared_ptr<const ChatWeights> weights;
    std::vector<at::Tensor> keys, values;  // per layer [kv heads, capacity, head width]
    int capacity = 0;
    int fed = 0;
};

// feed changes the caches and `fed` without a lock, so one session takes one call at a time.
class ChatSessionTensors final : public ChatSessionBackend {
public:
    explicit ChatSessionTensors(std::unique_ptr<ChatSessionState> state) : state_(std::move(state)) {}
    std::vector<float> feed(std::span<const int> tokens) override;
    int fedCount() const override { return state_->fed; }
    int capacity() const override { return state_->capacity; }

private:
    std::unique_ptr<ChatSessionState> state_;
};

class ChatTensors final : public ChatNetworkBackend {
public:
    explicit ChatTensors(const std::filesystem::path& folder);
    const ChatDimensions& dimensions() const override { return weights_->dims; }
    std::int64_t weightBytes() const override { return weights_->bytes; }
    std::unique_ptr<ChatSessionBackend> session(int capacity) const override;

private:
    std::shared_ptr<const ChatWeights> weights_;
};

ChatTensors::ChatTensors(const std::filesystem::path& folder) {
    prepareTensorThreads(false, true);
    at::NoGradGuard noGrad;
    const ModelConfig config = ModelConfig::load(folder / "config.json");
    const std::string type = config.text("model_type", "");
    if (type != "llama" && type != "mistral" && type != "qwen2") {
        config.fail("model_type", "names a kind of model this decoder doesn't run (" + type + ")");
    }
    auto w = std::make_shared<ChatWeights>();
    ChatDimensions& d = w->dims;
    d.width = positive(config, "hidden_size");
    d.layers = positive(config, "num_hidden_layers");
    d.heads = positive(config, "num_attention_heads");
    // Without this key each query head has a key/value head of its own; without head_dim the width
    // is split evenly among the heads.
    d.keyValueHeads = static_cast<int>(config.integer("num_key_value_heads", d.heads));
    d.headWidth = static_cast<int>(config.integer("head_dim", d.width / d.heads));
    d.feedForward = positive(config, "intermediate_size");
    d.vocabulary = positive(config, "vocab_size");
    d.contextLength = positive(config, "max_position_embeddings");
    d.ropeTheta = config.number("rope_theta", 10000);
    d.normEpsilon = config.number("rms_norm_eps", 1e-5);
    // Query heads are shared out evenly: 32 heads with 8 key/value heads make groups of 4. The
    // head width must be even because the rotation pairs its two halves.
    if (d.keyValueHeads <= 0 || d.heads % d.keyValueHeads != 0 || d.headWidth % 2 != 0)
        config.fail("num_key_value_heads", "doesn't divide the attention heads");
    // A key that is present but null counts as no scaling. Other values are refused, since the
    // angles below come from rope_theta alone.
    if (config.root().contains("rope_scaling") && !config.root()["rope_scaling"].is_null())
        config.fail("rope_scaling", "asks for a scaling of positions this decoder doesn't do");
    const bool tied = config.root().value("tie_word_embeddings", false);

    w->file = std::make_unique<SafeTensorsFile>(folder / "model.safetensors");
    const std::int64_t qWidth = std::int64_t(d.heads) * d.headWidth;
    const std::int64_t kvWidth = std::int64_t(d.keyValueHeads) * d.headWidth;
    w->embedding = w->tensor("model.embed_tokens.weight", {d.vocabulary, d.width});
    w->output = tied ? w->embedding : w->tensor("lm_head.weight", {d.vocabulary, d.width});
    w->finalNorm = w->tensor("model.norm.weight", {d.width});
    for (int l = 0; l < d.layers; ++l) {
        const std::string p = "model.layers." + std::to_string(l) + ".";
        ChatLayer layer;
        layer.attentionNorm = w->tensor(p + "input_layernorm.weight", {d.width});
        layer.query = w->tensor(p + "self_attn.q_proj.weight", {qWidth, d.width});
        layer.key = w->tensor(p + "self_attn.k_proj.weight", {kvWidth, d.width});
        layer.value = w->tensor(p + "self_attn.v_proj.weight", {kvWidth, d.width});
        layer.out = w->tensor(p + "self_attn.o_proj.weight", {d.width, qWidth});
        layer.feedNorm = w->tensor(p + "post_attention_layernorm.weight", {d.width});
        layer.gate = w->tensor(p + "mlp.gate_proj.weight", {d.feedForward, d.width});
        layer.up = w->tensor(p + "mlp.up_proj.weight", {d.feedForward, d.width});
        layer.down = w->tensor(p + "mlp.down_proj.weight", {d.width, d.feedForward});
        w->layers.push_back(std::move(layer));
    }
    // The weights are copies: the mapping is no longer needed.
    w->file.reset();
    // One frequency for each pair of elements, falling from 1. With a theta of 10000 and a head
    // width of 8 they are 1, 0.1, 0.01 and 0.001. The powers are taken in double and only then
    // narrowed to float.
    w->inverseFrequencies =
        1.0 / at::pow(d.ropeTheta, at::arange(0, d.headWidth, 2, at::kDouble) / d.headWidth);
    w->inverseFrequencies = w->inverseFrequencies.to(at::kFloat);
    weights_ = std::move(w);
}

std::unique_ptr<ChatSessionBackend> ChatTensors::session(int capacity) const {
    const ChatDimensions& d = weights_->dims;
    if (capacity <= 0 || capacity > d.contextLength)
        throw ModelError("A chat session longer than the model's context");
    auto state = std::make_unique<ChatSessionState>();
    state->weights = weights_;
    state->capacity = capacity;
    // The whole capacity is reserved now, so feed can write in place and never has to grow a
    // cache. With 4 key/value heads, a capacity of 1000 and a head width of 64, each tensor takes
    // 1,024,000 bytes, and each layer has two.
    for (int l = 0; l < d.layers; ++l) {
        state->keys.push_back(at::zeros({d.keyValueHeads, capacity, d.headWidth}, at::kFloat));
        state->values.push_back(at::zeros({d.keyValueHeads, capacity, d.headWidth}, at::kFloat));
    }
    return std::make_unique<ChatSessionTensors>(std::move(state));
}

std::vector<float> ChatSessionTensors::feed(std::span<const int> tokens) {
    // One token is a row of matrix-vector products, bound by memory: more threads add little,
    // and on a busy computer their waiting for each other costs many times the product.
    prepareTensorThreads(tokens.size() == 1, true);
    at::NoGradGuard noGrad;
    if (tokens.empty()) return {};
    ChatSessionState& s = *state_;
    const ChatWeights& w = *s.weights;
    const ChatDimensions& d = w.dims;
    const auto count = static_cast<std::int64_t>(tokens.size());
    const std::int64_t start = s.fed;
    // This check and the one on the ids come before the first write to the caches, so a refused
    // call leaves the session as it was. With a capacity of 10 and 8 tokens fed, 3 more are
    // refused and 2 still fit.
    if (start + count > s.capacity) throw ModelError("The conversation is longer than its session");
    std::vector<std::int64_t> ids(tokens.begin(), tokens.end());
    for (const std::int64_t id : ids) {
        if (id < 0 || id >= d.vocabulary) throw ModelError("A token outside the model");
    }
    // The embedding may be kept in bfloat16; only the picked rows are widened, and the layers then
    // work in float32.
    at::Tensor x = w.embedding.index_select(0, at::tensor(ids, at::kLong)).to(at::kFloat);  // [t, width]

    // Positions count from the start of the conversation, not of this call, so cached keys and new
    // queries are turned on the same scale.
    const at::Tensor positions = at::arange(start, start + count, at::kFloat);
    const at::Tensor angles = at::outer(positions, w.inverseFrequencies);
    const at::Tensor both = at::cat({angles, angles}, -1);  // [t, head width]
    const at::Tensor cos = both.cos(), sin = both.sin();
    const std::int64_t group = d.heads / d.keyValueHeads;
    const std::int64_t total = start + count;
    at::Tensor mask;
    // Keeps a token from seeing later ones of the same call. With 2 tokens cached and 3 new,
    // triu(3) leaves -infinity in columns 3 and 4 of the first row, column 4 of the second and
    // none of the third, and zeros elsewhere. A single token has nothing after it, so it needs no
    // mask.
    if (count > 1) mask = at::full({count, total}, -INFINITY, at::kFloat).triu(start + 1);
    const double scale = 1.0 / std::sqrt(double(d.headWidth));

    for (std::size_t l = 0; l < w.layers.size(); ++l) {
        const ChatLayer& layer = w.layers[l];
        const at::Tensor h = rmsNorm(x, layer.attentionNorm, d.normEpsilon);
        at::Tensor q = project(h, layer.query).view({count, d.heads, d.headWidth}).transpose(0, 1);
        at::Tensor k = project(h, layer.key)
                           .view({count, d.keyValueHeads, d.headWidth})
                           .transpose(0, 1);
        const at::Tensor v = project(h, layer.value)
                                 .view({count, d.keyValueHeads, d.headWidth})
                                 .transpose(0, 1);
        q = q * cos + rotateHalf(q) * sin;
        k = k * cos + rotateHalf(k) * sin;
        // The new keys and values are stored before the product, because a token also attends to
        // itself. `fed` moves only after the last layer, so a call that throws midway has its
        // slots overwritten by the next one.
        s.keys[l].narrow(1, start, count).copy_(k);
        s.values[l].narrow(1, start, count).copy_(v);
        // A key/value head's query heads as rows of one product: broadcasting the cache over
        // them would copy it every step.
        const at::Tensor keys = s.keys[l].narrow(1, 0, total);      // [kv,n,d]
        const at::Tensor values = s.values[l].narrow(1, 0, total);  // [kv,n,d]
        // Neighbouring query heads share a key/value head. With 8 heads, 2 key/value heads and 3
        // tokens, [8, 3, d] becomes [2, 12, d], heads 0 to 3 falling to the first. Scaling the
        // queries here equals scaling the scores.
        const at::Tensor grouped =
            (q * scale).reshape({d.keyValueHeads, group * count, d.headWidth});
        at::Tensor scores = at::bmm(grouped, keys.transpose(1, 2));  // [kv,g·t,n]
        if (mask.defined())
            scores = (scores.view({d.keyValueHeads, group, count, total}) + mask)
                         .view({d.keyValueHeads, group * count, total});
        // The reshape to [heads, t, d] undoes the grouping; the transpose must come before the
        // last reshape, so that each token's heads end up side by side in its row.
        const at::Tensor attended = at::bmm(at::softmax(scores, -1), values)  // [kv,g·t,d]
                                        .reshape({d.heads, count, d.headWidth})
                                        .transpose(0, 1)
                                        .reshape({count, d.heads * d.headWidth});
        x = x + project(attended, layer.out);
        const at::Tensor f = rmsNorm(x, layer.feedNorm, d.normEpsilon);
        x = x + project(at::silu(project(f, layer.gate)) * project(f, layer.up), layer.down);
    }
    s.fed = static_cast<int>(total);
    // Only the last token's row is scored. The rows before it were needed for the cache alone, and
    // the output matrix is large.
    const at::Tensor last = rmsNorm(x.narrow(0, count - 1, 1), w.finalNorm, d.normEpsilon);
    const at::Tensor logits = project(last, w.output).contiguous();
    const float* data = logits.data_ptr<float>();
    return std::vector<float>(data, data + logits.numel());
}

}  // namespace

// Loading and checking happen in the constructor, so a checkpoint that doesn't fit fails here and
// not at the first session.
std::unique_ptr<ChatNetworkBackend> openChatTensors(const std::filesystem::path& folder) {
    return std::make_unique<ChatTensors>(folder);
}

}  // namespace pelmora::ml
