/*
 * Runs a SAM image-segmentation network on ATen tensors, from the weights in a model folder to
 * mask logits for boxes. The constructor reads the configuration, loads the weights into one
 * SamWeights and then closes the weights file; after that the network is read through a pointer to
 * const. A request resizes, normalises and pads the picture, and the encoder turns it into an
 * embedding on a grid of patches. `segment` encodes once per call and decodes once per box, then
 * brings the chosen mask back to the size asked for, while `imageEmbedding` stops after the
 * encoder.
 */
#include "platform/ml/tensors/TensorFamilies.h"

#include <ATen/TensorOperators.h>
#include <ATen/core/Tensor.h>
#include <ATen/ops/_upsample_bilinear2d_aa.h>
#include <ATen/ops/add.h>
#include <ATen/ops/arange.h>
#include <ATen/ops/baddbmm.h>
#include <ATen/ops/bmm.h>
#include <ATen/ops/cat.h>
#include <ATen/ops/constant_pad_nd.h>
#include <ATen/ops/conv2d.h>
#include <ATen/ops/conv_transpose2d.h>
#include <ATen/ops/einsum.h>
#include <ATen/ops/empty.h>
#include <ATen/ops/from_blob.h>
#include <ATen/ops/gelu.h>
#include <ATen/ops/layer_norm.h>
#include <ATen/ops/linear.h>
#include <ATen/ops/matmul.h>
#include <ATen/ops/relu.h>
#include <ATen/ops/softmax.h>
#include <ATen/ops/stack.h>
#include <ATen/ops/tensor.h>
#include <ATen/ops/upsample_bicubic2d.h>
#include <ATen/ops/upsample_bilinear2d.h>
#include <ATen/ops/upsample_linear1d.h>
#include <c10/core/InferenceMode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/ml/ModelConfig.h"
#include "platform/ml/SafeTensors.h"
#include "platform/ml/sam/SamBackend.h"
#include "platform/ml/tensors/TensorRuntime.h"
#include "platform/ml/tensors/WeightTensor.h"

namespace pelmora::ml {

namespace {

// The product is in the weights' type (the encoder's may be bfloat16), and so is its result.
struct SamLinear {
    at::Tensor weight, bias;
    at::Tensor operator()(const at::Tensor& x) const { return at::linear(x.to(weight.scalar_type()), weight, bias); }
};

// Normalises over the last dimension, whose length is taken from the weight. Image-shaped tensors
// must therefore go through `channels`, which moves the channels last and back again; its result
// is a permuted view, not contiguous memory.
struct SamNorm {
    at::Tensor weight, bias;
    double epsilon = 1e-6;
    at::Tensor operator()(const at::Tensor& x) const {
        return at::layer_norm(x, {weight.size(0)}, weight, bias, epsilon);
    }
    // Over the channels of [n, channels, rows, columns].
    at::Tensor channels(const at::Tensor& x) const { return (*this)(x.permute({0, 2, 3, 1})).permute({0, 3, 1, 2}); }
};

// One transformer layer of the encoder. Both norms are applied before their step (attention, then
// the `up`/`down` layers), and the step's result is added to the unnormalised input. `qkv` yields
// queries, keys and values side by side in one product, 3 · width wide.
struct EncoderBlock {
    SamNorm norm1, norm2;
    SamLinear qkv, proj, up, down;
    // The relative positions' terms for the side attended over (the grid or a window):
    // [side, side, head width], in the type of the products.
    at::Tensor rowPositions, columnPositions;
    // Attends over the whole grid instead of windows. The position tables must have been built for
    // the matching side: the grid here, the window otherwise.
    bool global = false;
};

// The three input projections go from the decoder's width to an inner width, and `out` comes back
// from it, so the result can be added to the queries whatever the inner width is.
struct DecoderAttention {
    SamLinear query, key, value, out;
};

// One decoder layer: the tokens attend to themselves, then to the image, pass through `up` and
// `down`, and last the image attends to the updated tokens. Unlike in the encoder, the norms
// follow the residual sums, one per step in that order.
struct TwoWayBlock {
    DecoderAttention self, tokenToImage, imageToToken;
    SamNorm norm1, norm2, norm3, norm4;
    SamLinear up, down;
};

// proj_in, the hidden layers, proj_out, with ReLU between.
struct FeedForward {
    SamLinear in;
    std::vector<SamLinear> hidden;
    SamLinear out;
    at::Tensor operator()(at::Tensor x) const {
        x = at::relu(in(x));
        for (const SamLinear& layer : hidden) x = at::relu(layer(x));
        return out(x);
    }
};

// The table of relative positions for `side` query and key positions: [side, side, width],
// resampled (linearly) when the checkpoint's table was made for another side.
at::Tensor relativePositions(const at::Tensor& table, std::int64_t side) {
    // Two positions on a side differ by -(side - 1) to side - 1, so a window of 14 needs 27
    // entries, for offsets -13 to 13.
    const std::int64_t length = 2 * side - 1;
    at::Tensor resized = table;
    if (table.size(0) != length) {
        // The resampling works along the last dimension of [batch, channels, length], so [length,
        // width] is turned to [1, width, length] for it and turned back afterwards.
        resized = at::upsample_linear1d(table.transpose(0, 1).unsqueeze(0), {length}, false)
                      .squeeze(0)
                      .transpose(0, 1)
                      .contiguous();
    }
    const at::Tensor places = at::arange(side, at::kLong);
    // Query position minus key position, shifted so that the smallest offset is entry 0. With side
    // 3, query 0 and key 2 give 0, equal positions give 2, and query 2 with key 0 gives 4.
    // Swapping the two terms would mirror the table.
    const at::Tensor offsets = places.unsqueeze(1) - places.unsqueeze(0) + (side - 1);
    return resized.index(c10::List<c10::optional<at::Tensor>>({offsets}));
}

// The largest share of attention logits computed at once (floats): a global layer's logits at
// 1024 pixels are 64 MiB per head, at 512 all heads take 48 MiB.
constexpr std::int64_t kMostLogits = std::int64_t(1) << 20;

// The most threads the bfloat16 products and the attention take. Each of their steps makes the
// threads meet, and on a busy processor (more runnable threads than cores) a meeting waits for
// the threads not running: there the encoder at 512 took 0.6 s on 4 threads, 2 s on 8 and
// 18 s on 13, where float32 on 13 took 2–3 s.
constexpr int kMostWideThreads = 4;

// Multi-head self-attention of [batch, rows, columns, 3 · width] queries, keys and values with
// the decomposed relative positions added to the logits, before the output projection: all
// heads of all windows in one batch of products (as few batches as the logits' room allows),
// the positions' terms added as the products' starting values. In the type of `qkv` (the
// softmax's sums are float32 in either).
at::Tensor encoderAttention(const EncoderBlock& b, const at::Tensor& qkv, int heads) {
    // The rows and columns must equal the sides the block's position tables were built for, as the
    // einsums below match them by size.
    const std::int64_t batch = qkv.size(0), rows = qkv.size(1), columns = qkv.size(2), width = qkv.size(3) / 3;
    const std::int64_t headWidth = width / heads, tokens = rows * columns, count = batch * heads;
    // [3, batch · heads, tokens, headWidth]
    const at::Tensor split =
        qkv.view({batch, tokens, 3, heads, headWidth}).permute({2, 0, 3, 1, 4}).reshape({3, count, tokens, headWidth});
    const at::Tensor q = split[0], k = split[1], v = split[2];
    const at::Tensor& rowTable = b.rowPositions;
    const at::Tensor& columnTable = b.columnPositions;
    const double scale = 1.0 / std::sqrt(double(headWidth));
    // Heads per batch of products. A window of 14 has 196 tokens and 38416 logits per head, so 27
    // heads go at once; a grid of 64 has 4096 tokens, the division gives 0, and the maximum keeps
    // the loop advancing one head at a time.
    const std::int64_t step = std::max<std::int64_t>(1, kMostLogits / (tokens * tokens));
    at::Tensor out = at::empty({count, tokens, headWidth}, q.options());
    for (std::int64_t first = 0; first < count; first += step) {
        const std::int64_t n = std::min(step, count - first);
        const at::Tensor qs = q.narrow(0, first, n);
        // The queries laid out by row and column again, so that a query meets the row table by its
        // row and the column table by its column.
        const at::Tensor placed = qs.view({n, rows, columns, headWidth});
        // The two terms are summed from float32: the tensor library's broadcast sum of
        // bfloat16 ones takes several times as long.
        const at::Tensor byRow = at::einsum("bhwc,hkc->bhwk", {placed, rowTable}).to(at::kFloat);
        const at::Tensor byColumn = at::einsum("bhwc,wkc->bhwk", {placed, columnTable}).to(at::kFloat);
        // Indexed by the query's row and column, then the key's row and column. Flattening each
        // pair gives the [tokens, tokens] layout of the logits without moving data.
        at::Tensor positions = at::empty({n, rows, columns, rows, columns}, q.options());
        // `byRow` lacks the key's column and `byColumn` the key's row; the two inserted dimensions
        // of size 1 let the sum broadcast over both. The float32 sum is written in the type of the
        // queries, which the product below needs.
        at::add_out(positions, byRow.unsqueeze(4), byColumn.unsqueeze(3));
        // Computes positions + scale · q · kᵀ in one step. The scale applies to the product alone;
        // the position terms enter unscaled.
        const at::Tensor logits =
            at::baddbmm(positions.view({n, tokens, tokens}), qs, k.narrow(0, first, n).transpose(1, 2), 1.0, scale);
        at::Tensor chunk = out.narrow(0, first, n);
        // `chunk` is a view into `out`, so the product lands in its final place and nothing needs
        // to be joined after the loop.
        at::bmm_out(chunk, at::softmax(logits, -1), v.narrow(0, first, n));
    }
    // The heads are moved next to their own widths before the two are merged, otherwise the values
    // of different tokens would be mixed.
    return out.view({batch, heads, rows, columns, headWidth}).permute({0, 2, 3, 1, 4}).reshape(
        {batch, rows, columns, width});
}

// Attention in the mask decoder: projections to `inner` widths (half for the cross ones).
at::Tensor decoderAttend(const DecoderAttention& a, const at::Tensor& query, const at::Tensor& keys,
                         const at::Tensor& values, int heads) {
    // There is no batch dimension here: queries are [n, width], keys and values [m, width] with
    // the same m. The inner width is read from the projected query, so one function serves self-
    // and cross-attention.
    const at::Tensor q = a.query(query), k = a.key(keys), v = a.value(values);
    const std::int64_t n = q.size(0), m = k.size(0), inner = q.size(1), headWidth = inner / heads;
    // Heads become the batch dimension: an inner width of 128 with 8 heads gives [8, n, 16]. The
    // inner width has to be a multiple of the heads for this view to work.
    const at::Tensor qh = q.view({n, heads, headWidth}).transpose(0, 1);
    const at::Tensor kh = k.view({m, heads, headWidth}).transpose(0, 1);
    const at::Tensor vh = v.view({m, heads, headWidth}).transpose(0, 1);
    // The softmax runs over the keys, so a query's weights over the m keys sum to 1.
    const at::Tensor weights = at::softmax(at::bmm(qh, kh.transpose(1, 2)) / std::sqrt(double(headWidth)), -1);
    return a.out(at::bmm(weights, vh).transpose(0, 1).reshape({n, inner}));
}

// The network's sizes, weights and forward passes. The constructor of SamTensors replaces most of
// the sizes given here with the configuration's, and has to do so before loading, since the
// helpers below read `decoderWidth` for their shapes.
struct SamWeights {
    std::shared_ptr<SafeTensorsFile> file;
    int width = 768, heads = 12, patch = 16, window = 14, grid = 64, side = 1024;
    int decoderWidth = 256, decoderHeads = 8;
    at::ScalarType products = at::kFloat;  // of the encoder's matrix products
    // Per-channel values for pixels scaled to 0–1; they stay in force unless the preprocessor's
    // configuration gives three of both.
    std::array<float, 3> mean{0.485f, 0.456f, 0.406f}, deviation{0.229f, 0.224f, 0.225f};
    at::Tensor patchWeight, patchBias, positions;  // positions [1, grid, grid, width]
    std::vector<EncoderBlock> blocks;
    at::Tensor neck1, neck2;
    SamNorm neckNorm1, neckNorm2;
    at::Tensor fourier;  // [2, decoderWidth / 2]
    std::array<at::Tensor, 4> pointEmbeddings;
    at::Tensor noMask;
    at::Tensor outputTokens;  // the IoU token, then the mask tokens
    std::vector<TwoWayBlock> twoWay;
    DecoderAttention finalAttention;
    SamNorm finalNorm;
    at::Tensor upWeight1, upBias1, upWeight2, upBias2;
    SamNorm upNorm;
    std::vector<FeedForward> hypernetworks;
    FeedForward iouHead;

    // The file is closed once the network is loaded.
    at::Tensor tensor(const std::string& name, const std::vector<std::int64_t>& shape) const {
        // Usable during loading alone, since `file` is null afterwards. The shape is the one the
        // checkpoint has, not the one wanted after resampling.
        return ownedWeightTensor(*file, name, shape);
    }
    // Output width comes first, as in the stored weight's [out, in]. Weight and bias get the same
    // type, which at::linear needs.
    SamLinear linear(const std::string& name, std::int64_t out, std::int64_t in,
                     at::ScalarType type = at::kFloat) const {
        return {tensor(name + ".weight", {out, in}).to(type), tensor(name + ".bias", {out}).to(type)};
    }
    SamNorm norm(const std::string& name, std::int64_t n, double epsilon) const {
        return {tensor(name + ".weight", {n}), tensor(name + ".bias", {n}), epsilon};
    }
    // `inner` is the width the heads share; the projections start and end at `decoderWidth`, so
    // that must be set first.
    DecoderAttention attention(const std::string& name, std::int64_t inner) const {
        const std::int64_t w = decoderWidth;
        return {linear(name + ".q_proj", inner, w), linear(name + ".k_proj", inner, w),
                linear(name + ".v_proj", inner, w), linear(name + ".out_proj", w, inner)};
    }
    FeedForward feedForward(const std::string& name, std::int64_t hiddenWidth, std::int64_t out,
                            std::int64_t depth) const {
        FeedForward f;
        f.in = linear(name + ".proj_in", hiddenWidth, decoderWidth);
        // `depth` counts the first and last projections too: a depth of 3 adds one hidden layer,
        // and 2 or less adds none.
        for (std::int64_t i = 0; i + 2 < depth; ++i)
            f.hidden.push_back(linear(name + ".layers." + std::to_string(i), hiddenWidth, hiddenWidth));
        f.out = linear(name + ".proj_out", out, hiddenWidth);
        return f;
    }

    // Random Fourier features of points in unit coordinates [n, 2] (x, y) → [n, decoderWidth].
    at::Tensor fourierFeatures(const at::Tensor& unit) const {
        // Unit coordinates are moved from 0–1 to -1–1 before the projection [n, 2] · [2,
        // decoderWidth / 2]. Sines and cosines side by side restore the full width. The centre
        // (0.5, 0.5) maps to zeros, so its sines are 0 and its cosines 1.
        const at::Tensor projected = at::matmul(unit * 2 - 1, fourier) * (2 * std::numbers::pi);
        return at::cat({projected.sin(), projected.cos()}, -1);
    }

    // [1, 3, side, side] normalised and padded → [1, decoderWidth, grid, grid].
    at::Tensor encode(const at::Tensor& input) const {
        // The tensor library's own operations run on the calling thread and the float32
        // products on the matrix library's threads; the bfloat16 products (oneDNN, on the
        // tensor library's threads) and the attention around them on a few.
        const bool wide = products == at::kBFloat16;
        // The thread setting is an object local to the lambda, so it is held for this one product
        // and released on return.
        const auto product = [wide](const SamLinear& linear, const at::Tensor& x) {
            const WideTensorOperations threads(wide, kMostWideThreads);
            return linear(x);
        };
        const auto attention = [&](const EncoderBlock& b, const at::Tensor& qkv) {
            const WideTensorOperations threads(wide, kMostWideThreads);
            return encoderAttention(b, qkv, heads);
        };
        // The stride equals the patch, so patches don't overlap and each gives one token: 1024
        // pixels with patches of 16 make a 64 × 64 grid. Channels go last, as the norms and linear
        // layers work on the last dimension.
        at::Tensor x = at::conv2d(input, patchWeight, patchBias, {patch, patch}).permute({0, 2, 3, 1});
        x = (x + positions).contiguous();
        for (const EncoderBlock& b : blocks) {
            // Shares storage with `x` without a copy. That holds because `x` is reassigned below
            // and not changed in place.
            const at::Tensor shortcut = x;
            const at::Tensor qkv = product(b.qkv, b.norm1(x));
            at::Tensor y;
            if (b.global) {
                y = attention(b, qkv);
            } else {
                // Windows of window × window tokens, the grid padded to whole windows. The padding
                // is zeros after the norm, so its queries, keys and values are the projection's
                // bias: set, not computed; its outputs are dropped before the output projection.
                const std::int64_t g = grid, padded = (g + window - 1) / window * window, n = padded / window;
                at::Tensor full = qkv;
                if (padded != g) {
                    // An expanded tensor repeats one piece of memory, so it is cloned into real
                    // storage before the computed values are copied over its top left part.
                    full = b.qkv.bias.view({1, 1, 1, 3 * width}).expand({1, padded, padded, 3 * width}).clone();
                    full.narrow(1, 0, g).narrow(2, 0, g).copy_(qkv);
                }
                // Splits rows and columns into (window, place in window), then brings the two
                // window indices together so that they can become the batch: [n · n, window,
                // window, 3 · width].
                full = full.view({1, n, window, n, window, 3 * width}).permute({0, 1, 3, 2, 4, 5}).reshape(
                    {n * n, window, window, 3 * width});
                y = attention(b, full);
                // Undoes the split. The permutation swaps dimensions 2 and 3, which makes it its
                // own inverse.
                y = y.view({1, n, n, window, window, width}).permute({0, 1, 3, 2, 4, 5}).reshape(
                    {1, padded, padded, width});
                if (padded != g) y = y.narrow(1, 0, g).narrow(2, 0, g);
            }
            // The residual stream stays float32 (a sum with a bfloat16 product is float32).
            x = shortcut + product(b.proj, y);
            // Reads the `x` that already includes the attention's result, so the two residual
            // steps can't be merged or reordered.
            x = x + product(b.down, at::gelu(product(b.up, b.norm2(x))));
        }
        // The convolutions of the neck expect channels first. They run in float32, as do their
        // weights.
        x = x.permute({0, 3, 1, 2});
        x = neckNorm1.channels(at::conv2d(x, neck1));
        // Stride 1 and padding 1 around a 3 × 3 kernel keep the grid's size, which `decode` relies
        // on when it views the embedding as g · g cells.
        x = neckNorm2.channels(at::conv2d(x, neck2, {}, {1, 1}, {1, 1}));
        return x;
    }

    // Mask logits [4, 4 · grid, 4 · grid] and their predicted IoU [4] for a box in the padded
    // input's pixels: the single answer, then the three of the ambiguous prompt.
    std::pair<at::Tensor, at::Tensor> decode(const at::Tensor& embedding, const SamBox& box) const {
        const std::int64_t w = decoderWidth, g = grid;
        // The half pixel moves a corner to the centre of its pixel, then the padded side scales it
        // to 0–1: at a side of 1024, x = 511.5 becomes 0.5. Dividing by the picture's own size
        // instead would disagree with the grid positions below.
        const at::Tensor corners =
            at::tensor(std::vector<float>{box.x0 + 0.5f, box.y0 + 0.5f, box.x1 + 0.5f, box.y1 + 0.5f}).view({2, 2}) /
            double(side);
        at::Tensor prompt = fourierFeatures(corners);
        // Tells the two corners apart: embedding 2 is added to the first (x0, y0), embedding 3 to
        // the second (x1, y1).
        prompt = prompt + at::cat({pointEmbeddings[2], pointEmbeddings[3]}, 0);
        // Row 0 is the IoU token, rows 1 to 4 the mask tokens, rows 5 and 6 the box corners. The
        // reads at the end of this method depend on that order.
        const at::Tensor tokens = at::cat({outputTokens, prompt}, 0);  // [7, w]

        // Cell centres in the same unit coordinates as the corners: with 64 cells the first lies
        // at 0.5 / 64 ≈ 0.0078.
        const at::Tensor centres = (at::arange(g, at::kFloat) + 0.5) / double(g);
        // The first part varies along the columns (x), the second along the rows (y), giving (x,
        // y) pairs in row order like the cells of `keys`.
        const at::Tensor grid2 = at::stack({centres.unsqueeze(0).expand({g, g}), centres.unsqueeze(1).expand({g, g})}, -1);
        const at::Tensor imagePositions = fourierFeatures(grid2.reshape({g * g, 2}));  // [g·g, w]
        // Folds rows and columns into one list of cells, [g · g, w]. The view works on the neck's
        // permuted output because rows and columns are still adjacent in its memory. `noMask` is
        // broadcast to the cells, as the prompt here is a box without a mask.
        at::Tensor keys = (embedding.view({w, g * g}).transpose(0, 1) + noMask).contiguous();
        at::Tensor queries = tokens;
        for (std::size_t i = 0; i < twoWay.size(); ++i) {
            const TwoWayBlock& b = twoWay[i];
            if (i == 0) {
                // The first layer's tokens are their own positions: no residual, no positions.
                queries = decoderAttend(b.self, queries, queries, queries, decoderHeads);
            } else {
                // The original tokens serve as positions: they are added to queries and keys at
                // each attention, while the values stay without them.
                const at::Tensor q = queries + tokens;
                queries = queries + decoderAttend(b.self, q, q, queries, decoderHeads);
            }
            queries = b.norm1(queries);
            queries = b.norm2(queries + decoderAttend(b.tokenToImage, queries + tokens, keys + imagePositions, keys,
                                                      decoderHeads));
            queries = b.norm3(queries + b.down(at::relu(b.up(queries))));
            // Uses the queries already updated by this layer, and the next layer's tokens then
            // read the updated image cells. Moving this step up would feed it the previous layer's
            // tokens.
            keys = b.norm4(keys + decoderAttend(b.imageToToken, keys + imagePositions, queries + tokens, queries,
                                                decoderHeads));
        }
        queries = finalNorm(queries + decoderAttend(finalAttention, queries + tokens, keys + imagePositions, keys,
                                                    decoderHeads));

        at::Tensor up = keys.transpose(0, 1).reshape({1, w, g, g});
        // This and the second transposed convolution each double the side while the channels
        // shrink: for a width of 256 and a grid of 64, 256 × 64² becomes 64 × 128² and then 32 ×
        // 256².
        up = at::conv_transpose2d(up, upWeight1, upBias1, {2, 2});
        up = at::gelu(upNorm.channels(up));
        up = at::gelu(at::conv_transpose2d(up, upWeight2, upBias2, {2, 2}));  // [1, c, 4g, 4g]
        const std::int64_t c = up.size(1);
        // One weight vector per mask, made from that mask's token; the offset of 1 steps over the
        // IoU token.
        std::vector<at::Tensor> hyper;
        for (std::size_t i = 0; i < hypernetworks.size(); ++i)
            hyper.push_back(hypernetworks[i](queries[std::int64_t(1 + i)]));
        // [masks, c] · [c, 16 · g · g]: a mask is the sum of the upscaled channels weighted by its
        // vector, so the hypernetworks' output width has to equal `c`.
        const at::Tensor masks = at::matmul(at::stack(hyper, 0), up.view({c, 16 * g * g})).view({-1, 4 * g, 4 * g});
        // The IoU token alone yields the scores of all the masks, in the order of the masks.
        return {masks, iouHead(queries[0])};
    }
};

// Couples the network with picture preparation and the mapping of boxes and masks between
// coordinate systems. Its methods are const and keep their intermediate tensors local to the call.
class SamTensors final : public SamNetworkBackend {
public:
    SamTensors(const std::filesystem::path& folder, int longestEdge, SamProducts products);
    std::pair<int, int> inputSize(int width, int height) const override;
    int longestEdge() const override { return longestEdge_; }
    bool bfloat16Products() const override { return weights_->products == at::kBFloat16; }
    std::vector<SamMask> segment(const std::uint8_t* rgb, int width, int height, int stride,
                                 const std::vector<SamBox>& boxes, int maskWidth, int maskHeight,
                                 SamOutput output) const override;
    std::vector<float> imageEmbedding(const std::uint8_t* rgb, int width, int height, int stride) const override;

private:
    std::shared_ptr<const SamWeights> weights_;
    // Equal to the weights' `side` once constructed, and a multiple of the patch size.
    int longestEdge_ = 1024;
};

SamTensors::SamTensors(const std::filesystem::path& folder, int longestEdge, SamProducts products) {
    const ModelConfig config = ModelConfig::load(folder / "config.json");
    const ModelConfig preprocessor = ModelConfig::load(folder / "preprocessor_config.json");
    const ModelConfig vision(config.root().value("vision_config", nlohmann::json::object()), "config.json vision_config");
    const ModelConfig decoder(config.root().value("mask_decoder_config", nlohmann::json::object()),
                              "config.json mask_decoder_config");
    auto w = std::make_shared<SamWeights>();
    w->file = std::make_shared<SafeTensorsFile>(folder / "model.safetensors");
    w->width = int(vision.integer("hidden_size"));
    w->heads = int(vision.integer("num_attention_heads"));
    w->patch = int(vision.integer("patch_size"));
    w->window = int(vision.integer("window_size"));
    const int checkpointSide = int(vision.integer("image_size"));
    const std::int64_t layers = vision.integer("num_hidden_layers");
    const std::int64_t mlp = vision.integer("mlp_dim");
    const std::int64_t outputWidth = vision.integer("output_channels");
    const double visionEpsilon = vision.number("layer_norm_eps", 1e-6);
    std::vector<std::int64_t> globals = vision.integers("global_attn_indexes");
    w->decoderWidth = int(decoder.integer("hidden_size"));
    w->decoderHeads = int(decoder.integer("num_attention_heads"));
    const double decoderEpsilon = decoder.number("layer_norm_eps", 1e-6);
    // One more than the multimask answers, for the single answer at index 0. The check below
    // insists on 4 in total, the count that the choice in `segment` is written for.
    const std::int64_t masks = decoder.integer("num_multimask_outputs") + 1;
    // These are conditions the later arithmetic needs: heads divide the width evenly, the
    // checkpoint's side is whole patches, the neck's output fits the decoder, and an even decoder
    // width can be split into sines and cosines.
    if (w->width <= 0 || w->heads <= 0 || w->width % w->heads != 0 || w->patch <= 0 || w->window <= 0 ||
        checkpointSide % w->patch != 0 || outputWidth != w->decoderWidth || w->decoderHeads <= 0 ||
        w->decoderWidth % 2 != 0 || masks != 4 || config.text("model_type", "sam") != "sam") {
        config.fail("vision_config", "describes a SAM this code doesn't know");
    }

    // `value` returns a copy here; binding it to a const reference keeps that temporary alive to
    // the end of the constructor.
    const nlohmann::json& size = preprocessor.root().value("size", nlohmann::json::object());
    // The side is chosen in this order: a positive argument, the preprocessor's longest edge, the
    // side the checkpoint was made for.
    longestEdge_ = size.value("longest_edge", checkpointSide);
    if (longestEdge > 0) longestEdge_ = longestEdge;
    // The encoder works on whole patches.
    longestEdge_ = std::max(w->patch, longestEdge_ / w->patch * w->patch);
    // Both come from the rounded edge, so side = grid · patch holds exactly: 1000 with patches of
    // 16 is cut to 992 and 62 cells. An edge shorter than a patch is raised to one patch.
    w->side = longestEdge_;
    w->grid = longestEdge_ / w->patch;
    const nlohmann::json& mean = preprocessor.root().value("image_mean", nlohmann::json::array());
    const nlohmann::json& deviation = preprocessor.root().value("image_std", nlohmann::json::array());
    if (mean.size() == 3 && deviation.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            w->mean[i] = mean[i].get<float>();
            w->deviation[i] = deviation[i].get<float>();
        }
    }

    // Opened before the first tensor is loaded, so the weights are created without autograd
    // tracking.
    c10::InferenceMode inference;
    // The wide type needs both the caller's wish for speed and native support; otherwise the
    // products stay float32. It must be settled before the layers are loaded, as their weights are
    // converted to it.
    if (products == SamProducts::fastest && nativeBFloat16Products()) w->products = at::kBFloat16;
    const at::ScalarType type = w->products;
    const std::int64_t width = w->width, checkpointGrid = checkpointSide / w->patch;
    const std::int64_t headWidth = width / w->heads;
    w->patchWeight = w->tensor("vision_encoder.patch_embed.projection.weight", {width, 3, w->patch, w->patch});
    w->patchBias = w->tensor("vision_encoder.patch_embed.projection.bias", {width});
    // Asked for at the checkpoint's grid, the shape it is stored in; it is fitted to the working
    // grid afterwards.
    w->positions = w->tensor("vision_encoder.pos_embed", {1, checkpointGrid, checkpointGrid, width});
    if (w->grid != checkpointGrid) {
        // Another working size: the absolute positions resampled to its grid.
        w->positions = at::upsample_bicubic2d(w->positions.permute({0, 3, 1, 2}), {w->grid, w->grid}, false)
                           .permute({0, 2, 3, 1})
                           .contiguous();
    }
    for (std::int64_t i = 0; i < layers; ++i) {
        const std::string p = "vision_encoder.layers." + std::to_string(i) + ".";
        EncoderBlock b;
        b.global = std::find(globals.begin(), globals.end(), i) != globals.end();
        // `span` is the side the stored table was made for, `side` the one used here. They differ
        // for global layers alone: working at 512 with a checkpoint of 1024 and patches of 16
        // resamples 127 entries to 63, while windows keep their tables.
        const std::int64_t span = b.global ? checkpointGrid : w->window;
        const std::int64_t side = b.global ? w->grid : w->window;
        b.norm1 = w->norm(p + "layer_norm1", width, visionEpsilon);
        b.norm2 = w->norm(p + "layer_norm2", width, visionEpsilon);
        b.qkv = w->linear(p + "attn.qkv", 3 * width, width, type);
        b.proj = w->linear(p + "attn.proj", width, width, type);
        // The conversion comes after the resampling, so the interpolation isn't done in the
        // reduced precision of the products.
        b.rowPositions = relativePositions(w->tensor(p + "attn.rel_pos_h", {2 * span - 1, headWidth}), side).to(type);
        b.columnPositions =
            relativePositions(w->tensor(p + "attn.rel_pos_w", {2 * span - 1, headWidth}), side).to(type);
        b.up = w->linear(p + "mlp.lin1", mlp, width, type);
        b.down = w->linear(p + "mlp.lin2", width, mlp, type);
        w->blocks.push_back(std::move(b));
    }
    const std::int64_t dw = w->decoderWidth;
    w->neck1 = w->tensor("vision_encoder.neck.conv1.weight", {dw, width, 1, 1});
    w->neck2 = w->tensor("vision_encoder.neck.conv2.weight", {dw, dw, 3, 3});
    w->neckNorm1 = w->norm("vision_encoder.neck.layer_norm1", dw, visionEpsilon);
    w->neckNorm2 = w->norm("vision_encoder.neck.layer_norm2", dw, visionEpsilon);

    w->fourier = w->tensor("shared_image_embedding.positional_embedding", {2, dw / 2});
    for (int i = 0; i < 4; ++i)
        w->pointEmbeddings[std::size_t(i)] = w->tensor("prompt_encoder.point_embed." + std::to_string(i) + ".weight", {1, dw});
    w->noMask = w->tensor("prompt_encoder.no_mask_embed.weight", {1, dw});
    // The IoU token has to stay first, as `decode` picks the tokens by row.
    w->outputTokens = at::cat({w->tensor("mask_decoder.iou_token.weight", {1, dw}),
                               w->tensor("mask_decoder.mask_tokens.weight", {masks, dw})},
                              0);
    const std::int64_t downsample = decoder.integer("attention_downsample_rate", 2);
    const std::int64_t decoderMlp = decoder.integer("mlp_dim");
    // Cross-attention works at a reduced width: 256 with a rate of 2 gives 128. The maximum avoids
    // dividing by a rate of 0.
    const std::int64_t cross = dw / std::max<std::int64_t>(1, downsample);
    for (std::int64_t i = 0; i < decoder.integer("num_hidden_layers"); ++i) {
        const std::string p = "mask_decoder.transformer.layers." + std::to_string(i) + ".";
        TwoWayBlock b;
        b.self = w->attention(p + "self_attn", dw);
        b.tokenToImage = w->attention(p + "cross_attn_token_to_image", cross);
        b.imageToToken = w->attention(p + "cross_attn_image_to_token", cross);
        b.norm1 = w->norm(p + "layer_norm1", dw, decoderEpsilon);
        b.norm2 = w->norm(p + "layer_norm2", dw, decoderEpsilon);
        b.norm3 = w->norm(p + "layer_norm3", dw, decoderEpsilon);
        b.norm4 = w->norm(p + "layer_norm4", dw, decoderEpsilon);
        b.up = w->linear(p + "mlp.lin1", decoderMlp, dw);
        b.down = w->linear(p + "mlp.lin2", dw, decoderMlp);
        w->twoWay.push_back(std::move(b));
    }
    w->finalAttention = w->attention("mask_decoder.transformer.final_attn_token_to_image", cross);
    w->finalNorm = w->norm("mask_decoder.transformer.layer_norm_final_attn", dw, decoderEpsilon);
    // Transposed convolutions store their weights as [in, out, rows, columns], the reverse of the
    // neck's [out, in, ...].
    w->upWeight1 = w->tensor("mask_decoder.upscale_conv1.weight", {dw, dw / 4, 2, 2});
    w->upBias1 = w->tensor("mask_decoder.upscale_conv1.bias", {dw / 4});
    w->upWeight2 = w->tensor("mask_decoder.upscale_conv2.weight", {dw / 4, dw / 8, 2, 2});
    w->upBias2 = w->tensor("mask_decoder.upscale_conv2.bias", {dw / 8});
    w->upNorm = w->norm("mask_decoder.upscale_layer_norm", dw / 4, decoderEpsilon);
    // Their output width, dw / 8, is the channel count after the second upscaling, which the final
    // product in `decode` multiplies with.
    for (std::int64_t i = 0; i < masks; ++i)
        w->hypernetworks.push_back(
            w->feedForward("mask_decoder.output_hypernetworks_mlps." + std::to_string(i), dw, dw / 8, 3));
    w->iouHead = w->feedForward("mask_decoder.iou_prediction_head", decoder.integer("iou_head_hidden_dim"), masks,
                                decoder.integer("iou_head_depth"));
    // Every weight is now a copy of its own: the mapping can go.
    w->file.reset();
    weights_ = std::move(w);
}

// Scales the longer side to the working edge and keeps the proportions, enlarging small pictures
// too. For 1500 × 1000 and an edge of 1024 the result is 1024 × 683 (682.67 rounded). A very thin
// picture keeps at least one pixel, and an empty one gives {0, 0}.
std::pair<int, int> SamTensors::inputSize(int width, int height) const {
    if (width <= 0 || height <= 0) return {0, 0};
    const double scale = double(longestEdge_) / std::max(width, height);
    return {std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5))};
}

// The picture resized, normalised and padded (with zeros, bottom and right) to [1, 3, side, side].
at::Tensor prepared(const SamWeights& w, const std::uint8_t* rgb, int width, int height, int stride,
                    std::pair<int, int> size) {
    // Wraps the caller's bytes without copying; the row stride skips any bytes after the pixels of
    // a row. The const_cast is there for from_blob's signature, and the conversion to float below
    // makes a copy, so the bytes aren't written.
    at::Tensor pixels = at::from_blob(const_cast<std::uint8_t*>(rgb), {height, width, 3}, {stride, 3, 1},
                                      at::TensorOptions().dtype(at::kByte));
    at::Tensor x = pixels.permute({2, 0, 1}).unsqueeze(0).to(at::kFloat).div(255.0).contiguous();
    const auto [inWidth, inHeight] = size;
    if (inWidth != width || inHeight != height)
        x = at::_upsample_bilinear2d_aa(x, at::IntArrayRef({std::int64_t(inHeight), std::int64_t(inWidth)}), false);
    const at::Tensor mean = at::tensor(std::vector<float>(w.mean.begin(), w.mean.end())).view({1, 3, 1, 1});
    const at::Tensor deviation = at::tensor(std::vector<float>(w.deviation.begin(), w.deviation.end())).view({1, 3, 1, 1});
    x = (x - mean) / deviation;
    // The amounts run from the last dimension backwards: left, right, top, bottom. Padding after
    // the normalisation makes the zeros equal to the mean colour, and keeping the picture at the
    // top left means box coordinates need scaling but no shift.
    return at::constant_pad_nd(x, {0, w.side - inWidth, 0, w.side - inHeight}, 0);
}

// Returns the embedding with channels first, decoderWidth · grid · grid floats, including the
// cells over the padding. Unusable input, such as a stride shorter than three bytes per pixel,
// gives an empty vector.
std::vector<float> SamTensors::imageEmbedding(const std::uint8_t* rgb, int width, int height, int stride) const {
    if (!rgb || width <= 0 || height <= 0 || stride < width * 3) return {};
    prepareTensorThreads(false, true);
    c10::InferenceMode inference;
    // The encoder's result is a permuted view; without `contiguous` the raw copy below would read
    // the channels interleaved.
    const at::Tensor e = weights_->encode(prepared(*weights_, rgb, width, height, stride, inputSize(width, height)))
                             .contiguous();
    return std::vector<float>(e.data_ptr<float>(), e.data_ptr<float>() + e.numel());
}

// Boxes are in pixels of the picture given, and the masks come back in the order of the boxes. No
// boxes give an empty result, though the encoder still runs.
std::vector<SamMask> SamTensors::segment(const std::uint8_t* rgb, int width, int height, int stride,
                                         const std::vector<SamBox>& boxes, int maskWidth, int maskHeight,
                                         SamOutput output) const {
    if (!rgb || width <= 0 || height <= 0 || stride < width * 3) return {};
    // If either mask dimension isn't positive, both are replaced by the picture's.
    if (maskWidth <= 0 || maskHeight <= 0) {
        maskWidth = width;
        maskHeight = height;
    }
    prepareTensorThreads(false, true);
    c10::InferenceMode inference;
    const SamWeights& w = *weights_;
    const auto size = inputSize(width, height);
    const at::Tensor embedding = w.encode(prepared(w, rgb, width, height, stride, size));
    // Taken per axis, since the rounding in `inputSize` makes them differ slightly: 1500 × 1000 at
    // 1024 gives 0.68267 across and 0.683 down.
    const double sx = double(size.first) / width, sy = double(size.second) / height;
    std::vector<SamMask> out;
    for (const SamBox& box : boxes) {
        const SamBox scaled{float(box.x0 * sx), float(box.y0 * sy), float(box.x1 * sx), float(box.y1 * sy)};
        const auto [masks, iou] = w.decode(embedding, scaled);
        // Index 0 is the single answer. Otherwise the best of the other three is taken: scores
        // 0.9, 0.7, 0.95, 0.8 lose the first, argmax finds 1 in the rest, and adding 1 back gives
        // mask 2.
        const std::int64_t best =
            output == SamOutput::single ? 0 : 1 + iou.slice(0, 1).argmax().item<std::int64_t>();
        // Low resolution → the padded input → the resized picture → the size asked for.
        at::Tensor logits = masks[best].unsqueeze(0).unsqueeze(0);
        logits = at::upsample_bilinear2d(logits, {w.side, w.side}, false);
        // Cuts the padding off, rows by the height and columns by the width. This must come before
        // the last resize, which would otherwise squeeze the padding into the mask.
        logits = logits.slice(2, 0, size.second).slice(3, 0, size.first);
        if (size.first != maskWidth || size.second != maskHeight)
            logits = at::upsample_bilinear2d(logits, {maskHeight, maskWidth}, false);
        // The crop leaves gaps between rows in memory, and the last resize may have been skipped;
        // the copy below needs the values packed.
        logits = logits.contiguous();
        SamMask mask;
        mask.width = maskWidth;
        mask.height = maskHeight;
        mask.predictedIoU = iou[best].item<float>();
        // Raw logits are copied out, with no sigmoid or threshold applied, in row order.
        mask.logits.assign(logits.data_ptr<float>(), logits.data_ptr<float>() + logits.numel());
        out.push_back(std::move(mask));
    }
    return out;
}

}  // namespace

// The way in from outside, as the class itself is local to this source. Loading happens here, so
// an exception thrown while reading the folder reaches the caller.
std::unique_ptr<SamNetworkBackend> openSamTensors(const std::filesystem::path& folder, int longestEdge,
                                                  SamProducts products) {
    return std::make_unique<SamTensors>(folder, longestEdge, products);
}

}  // namespace pelmora::ml
