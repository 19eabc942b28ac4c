/*
 * Routes escaping and growth counting through a pair of functions that are switched together. The
 * pair is picked on first use from what the processor supports and cached in an atomic pointer,
 * which forcePlainEscaping overwrites.
 */
#include "model/JsonEscape.h"

#include <atomic>

#include "model/JsonEscapeAvx512.h"
#include "model/JsonEscapeNarrow.h"

namespace pelmora::json_escape {
namespace {

// Callers size their buffers by the public constant, so a smaller value there would let the
// escaping store past them.
static_assert(kEscapeTextRoom == kEscapeRoom);

struct Way {
    bool (*escape)(const char*&, const char*, char*&, const char*);
    std::optional<std::size_t> (*count)(const char*, const char*);
};

bool escapePlain(const char*& p, const char* end, char*& w, const char* fill) {
    return escapeNarrow(p, end, w, fill);
}

std::optional<std::size_t> countPlain(const char* p, const char* end) {
    return escapesNarrow(p, end);
}

constexpr Way kPlain{escapePlain, countPlain};
constexpr Way kWide{escapeWide, escapesWide};

const Way* widest() {
    static const Way* const way = avx512EscapesUsable() ? &kWide : &kPlain;
    return way;
}

std::atomic<const Way*> chosen{nullptr};

const Way& way() {
    const Way* w = chosen.load(std::memory_order_relaxed);
    if (!w) {
        // Threads arriving here together get the same pointer from widest, and it leads to
        // constant data, so relaxed order is enough.
        w = widest();
        chosen.store(w, std::memory_order_relaxed);
    }
    return *w;
}

}  // namespace

bool escapeText(const char*& p, const char* end, char*& w, const char* fill) {
    return way().escape(p, end, w, fill);
}

std::optional<std::size_t> escapedGrowth(std::string_view text) {
    return way().count(text.data(), text.data() + text.size());
}

void forcePlainEscaping(bool plain) {
    chosen.store(plain ? &kPlain : widest(), std::memory_order_relaxed);
}

}  // namespace pelmora::json_escape
