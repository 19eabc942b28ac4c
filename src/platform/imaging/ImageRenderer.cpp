#include "platform/imaging/ImageRenderer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/core/CachePurges.h"
#include "platform/imaging/ImageNode.h"
#include "platform/imaging/PixelRows.h"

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
            CachePurges::shared().fill(CacheSlot::contextCaches,
                                       [made](PurgeLevel) { made->clear(); });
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
        if (idleBytes_ + block->bytes() > kIdleLimit) {
            totalBytes_ -= block->bytes();
            return;
        }
        idleBytes_ += block->bytes();
        idle_.push_back(std::move(block));
    }

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> idle_;
    std::size_t idleBytes_ = 0;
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

struct Step {
    const ImageNode* node = nullptr;
    std::vector<int> inputs;  // step indices
    // Colour stages run in one pass, `node` last, when the earlier ones feed only the next.
    std::vector<const ImageNode*> colorChain;
};

// The graph's nodes, each once, inputs before the nodes that use them.
class Plan {
public:
    explicit Plan(const ImageNode& root) {
        visit(root);
        fuseColorStages();
    }
    const std::vector<Step>& steps() const { return steps_; }

private:
    // A colour stage whose input is a colour stage that no one else reads takes that stage
    // over: the input's step is then never asked for pixels, and no buffer passes between them.
    void fuseColorStages() {
        std::vector<int> consumers(steps_.size(), 0);
        for (const Step& step : steps_)
            for (int input : step.inputs) ++consumers[std::size_t(input)];
        // Walked over the graph as built: a step's rewritten input would skip its own chain.
        const std::vector<Step> built = steps_;
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const Step& step = built[i];
            if (!step.node->isColorStage() || step.inputs.size() != 1) continue;
            std::vector<const ImageNode*> chain{step.node};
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
                if (!before.node->isColorStage() || before.inputs.size() != 1) break;
                chain.push_back(before.node);
                input = before.inputs[0];
                start = input;
            }
            if (chain.size() == 1) continue;
            input = start;
            std::reverse(chain.begin(), chain.end());
            steps_[i].colorChain = std::move(chain);
            steps_[i].inputs[0] = input;
        }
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
    // The crop step whose buffer this step computes into, or -1; and for that crop, that its
    // pixels are already there.
    int into = -1;
    bool filled = false;
};

// What each node must produce for the root's `band`: its consumers' needs, consumers first.
void propagateNeeds(const Plan& plan, std::vector<StepState>& states, const PixelRect& band) {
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
        for (std::size_t k = 0; k < steps[i].inputs.size(); ++k) {
            const PixelRect r = node.inputRect(k, state.active);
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
    propagateNeeds(plan, states, probe);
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
    if (state.active.isEmpty()) return std::nullopt;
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

// A chain of colour stages over `out` from the first stage's input, row by row: between two
// stages the row is premultiplied (alpha clamped) and unpremultiplied again, as separate
// nodes would do through their buffers.
void computeColorChain(const std::vector<const ImageNode*>& chain, const Tile& out,
                       const Tile& in) {
    forEachRowBand(out, [&](int begin, int end) {
        const auto n = static_cast<std::size_t>(out.pixels.cols);
        for (int row = begin; row < end; ++row) {
            const std::int64_t y = out.rect.maxY() - 1 - row;
            float* o = out.pixels.ptr<float>(row);
            unpremultiplyRow(in.pixels.ptr<float>(row), o, n);
            for (std::size_t k = 0; k < chain.size(); ++k) {
                if (k > 0) repremultiplyRow(o, n);
                chain[k]->applyColorStage(o, n, out.rect.x, y);
            }
            premultiplyRow(o, n);
        }
    });
}

// Computes the root's pixels over `band` and hands them to `deliver`.
// When `target` gives memory for the band, the root writes its pixels there directly.
using BandTarget = std::function<cv::Mat(const PixelRect& band)>;

void renderBand(const Plan& plan, std::vector<StepState>& states, const PixelRect& band,
                const std::function<void(const Tile&)>& deliver, const BandTarget& target) {
    const std::vector<Step>& steps = plan.steps();
    const int count = static_cast<int>(steps.size());
    propagateNeeds(plan, states, band);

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

    // A crop whose consumers need more than it holds clears around its input's pixels: an input
    // that serves only it, over exactly those pixels, computes straight into the crop's buffer
    // instead of into one of its own that the crop would copy.
    for (int i = 0; i < count; ++i) {
        const Step& step = steps[i];
        const StepState& state = states[i];
        if (i == targetStep || step.inputs.size() != 1 || !step.colorChain.empty() ||
            state.active.isEmpty() || state.need == state.active ||
            step.node->aliasRect(state.active) != std::optional<PixelRect>(state.active)) {
            continue;
        }
        const int k = step.inputs[0];
        StepState& input = states[k];
        const ImageNode& source = *steps[k].node;
        if (k == targetStep || input.uses != 1 || !(input.need == state.active) ||
            !(input.active == state.active) || source.inPlaceInput() ||
            source.aliasRect(input.active) || source.heldPixels(input.active)) {
            continue;
        }
        input.into = i;
    }

    // Inputs first, each buffer let go after its last consumer.
    for (int i = 0; i < count; ++i) {
        StepState& state = states[i];
        if (state.need.isEmpty()) continue;
        const ImageNode& node = *steps[i].node;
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
        } else {
            if (i == targetStep && target) {
                state.buffer = Buffer{nullptr, Tile{state.need, target(band)}};
            } else if (state.into >= 0) {
                StepState& crop = states[state.into];
                crop.buffer = makeBuffer(crop.need);
                clearOutside(crop.buffer.tile, crop.active);
                crop.filled = true;
                state.buffer.block = crop.buffer.block;
                state.buffer.tile = viewOf(crop.buffer.tile, state.need);
            } else {
                state.buffer = makeBuffer(state.need);
            }
            clearOutside(state.buffer.tile, state.active);
            if (!state.active.isEmpty()) {
                std::vector<Tile> inputs;
                inputs.reserve(steps[i].inputs.size());
                for (std::size_t k = 0; k < steps[i].inputs.size(); ++k) {
                    const PixelRect r = node.inputRect(k, state.active);
                    inputs.push_back(r.isEmpty()
                                         ? Tile{r, cv::Mat()}
                                         : viewOf(states[steps[i].inputs[k]].buffer.tile, r));
                }
                if (!steps[i].colorChain.empty()) {
                    computeColorChain(steps[i].colorChain, viewOf(state.buffer.tile, state.active),
                                      inputs[0]);
                } else {
                    node.compute(viewOf(state.buffer.tile, state.active), inputs);
                }
            }
        }
        if (!state.active.isEmpty()) {
            for (std::size_t k = 0; k < steps[i].inputs.size(); ++k) {
                if (node.inputRect(k, state.active).isEmpty()) continue;
                StepState& input = states[steps[i].inputs[k]];
                if (--input.uses == 0) input.buffer = Buffer{};
            }
        }
    }
    deliver(states[count - 1].buffer.tile);
    for (StepState& state : states) state.buffer = Buffer{};
}

// Renders `rect` band by band, top band first; false when memory runs out.
bool renderBands(const Image& image, const PixelRect& rect,
                 const std::function<void(const Tile&, int firstRow)>& deliver,
                 const BandTarget& target = nullptr) {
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
                            target);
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
                    target);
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

void forEachRowBand(const Tile& tile, const std::function<void(int, int)>& fn) {
    const int rows = tile.pixels.rows;
    if (rows <= 0) return;
    const std::int64_t pixels = std::int64_t(rows) * tile.pixels.cols;
    if (pixels < 16384) {
        fn(0, rows);
        return;
    }
    const double stripes = std::min<double>(rows, std::max<double>(1, double(pixels) / 16384));
    cv::parallel_for_(
        cv::Range(0, rows), [&](const cv::Range& range) { fn(range.start, range.end); }, stripes);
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

bool renderBytes(const Image& image, const PixelRect& rect, std::uint8_t* data,
                 std::size_t bytesPerRow, ByteOrder order) {
    if (!data || rect.isEmpty() || bytesPerRow < static_cast<std::size_t>(rect.width) * 4) {
        return false;
    }
    // Graphs of bitmaps and byte-exact point operations skip the float buffers.
    try {
        if (!image.isEmpty() &&
            image.node()->writeBytes(rect, data, bytesPerRow, order == ByteOrder::bgra)) {
            return true;
        }
    } catch (const cv::Exception&) {
        return false;
    }
    return renderBands(image, rect, [&](const Tile& tile, int firstRow) {
        forEachRowBand(tile, [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                floatsToBytes(tile.pixels.ptr<float>(row),
                              data + static_cast<std::size_t>(firstRow + row) * bytesPerRow,
                              static_cast<std::size_t>(tile.pixels.cols), order == ByteOrder::bgra);
            }
        });
    });
}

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
