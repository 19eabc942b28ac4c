#include "platform/imaging/ImageRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/core/CachePurges.h"
#include "platform/imaging/CoarseGaussian.h"
#include "platform/imaging/ImageNode.h"
#include "platform/imaging/PixelRows.h"
#include "platform/imaging/RenderReach.h"
#include "platform/imaging/RenderShortcuts.h"

namespace pelmora {
namespace {

// --- Working buffers -------------------------------------------------------------------------

// Blocks are sized in steps of 64 Ki pixels (1 MiB), so nearby sizes reuse each other.
constexpr std::int64_t kBlockStep = std::int64_t{1} << 16;
// Idle blocks kept beyond this are let go.
constexpr std::size_t kIdleLimit = std::size_t{512} << 20;

struct Block {
    cv::Mat storage;  // one row of `capacity` pixels
    std::int64_t capacity = 0;
    std::size_t bytes() const { return static_cast<std::size_t>(capacity) * 16; }
};

class BufferPool {
public:
    static BufferPool& shared() {
        // Outlives every render; under memory pressure the context's caches slot empties it.
        static BufferPool* pool = [] {
            auto* made = new BufferPool;
            CachePurges::shared().fill(CacheSlot::contextCaches, [made](PurgeLevel) {
                made->clear();
                CoarseGaussian::releaseIdleGrids();
            });
            CachePurges::shared().addLimit([made](double share) { made->setLimitShare(share); });
            return made;
        }();
        return *pool;
    }

    std::shared_ptr<Block> acquire(std::int64_t pixels) {
        const std::int64_t capacity = (pixels + kBlockStep - 1) / kBlockStep * kBlockStep;
        {
            std::lock_guard lock(mutex_);
            auto best = idle_.end();
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                if ((*it)->capacity >= capacity &&
                    (best == idle_.end() || (*it)->capacity < (*best)->capacity)) {
                    best = it;
                }
            }
            if (best != idle_.end() && (*best)->capacity <= capacity * 2) {
                std::unique_ptr<Block> block = std::move(*best);
                idle_.erase(best);
                idleBytes_ -= block->bytes();
                return wrap(std::move(block));
            }
        }
        if (capacity > std::numeric_limits<int>::max()) throw std::bad_alloc();
        auto block = std::make_unique<Block>();
        block->storage.create(1, static_cast<int>(capacity), CV_32FC4);
        block->capacity = capacity;
        std::lock_guard lock(mutex_);
        totalBytes_ += block->bytes();
        return wrap(std::move(block));
    }

    void clear() {
        std::lock_guard lock(mutex_);
        for (const auto& block : idle_) totalBytes_ -= block->bytes();
        idle_.clear();
        idleBytes_ = 0;
    }

    // Idle blocks kept at most: `share` of the full limit (lowered under memory pressure).
    void setLimitShare(double share) {
        std::lock_guard lock(mutex_);
        idleLimit_ = static_cast<std::size_t>(static_cast<double>(kIdleLimit) *
                                              (share > 0 && share < 1 ? share : 1));
        while (idleBytes_ > idleLimit_ && !idle_.empty()) {
            idleBytes_ -= idle_.back()->bytes();
            totalBytes_ -= idle_.back()->bytes();
            idle_.pop_back();
        }
    }

    std::size_t totalBytes() const {
        std::lock_guard lock(mutex_);
        return totalBytes_;
    }

private:
    std::shared_ptr<Block> wrap(std::unique_ptr<Block> block) {
        return std::shared_ptr<Block>(block.release(), [this](Block* b) { release(b); });
    }

    void release(Block* raw) {
        std::unique_ptr<Block> block(raw);
        std::lock_guard lock(mutex_);
        if (idleBytes_ + block->bytes() > idleLimit_) {
            totalBytes_ -= block->bytes();
            return;
        }
        idleBytes_ += block->bytes();
        idle_.push_back(std::move(block));
    }

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> idle_;
    std::size_t idleBytes_ = 0;
    std::size_t idleLimit_ = kIdleLimit;
    std::size_t totalBytes_ = 0;
};

// A tile of pooled memory; the block stays out of the pool while any view of it lives.
struct Buffer {
    std::shared_ptr<Block> block;
    Tile tile;
};

Buffer makeBuffer(const PixelRect& rect) {
    Buffer buffer;
    buffer.block = BufferPool::shared().acquire(rect.area());
    buffer.tile.rect = rect;
    buffer.tile.pixels = cv::Mat(static_cast<int>(rect.height), static_cast<int>(rect.width),
                                 CV_32FC4, buffer.block->storage.data);
    return buffer;
}

// The part of a tile over `rect` (which it must hold).
Tile viewOf(const Tile& tile, const PixelRect& rect) {
    if (rect.isEmpty()) return Tile{rect, cv::Mat()};
    const int col = static_cast<int>(rect.x - tile.rect.x);
    const int row = static_cast<int>(tile.rect.maxY() - rect.maxY());
    return Tile{rect, tile.pixels(cv::Rect(col, row, static_cast<int>(rect.width),
                                           static_cast<int>(rect.height)))};
}

// Clears every pixel of the tile outside `keep`.
void clearOutside(const Tile& tile, const PixelRect& keep) {
    const PixelRect inside = tile.rect.intersected(keep);
    if (inside.isEmpty()) {
        tile.pixels.setTo(cv::Scalar::all(0));
        return;
    }
    const int top = static_cast<int>(tile.rect.maxY() - inside.maxY());
    const int bottom = static_cast<int>(inside.y - tile.rect.y);
    const int left = static_cast<int>(inside.x - tile.rect.x);
    const int right = static_cast<int>(tile.rect.maxX() - inside.maxX());
    const int rows = tile.pixels.rows, cols = tile.pixels.cols;
    if (top > 0) tile.pixels.rowRange(0, top).setTo(cv::Scalar::all(0));
    if (bottom > 0) tile.pixels.rowRange(rows - bottom, rows).setTo(cv::Scalar::all(0));
    const cv::Mat middle = tile.pixels.rowRange(top, rows - bottom);
    if (left > 0) middle.colRange(0, left).setTo(cv::Scalar::all(0));
    if (right > 0) middle.colRange(cols - right, cols).setTo(cv::Scalar::all(0));
}

// --- Plan ------------------------------------------------------------------------------------

// The most inputs of a point operation that heads a chain.
constexpr std::size_t kMaxHeadInputs = 16;

struct Step {
    const ImageNode* node = nullptr;
    std::vector<int> inputs;  // step indices
    // Stages run in one pass over each row, `node` last, when the earlier ones feed only the
    // next: colour stages, and point operations of one input.
    std::vector<const ImageNode*> chain;
    // A point operation that feeds only the chain's first stage (or, without stages, `node`
    // itself): the pass writes its row first and `inputs` are then its inputs.
    const ImageNode* head = nullptr;
    // The node makes its rows for a chain, its one consumer, which takes them one at a time.
    bool feedsRows = false;

    // The node that reads `inputs`.
    const ImageNode& reader() const {
        return head ? *head : chain.empty() ? *node : *chain.front();
    }
};

// A point operation of one input whose pixels it keeps in their place: a stage of a chain as
// a colour stage is, taking and giving premultiplied rows.
bool isPointStage(const ImageNode& node) {
    return node.isPointOperation() && node.inputs.size() == 1 &&
           node.bounds == node.inputs[0]->bounds;
}

bool isChainStage(const ImageNode& node) {
    return (node.isColorStage() && node.inputs.size() == 1) || isPointStage(node);
}

// The graph's nodes, each once, inputs before the nodes that use them.
class Plan {
public:
    explicit Plan(const ImageNode& root) {
        visit(root);
        fuseColorStages();
        markRowFeeds();
    }
    const std::vector<Step>& steps() const { return steps_; }

private:
    // A stage whose input is a stage that no one else reads takes that stage over: the input's
    // step is then never asked for pixels, and no buffer passes between them. A chain whose
    // first input is a point operation read by no one else takes it as its head.
    void fuseColorStages() {
        std::vector<int> consumers(steps_.size(), 0);
        for (const Step& step : steps_)
            for (int input : step.inputs) ++consumers[std::size_t(input)];
        // Walked over the graph as built: a step's rewritten input would skip its own chain.
        const std::vector<Step> built = steps_;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const Step& step = built[i];
            if (step.inputs.size() != 1 || !isChainStage(*step.node)) continue;
            std::vector<const ImageNode*> chain{step.node};
            const Step* head = nullptr;
            int input = step.inputs[0];
            // Where the chain is longer than its last stage, it also passes over crops that keep
            // every pixel of their input.
            int start = input;
            while (consumers[std::size_t(input)] == 1) {
                const Step& before = built[std::size_t(input)];
                if (keepsEveryPixel(before)) {
                    input = before.inputs[0];
                    continue;
                }
                if (before.inputs.size() == 1 && isChainStage(*before.node)) {
                    chain.push_back(before.node);
                    input = before.inputs[0];
                    start = input;
                    continue;
                }
                if (isHead(before)) head = &before;
                break;
            }
            if (chain.size() == 1 && !head) continue;
            std::reverse(chain.begin(), chain.end());
            steps_[i].chain = std::move(chain);
            if (head) {
                steps_[i].head = head->node;
                steps_[i].inputs = head->inputs;
            } else {
                steps_[i].inputs[0] = start;
            }
        }
    }

    // A node that makes its rows, read only by a chain or a point operation (which read their
    // inputs pixel for pixel), hands them over row by row instead of through a buffer; the
    // point operation then runs as the head of a chain without stages.
    void markRowFeeds() {
        const int count = static_cast<int>(steps_.size());
        std::vector<char> reached(steps_.size(), 0);
        std::vector<int> consumers(steps_.size(), 0);
        reached[std::size_t(count - 1)] = 1;
        for (int i = count - 1; i >= 0; --i) {
            if (!reached[std::size_t(i)]) continue;
            for (int input : steps_[std::size_t(i)].inputs) {
                reached[std::size_t(input)] = 1;
                ++consumers[std::size_t(input)];
            }
        }
        for (Step& step : steps_) {
            if (!reached[std::size_t(&step - steps_.data())]) continue;
            const bool pointHead = step.chain.empty() && isHead(step);
            if (step.chain.empty() && !pointHead) continue;
            for (int input : step.inputs) {
                Step& feed = steps_[std::size_t(input)];
                feed.feedsRows = consumers[std::size_t(input)] == 1 && feed.chain.empty() &&
                                 !feed.head && feed.node->makesRows();
                if (feed.feedsRows && pointHead) step.head = step.node;
            }
        }
    }

    // A point operation that can write its rows in a chain's pass.
    static bool isHead(const Step& step) {
        return step.node->isPointOperation() && !step.inputs.empty() &&
               step.inputs.size() <= kMaxHeadInputs &&
               step.inputs.size() == step.node->inputs.size();
    }

    // A step whose pixels are its one input's pixels everywhere: the same pixel bounds, and
    // over them its input's own pixels under the same coordinates.
    static bool keepsEveryPixel(const Step& step) {
        const ImageNode& node = *step.node;
        if (step.inputs.size() != 1 || node.inputs.size() != 1 || !node.bounds) return false;
        const std::optional<PixelRect>& inner = node.inputs[0]->bounds;
        if (!inner || !(*inner == *node.bounds) || node.bounds->isEmpty()) return false;
        const PixelRect corner{node.bounds->x, node.bounds->y, 1, 1};
        for (const PixelRect& probe : {*node.bounds, corner}) {
            if (node.aliasRect(probe) != std::optional<PixelRect>(probe)) return false;
            if (!(node.inputRect(0, probe) == probe)) return false;
        }
        return true;
    }

    int visit(const ImageNode& node) {
        if (auto found = index_.find(&node); found != index_.end()) return found->second;
        Step step{&node, {}};
        for (const auto& input : node.inputs) step.inputs.push_back(visit(*input));
        steps_.push_back(std::move(step));
        const int index = static_cast<int>(steps_.size()) - 1;
        index_.emplace(&node, index);
        return index;
    }

    std::vector<Step> steps_;
    std::unordered_map<const ImageNode*, int> index_;
};

struct StepState {
    PixelRect need;
    PixelRect active;
    int uses = 0;
    Buffer buffer;
    // Instead of the buffer: the rows of `active`, made when asked.
    std::shared_ptr<const RowMaker> rows;
    // The crop step whose buffer this step computes into, or -1; and for that crop, that its
    // pixels are already there.
    int into = -1;
    bool filled = false;
    // A crop between the root and the step whose rows go to a sink.
    bool sunkThrough = false;
};

// What each node must produce for the root's `band`: its consumers' needs, consumers first.
// With `reaching`, what each node reads whether in pixels or in place (see readRect).
void propagateNeeds(const Plan& plan, std::vector<StepState>& states, const PixelRect& band,
                    bool reaching = false) {
    const std::vector<Step>& steps = plan.steps();
    const int count = static_cast<int>(steps.size());
    for (StepState& state : states) state = StepState{};
    states[count - 1].need = band;
    for (int i = count - 1; i >= 0; --i) {
        StepState& state = states[i];
        if (state.need.isEmpty()) continue;
        const ImageNode& node = *steps[i].node;
        state.active = node.bounds ? state.need.intersected(*node.bounds) : state.need;
        if (state.active.isEmpty()) continue;
        const ImageNode& reader = steps[i].reader();
        for (std::size_t k = 0; k < steps[i].inputs.size(); ++k) {
            const PixelRect r =
                reaching ? reader.readRect(k, state.active) : reader.inputRect(k, state.active);
            if (r.isEmpty()) continue;
            StepState& input = states[steps[i].inputs[k]];
            input.need = input.need.united(r);
            ++input.uses;
        }
    }
}

// How many rows above or below a band any node needs: the overlap that bands recompute.
std::int64_t measureReach(const Plan& plan, std::vector<StepState>& states, const PixelRect& rect) {
    const PixelRect probe{rect.x, rect.y + rect.height / 2, rect.width, 1};
    propagateNeeds(plan, states, probe, true);
    // Measured by height, as nodes under a transform count rows in their own space.
    std::int64_t reach = 0;
    for (const StepState& state : states) {
        if (state.need.isEmpty()) continue;
        reach = std::max(reach, (state.need.height - 1) / 2);
    }
    return reach;
}

// The input whose buffer a node may take over and change in place: the node names it, this
// node is its last consumer, nothing else shares its memory, and it covers exactly the region
// the node must deliver.
std::optional<std::size_t> inPlaceInput(const Step& step, const std::vector<StepState>& states,
                                        const StepState& state) {
    if (state.active.isEmpty() || !step.chain.empty() || step.head) return std::nullopt;
    const std::optional<std::size_t> k = step.node->inPlaceInput();
    if (!k || *k >= step.inputs.size()) return std::nullopt;
    // The same step may feed this node through two inputs.
    for (std::size_t j = 0; j < step.inputs.size(); ++j)
        if (j != *k && step.inputs[j] == step.inputs[*k]) return std::nullopt;
    const StepState& input = states[step.inputs[*k]];
    if (input.uses != 1 || !input.buffer.block || input.buffer.block.use_count() != 1)
        return std::nullopt;
    if (!(input.buffer.tile.rect == state.need) || input.buffer.tile.pixels.empty())
        return std::nullopt;
    if (!(step.node->inputRect(*k, state.active) == state.active)) return std::nullopt;
    return k;
}

// The regions of a step's inputs its node reads for its active region (those that come row by
// row from a maker: without pixels).
std::vector<Tile> inputsOf(const Step& step, const std::vector<StepState>& states,
                           const StepState& state) {
    std::vector<Tile> inputs;
    inputs.reserve(step.inputs.size());
    for (std::size_t k = 0; k < step.inputs.size(); ++k) {
        const PixelRect r = step.reader().inputRect(k, state.active);
        const StepState& input = states[step.inputs[k]];
        inputs.push_back(r.isEmpty() || input.rows ? Tile{r, cv::Mat()}
                                                   : viewOf(input.buffer.tile, r));
    }
    return inputs;
}

// Inputs without a buffer come row by row from their makers (`makers[k]`, else null).
using RowMakers = std::array<const RowMaker*, kMaxHeadInputs>;
// Runs of rows long enough that makers working in pieces make few of them.
constexpr int kMadeRunRows = 48;

// A step's chain over `out`, row by row, from the head's row or the first stage's input. Each
// stage gets what its own node would get from a buffer: a colour stage the row unpremultiplied
// (premultiplied with alpha clamped and unpremultiplied again after an earlier colour stage),
// a point stage the row premultiplied.
// Takes finished rows of a render: row `first + row` of the rendered rectangle (0 its top).
struct RowSink {
    const std::function<void(int row, const float* pixels)>* take = nullptr;
    int first = 0;
    void operator()(int row, const float* pixels) const { (*take)(first + row, pixels); }
};

// With a sink, `out` has no pixels: each row is made in this thread's memory and handed to the
// sink, row 0 the region's top.

void computeChain(const Step& step, const Tile& out, const std::vector<Tile>& in,
                  const RowMakers& makers, const RowSink* sink = nullptr) {
    const bool fed = std::any_of(makers.begin(), makers.end(), [](auto* m) { return m; });
    forEachRowRun(
        static_cast<int>(out.rect.height), static_cast<int>(out.rect.width),
        [&](int begin, int end) {
            const auto n = static_cast<std::size_t>(out.rect.width);
            // A point stage's input, as its output is the row itself.
            thread_local std::vector<float> scratch;
            // The row a sink takes.
            thread_local std::vector<float> sunk;
            if (sink) sunk.resize(4 * n);
            // The rows of inputs that come from makers.
            thread_local std::array<std::vector<float>, kMaxHeadInputs> made;
            std::array<const float*, kMaxHeadInputs> rows{};
            auto inputRow = [&](std::size_t k, int row) -> const float* {
                if (!makers[k]) return in[k].pixels.ptr<float>(row);
                made[k].resize(4 * n);
                return makers[k]->makeRow(row, end, made[k].data());
            };
            for (int row = begin; row < end; ++row) {
                const std::int64_t y = out.rect.maxY() - 1 - row;
                float* o = sink ? sunk.data() : out.pixels.ptr<float>(row);
                // The premultiplied row the next stage reads, until `straight` says `o` holds
                // unpremultiplied colour instead.
                const float* source = nullptr;
                bool straight = false;
                if (step.head) {
                    for (std::size_t k = 0; k < in.size(); ++k) rows[k] = inputRow(k, row);
                    step.head->computeRow(rows.data(), o, n, out.rect.x, y);
                    source = o;
                } else {
                    source = inputRow(0, row);
                }
                for (const ImageNode* stage : step.chain) {
                    if (stage->isColorStage()) {
                        if (straight) {
                            repremultiplyRow(o, n);
                        } else {
                            unpremultiplyRow(source, o, n);
                        }
                        stage->applyColorStage(o, n, out.rect.x, y);
                        straight = true;
                    } else {
                        if (straight) premultiplyRow(o, n);
                        if (straight || source == o) {
                            scratch.resize(4 * n);
                            std::copy(o, o + 4 * n, scratch.data());
                            source = scratch.data();
                        }
                        stage->computeRow(&source, o, n, out.rect.x, y);
                        straight = false;
                    }
                    source = o;
                }
                if (straight) premultiplyRow(o, n);
                if (sink) (*sink)(row, o);
            }
        },
        fed ? kMadeRunRows : 1);
}

// Step i is done with its inputs: each buffer (or maker) is let go after its last consumer.
void releaseInputs(const std::vector<Step>& steps, std::vector<StepState>& states, int i) {
    const StepState& state = states[i];
    for (std::size_t k = 0; k < steps[i].inputs.size(); ++k) {
        if (steps[i].reader().inputRect(k, state.active).isEmpty()) continue;
        const int j = steps[i].inputs[k];
        StepState& input = states[j];
        if (--input.uses > 0) continue;
        input.buffer = Buffer{};
        if (input.rows) {
            input.rows = nullptr;
            releaseInputs(steps, states, j);
        }
    }
}

// Whether a step, used once, shares its one input's pixels over exactly `rect` (its need and
// active region), under the same coordinates.
bool keepsAll(const Step& step, const StepState& state, const PixelRect& rect) {
    if (step.inputs.size() != 1 || !step.chain.empty() || step.head || state.uses != 1 ||
        !(state.need == rect) || !(state.active == rect)) {
        return false;
    }
    return step.node->aliasRect(rect) == std::optional<PixelRect>(rect);
}

// Computes the root's pixels over `band` and hands them to `deliver`.
// When `target` gives memory for the band, the root writes its pixels there directly.
using BandTarget = std::function<cv::Mat(const PixelRect& band)>;

// A step that may run as a chain's head: a point operation reading exactly its inputs.
bool runsAsHead(const Step& step) {
    return !step.chain.empty() || step.head ||
           (step.node->isPointOperation() && !step.inputs.empty() &&
            step.inputs.size() <= kMaxHeadInputs && step.inputs.size() == step.node->inputs.size());
}

// The step whose rows a sink can take as they are made: the root, or the step a crop at the
// root shares its pixels from, when it covers exactly the band and runs row by row; -1 when
// none does. The crops in between are marked.
int sinkStep(const Plan& plan, std::vector<StepState>& states, const PixelRect& band) {
    const std::vector<Step>& steps = plan.steps();
    int i = static_cast<int>(steps.size()) - 1;
    while (true) {
        const Step& step = steps[i];
        const StepState& state = states[i];
        if (!(state.need == band) || !(state.active == band)) break;
        if (runsAsHead(step)) return i;
        if (step.inputs.size() != 1) break;
        const std::optional<PixelRect> alias = step.node->aliasRect(state.active);
        if (!alias || !(*alias == state.active) || states[step.inputs[0]].uses != 1) break;
        states[i].sunkThrough = true;
        i = step.inputs[0];
    }
    for (StepState& state : states) state.sunkThrough = false;
    return -1;
}

void renderBand(const Plan& plan, std::vector<StepState>& states, const PixelRect& band,
                const std::function<void(const Tile&)>& deliver, const BandTarget& target,
                const RowSink& sink = {}) {
    const std::vector<Step>& steps = plan.steps();
    const int count = static_cast<int>(steps.size());
    propagateNeeds(plan, states, band);

    // With a sink, the rows of the step that makes the band's pixels row by row go straight to
    // it, never into a buffer.
    const int sunk = sink.take ? sinkStep(plan, states, band) : -1;

    // The step that writes into the target: the root, or the step a crop at the root shares
    // its pixels from when that step serves nothing else and covers exactly the band.
    int targetStep = count - 1;
    while (target) {
        const Step& step = steps[targetStep];
        const StepState& state = states[targetStep];
        if (step.inputs.empty() || state.active.isEmpty() || !(state.need == state.active)) break;
        const std::optional<PixelRect> alias = step.node->aliasRect(state.active);
        if (!alias || !(*alias == state.active)) break;
        const StepState& input = states[step.inputs[0]];
        if (input.uses != 1 || !(input.need == band) || !(input.active == band)) break;
        targetStep = step.inputs[0];
    }

    // A crop (or a whole-pixel move) whose consumers need more than it holds clears around its
    // input's pixels: an input that serves only it, over exactly those pixels, computes
    // straight into the crop's buffer instead of into one of its own that the crop would copy.
    for (int i = 0; i < count; ++i) {
        const Step& step = steps[i];
        const StepState& state = states[i];
        if (i == targetStep || step.inputs.size() != 1 || !step.chain.empty() || step.head ||
            state.active.isEmpty() || state.need == state.active) {
            continue;
        }
        const std::optional<PixelRect> alias = step.node->aliasRect(state.active);
        if (!alias || alias->width != state.active.width || alias->height != state.active.height) {
            continue;
        }
        // Through crops that share all their input's pixels (a bitmap cropped to itself).
        int k = step.inputs[0];
        while (keepsAll(steps[k], states[k], *alias) && k != targetStep) k = steps[k].inputs[0];
        StepState& input = states[k];
        const ImageNode& source = *steps[k].node;
        if (k == targetStep || steps[k].feedsRows || input.uses != 1 || !(input.need == *alias) ||
            !(input.active == *alias) || source.inPlaceInput() || source.aliasRect(input.active) ||
            source.heldPixels(input.active)) {
            continue;
        }
        input.into = i;
    }

    // Inputs first, each buffer let go after its last consumer.
    for (int i = 0; i < count; ++i) {
        StepState& state = states[i];
        if (state.need.isEmpty()) continue;
        if (state.sunkThrough) continue;
        const ImageNode& node = *steps[i].node;
        if (i == sunk) {
            RowMakers makers{};
            for (std::size_t k = 0; k < steps[i].inputs.size() && k < makers.size(); ++k)
                makers[k] = states[steps[i].inputs[k]].rows.get();
            Step headed = steps[i];
            if (!headed.head && headed.chain.empty()) headed.head = headed.node;
            computeChain(headed, Tile{state.active, cv::Mat()}, inputsOf(steps[i], states, state),
                         makers, &sink);
            releaseInputs(steps, states, i);
            continue;
        }
        const std::optional<PixelRect> alias =
            state.active.isEmpty() || !(state.need == state.active) ? std::nullopt
                                                                    : node.aliasRect(state.active);
        std::optional<cv::Mat> held;
        if (!alias && !state.active.isEmpty() && state.need == state.active) {
            held = node.heldPixels(state.active);
        }
        if (alias) {
            const StepState& input = states[steps[i].inputs[0]];
            state.buffer.block = input.buffer.block;
            state.buffer.tile = viewOf(input.buffer.tile, *alias);
            state.buffer.tile.rect = state.active;
        } else if (held) {
            state.buffer.block = nullptr;
            state.buffer.tile = Tile{state.active, *held};
        } else if (const std::optional<std::size_t> k = inPlaceInput(steps[i], states, state)) {
            // The backdrop's buffer becomes this node's: no copy, and only the layer's pixels
            // are touched. Outside the active region it is already clear, as the backdrop's
            // bounds lie within this node's.
            StepState& input = states[steps[i].inputs[*k]];
            state.buffer = std::move(input.buffer);
            input.buffer = Buffer{};
            std::vector<Tile> inputs;
            inputs.reserve(steps[i].inputs.size());
            for (std::size_t j = 0; j < steps[i].inputs.size(); ++j) {
                const PixelRect r = node.inputRect(j, state.active);
                inputs.push_back(j == *k || r.isEmpty()
                                     ? Tile{r, cv::Mat()}
                                     : viewOf(states[steps[i].inputs[j]].buffer.tile, r));
            }
            node.computeInPlace(viewOf(state.buffer.tile, state.active), inputs);
        } else if (state.filled) {
            // Its input computed its pixels into its buffer, cleared around them.
        } else if (steps[i].feedsRows && !state.active.isEmpty() && state.need == state.active &&
                   (state.rows = node.rowMaker(state.active, inputsOf(steps[i], states, state)))) {
            // Its consumer takes the rows one at a time.
        } else {
            if (i == targetStep && target) {
                state.buffer = Buffer{nullptr, Tile{state.need, target(band)}};
            } else if (state.into >= 0) {
                StepState& crop = states[state.into];
                crop.buffer = makeBuffer(crop.need);
                clearOutside(crop.buffer.tile, crop.active);
                crop.filled = true;
                // The crop's pixels under the input's own coordinates.
                state.buffer.block = crop.buffer.block;
                state.buffer.tile = viewOf(crop.buffer.tile, crop.active);
                state.buffer.tile.rect = state.need;
            } else {
                state.buffer = makeBuffer(state.need);
            }
            clearOutside(state.buffer.tile, state.active);
            if (!state.active.isEmpty()) {
                const std::vector<Tile> inputs = inputsOf(steps[i], states, state);
                if (!steps[i].chain.empty() || steps[i].head) {
                    RowMakers makers{};
                    for (std::size_t k = 0; k < steps[i].inputs.size() && k < makers.size(); ++k)
                        makers[k] = states[steps[i].inputs[k]].rows.get();
                    computeChain(steps[i], viewOf(state.buffer.tile, state.active), inputs, makers);
                } else {
                    node.compute(viewOf(state.buffer.tile, state.active), inputs);
                }
            }
        }
        // A maker may read its inputs until its own consumer is done.
        if (!state.active.isEmpty() && !state.rows) releaseInputs(steps, states, i);
    }
    if (sunk < 0) deliver(states[count - 1].buffer.tile);
    for (StepState& state : states) {
        state.buffer = Buffer{};
        state.rows = nullptr;
    }
}

// Renders `rect` band by band, top band first; false when memory runs out.
// With `sink`, a band whose last step runs row by row hands its rows there instead of to
// `deliver`.
bool renderBands(const Image& image, const PixelRect& rect,
                 const std::function<void(const Tile&, int firstRow)>& deliver,
                 const BandTarget& target = nullptr,
                 const std::function<void(int row, const float* pixels)>* sink = nullptr) {
    if (rect.isEmpty() || rect.width > std::numeric_limits<int>::max() ||
        rect.height > std::numeric_limits<int>::max()) {
        return false;
    }
    try {
        if (image.isEmpty()) {
            const std::int64_t rows = std::max<std::int64_t>(1, kRenderBandPixels / rect.width);
            for (std::int64_t top = rect.maxY(); top > rect.y; top -= rows) {
                const std::int64_t bottom = std::max(rect.y, top - rows);
                Buffer buffer = makeBuffer({rect.x, bottom, rect.width, top - bottom});
                buffer.tile.pixels.setTo(cv::Scalar::all(0));
                deliver(buffer.tile, static_cast<int>(rect.maxY() - top));
            }
            return true;
        }
        const Plan plan(*image.node());
        std::vector<StepState> states(plan.steps().size());
        // Small bands keep every buffer of a band in the processor's cache and run side by
        // side; graphs that reach far (blurs) take taller bands so the overlap stays small.
        const std::int64_t reach = measureReach(plan, states, rect);
        const std::int64_t largest = std::max<std::int64_t>(1, kRenderBandPixels / rect.width);
        const std::int64_t small = std::max<std::int64_t>(1, kSmallBandPixels / rect.width);
        std::int64_t rows = std::min(largest, std::max(small, 8 * reach));
        // Too few tall bands for the cores would recompute their overlap and leave cores idle
        // on the last ones: when the whole area fits one band, its nodes share out their rows
        // instead.
        const std::int64_t tallBands = (rect.height + rows - 1) / rows;
        if (rows > small && tallBands < 2 * std::int64_t(cv::getNumThreads()) &&
            rect.height <= largest) {
            rows = rect.height;
        }
        const std::int64_t bands = (rect.height + rows - 1) / rows;
        auto bandAt = [&](std::int64_t index) {
            const std::int64_t top = rect.maxY() - index * rows;
            const std::int64_t bottom = std::max(rect.y, top - rows);
            return PixelRect{rect.x, bottom, rect.width, top - bottom};
        };
        if (bands > 1 && rows * rect.width <= kParallelBandPixels) {
            std::atomic<bool> failed{false};
            cv::parallel_for_(cv::Range(0, static_cast<int>(bands)), [&](const cv::Range& range) {
                try {
                    std::vector<StepState> local(plan.steps().size());
                    for (int index = range.start; index < range.end; ++index) {
                        const PixelRect band = bandAt(index);
                        renderBand(
                            plan, local, band,
                            [&](const Tile& tile) {
                                deliver(tile, static_cast<int>(rect.maxY() - band.maxY()));
                            },
                            target, RowSink{sink, static_cast<int>(rect.maxY() - band.maxY())});
                    }
                } catch (...) {
                    failed = true;
                }
            });
            if (failed) return false;
        } else {
            for (std::int64_t index = 0; index < bands; ++index) {
                const PixelRect band = bandAt(index);
                renderBand(
                    plan, states, band,
                    [&](const Tile& tile) {
                        deliver(tile, static_cast<int>(rect.maxY() - band.maxY()));
                    },
                    target, RowSink{sink, static_cast<int>(rect.maxY() - band.maxY())});
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

void forEachRowBand(const Tile& tile, const std::function<void(int, int)>& fn, int minRows) {
    forEachRowRun(tile.pixels.rows, tile.pixels.cols, fn, minRows);
}

void forEachRowRun(int rows, int cols, const std::function<void(int, int)>& fn, int minRows) {
    if (rows <= 0) return;
    const std::int64_t pixels = std::int64_t(rows) * cols;
    if (pixels < 16384 || rows <= minRows) {
        fn(0, rows);
        return;
    }
    const double stripes = std::min<double>(double(rows) / std::max(minRows, 1),
                                            std::max<double>(1, double(pixels) / 16384));
    cv::parallel_for_(
        cv::Range(0, rows), [&](const cv::Range& range) { fn(range.start, range.end); }, stripes);
}

std::optional<ByteRows> byteRowsOf(const ImageNode& node, const PixelRect& rect) {
    if (rect.isEmpty() || rect.width > std::numeric_limits<int>::max() ||
        rect.height > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    bool bgra = false, same = false;
    const std::uint8_t* top = node.byteRow(rect, rect.maxY() - 1, bgra);
    const std::uint8_t* bottom = node.byteRow(rect, rect.y, same);
    if (!top || !bottom || same != bgra) return std::nullopt;
    std::ptrdiff_t stride = 0;
    if (rect.height > 1) {
        const std::uint8_t* next = node.byteRow(rect, rect.maxY() - 2, same);
        if (!next || same != bgra) return std::nullopt;
        stride = next - top;
        if (bottom != top + stride * std::ptrdiff_t(rect.height - 1)) return std::nullopt;
    }
    return ByteRows{top, stride, int(rect.width), int(rect.height), bgra};
}

std::optional<ByteRows> bytesInPlace(const Image& image, const PixelRect& rect) {
    if (!image.node()) return std::nullopt;
    return byteRowsOf(*image.node(), rect);
}

std::int64_t renderReach(const Image& image, const PixelRect& rect) {
    if (image.isEmpty() || rect.isEmpty()) return 0;
    try {
        const Plan plan(*image.node());
        std::vector<StepState> states(plan.steps().size());
        return measureReach(plan, states, rect);
    } catch (const std::bad_alloc&) {
        return rect.height;
    } catch (const cv::Exception&) {
        return rect.height;
    }
}

bool renderPixels(const Image& image, const PixelRect& rect, cv::Mat& out) {
    if (rect.isEmpty() || rect.width > std::numeric_limits<int>::max() ||
        rect.height > std::numeric_limits<int>::max()) {
        return false;
    }
    try {
        out.create(static_cast<int>(rect.height), static_cast<int>(rect.width), CV_32FC4);
    } catch (const cv::Exception&) {
        return false;
    }
    // Each band's last node writes straight into `out`; only a band whose pixels come from
    // elsewhere (a source's own pixels, a shared buffer) is copied.
    return renderBands(
        image, rect,
        [&](const Tile& tile, int firstRow) {
            cv::Mat rows = out.rowRange(firstRow, firstRow + tile.pixels.rows);
            if (tile.pixels.data != rows.data) tile.pixels.copyTo(rows);
        },
        [&](const PixelRect& band) {
            const int first = static_cast<int>(rect.maxY() - band.maxY());
            return out.rowRange(first, first + static_cast<int>(band.height));
        });
}

namespace {

std::atomic<bool> shortcutsOn{true};

bool renderBytesThroughFloats(const Image& image, const PixelRect& rect, std::uint8_t* data,
                              std::size_t bytesPerRow, ByteOrder order);

}  // namespace

void setRenderShortcuts(bool on) {
    shortcutsOn.store(on);
}

bool renderShortcuts() {
    return shortcutsOn.load();
}

bool renderBytes(const Image& image, const PixelRect& rect, std::uint8_t* data,
                 std::size_t bytesPerRow, ByteOrder order) {
    if (!data || rect.isEmpty() || bytesPerRow < static_cast<std::size_t>(rect.width) * 4) {
        return false;
    }
    if (!renderShortcuts()) return renderBytesThroughFloats(image, rect, data, bytesPerRow, order);
    // Graphs of bitmaps and byte-exact point operations skip the float buffers.
    try {
        if (!image.isEmpty() &&
            image.node()->writeBytes(rect, data, bytesPerRow, order == ByteOrder::bgra)) {
            return true;
        }
    } catch (const cv::Exception&) {
        return false;
    }
    return renderBytesThroughFloats(image, rect, data, bytesPerRow, order);
}

namespace {

bool renderBytesThroughFloats(const Image& image, const PixelRect& rect, std::uint8_t* data,
                              std::size_t bytesPerRow, ByteOrder order) {
    // Rows made one at a time go to bytes while still in the cache.
    const std::function<void(int, const float*)> toBytes = [&](int row, const float* pixels) {
        floatsToBytes(pixels, data + static_cast<std::size_t>(row) * bytesPerRow,
                      static_cast<std::size_t>(rect.width), order == ByteOrder::bgra);
    };
    return renderBands(
        image, rect,
        [&](const Tile& tile, int firstRow) {
            forEachRowBand(tile, [&](int begin, int end) {
                for (int row = begin; row < end; ++row) {
                    floatsToBytes(tile.pixels.ptr<float>(row),
                                  data + static_cast<std::size_t>(firstRow + row) * bytesPerRow,
                                  static_cast<std::size_t>(tile.pixels.cols),
                                  order == ByteOrder::bgra);
                }
            });
        },
        nullptr, &toBytes);
}

}  // namespace

QImage renderImage(const Image& image, const PixelRect& rect) {
    if (rect.isEmpty() || rect.width > std::numeric_limits<int>::max() / 4 ||
        rect.height > std::numeric_limits<int>::max()) {
        return {};
    }
    QImage bitmap;
    try {
        bitmap = QImage(static_cast<int>(rect.width), static_cast<int>(rect.height),
                        QImage::Format_RGBA8888_Premultiplied);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (bitmap.isNull()) return {};
    if (!renderBytes(image, rect, bitmap.bits(), static_cast<std::size_t>(bitmap.bytesPerLine()),
                     ByteOrder::rgba)) {
        return {};
    }
    return bitmap;
}

void clearRenderCaches() {
    BufferPool::shared().clear();
    CoarseGaussian::releaseIdleGrids();
}

std::size_t renderCacheBytes() {
    return BufferPool::shared().totalBytes();
}

void ImageNode::setExtent(const ImageRect& e) {
    extent = e;
    if (e.isFinite()) {
        bounds = coveringPixels(e);
    } else {
        bounds.reset();
    }
}

}  // namespace pelmora
