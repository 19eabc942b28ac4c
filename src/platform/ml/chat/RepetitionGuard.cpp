/*
 * Remembers which tokens the text has used and which token followed each run of run − 1 tokens,
 * keyed by a hash of that run. record feeds both memories after each token; penalise reads the
 * first, refused and repeats the second.
 */
#include "platform/ml/chat/RepetitionGuard.h"

#include <algorithm>

namespace pelmora::ml {

RepetitionGuard::RepetitionGuard(double penalty, int run, int vocabulary)
    : penalty_(penalty), run_(run < 2 ? 0 : run), used_(static_cast<std::size_t>(vocabulary), 0) {}

void RepetitionGuard::penalise(std::vector<float>& logits) const {
    if (penalty_ == 1.0) return;
    const float p = static_cast<float>(penalty_);
    for (std::size_t id = 0; id < logits.size() && id < used_.size(); ++id) {
        // Dividing a positive score and multiplying a negative one both make it less likely.
        if (used_[id]) logits[id] = logits[id] > 0 ? logits[id] / p : logits[id] * p;
    }
}

std::uint64_t RepetitionGuard::key() const {
    std::uint64_t h = 1469598103934665603ull;
    for (const int id : recent_) h = (h ^ static_cast<std::uint32_t>(id)) * 1099511628211ull;
    return h;
}

// The list may change with a later record, so don't hold on to the reference.
const std::vector<int>& RepetitionGuard::refused() const {
    if (run_ == 0 || static_cast<int>(recent_.size()) < run_ - 1) return none_;
    const auto found = followers_.find(key());
    return found == followers_.end() ? none_ : found->second;
}

bool RepetitionGuard::repeats(int id) const {
    const std::vector<int>& refused = this->refused();
    return std::find(refused.begin(), refused.end(), id) != refused.end();
}

void RepetitionGuard::record(int id, bool inText) {
    if (!inText) {
        // Runs never span two strings, but those recorded earlier stay refused.
        recent_.clear();
        return;
    }
    if (id >= 0 && id < static_cast<int>(used_.size())) used_[static_cast<std::size_t>(id)] = 1;
    if (run_ == 0) return;
    if (static_cast<int>(recent_.size()) == run_ - 1) {
        // Looked up before recent_ slides. With a run of 3, tokens 5 6 7 store 7 under (5, 6), so
        // after another 5 6 it is refused.
        std::vector<int>& next = followers_[key()];
        if (std::find(next.begin(), next.end(), id) == next.end()) next.push_back(id);
        recent_.erase(recent_.begin());
    }
    recent_.push_back(id);
}

}  // namespace pelmora::ml
