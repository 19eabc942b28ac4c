#include "editor/SmartFilterStack.h"

#include <algorithm>
#include <utility>

namespace pelmora {

void removeSmartFilter(Layer& layer, const Uuid& filterID) {
    if (!layer.filters) return;
    std::erase_if(*layer.filters, [&](const SmartFilter& f) { return f.id == filterID; });
    if (layer.filters->empty()) layer.filters.reset();
}

void moveSmartFilter(Layer& layer, const Uuid& filterID, int step) {
    if (!layer.filters) return;
    std::vector<SmartFilter>& filters = *layer.filters;
    const auto it = std::find_if(filters.begin(), filters.end(),
                                 [&](const SmartFilter& f) { return f.id == filterID; });
    if (it == filters.end()) return;
    const long long n = static_cast<long long>(filters.size());
    const long long i = it - filters.begin();
    const long long target = std::min(std::max(i + static_cast<long long>(step), 0LL), n - 1);
    std::swap(filters[static_cast<std::size_t>(i)], filters[static_cast<std::size_t>(target)]);
}

}  // namespace pelmora
