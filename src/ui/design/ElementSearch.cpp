/*
 * Runs one element search at a time as a round. A submitted text cancels the round before it,
 * starts four requests that run side by side, and meanwhile matches the built-in shapes and the
 * user's own assets in place. These five parts write into one shared round and report to
 * finishPart, which counts them down and merges when the last one is in. A round carries its own
 * text and cancel token, so a late answer lands in its own round and is dropped there instead of
 * mixing with newer results.
 */
#include "ui/design/ElementSearch.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include <QPointer>
#include <QString>

#include "appmodel/AppModel.h"
#include "cloud/ElementSources.h"
#include "platform/core/Task.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

// Goes through QString so that letters beyond ASCII are lowered too: "É" becomes "é".
std::string lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// An empty needle is found at position 0, so it matches any text.
bool containsText(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Made by an AI model: generated, spoken, or edited by an AI tool.
bool isAIMade(const Asset& asset) {
    if (std::holds_alternative<AssetOrigin::Generated>(asset.origin.value) ||
        std::holds_alternative<AssetOrigin::Voice>(asset.origin.value))
        return true;
    // rfind with start 0 can match at the front only, which makes this a prefix test: "ai:x"
    // passes, "my-ai:x" does not.
    if (const auto* edited = std::get_if<AssetOrigin::Edited>(&asset.origin.value))
        return edited->tool.rfind("ai:", 0) == 0;
    return false;
}

}  // namespace

// The state one search shares among its callbacks, kept alive by their shared pointers until the
// last one is gone. The local part is counted in pending like the requests, so requests that
// answer early cannot merge before the shapes and own items are in place.
struct ElementSearch::Round {
    std::string text;
    CancelToken cancel;
    std::vector<ElementItem> own, shapes;
    // A: illustrations, B: icons, C: photos, D: community.
    std::array<std::vector<ElementItem>, 4> answers;
    // The four requests and the main thread's own part.
    int pending = 5;
};

ElementSearch::ElementSearch(AppModel& app, QObject* parent) : QObject(parent), app_(app) {}

ElementSearch::~ElementSearch() { cancel(); }

const std::vector<ShapeKind>& ElementSearch::panelShapes() {
    using K = ShapeKind;
    static const std::vector<ShapeKind> kinds = {
        K::rectangle, K::roundedRectangle, K::ellipse, K::triangle, K::diamond, K::pentagon,
        K::hexagon,   K::octagon,          K::star,    K::star4,    K::heart,   K::arrowRight,
        K::chevron,   K::plus,             K::cross,   K::speech,   K::cloud,   K::blob,
        K::moon,      K::bolt,             K::ring,    K::halfCircle, K::parallelogram};
    return kinds;
}

const std::vector<ShapeKind>& ElementSearch::lineKinds() {
    static const std::vector<ShapeKind> kinds = {ShapeKind::line, ShapeKind::dashedLine,
                                                 ShapeKind::arrowLine, ShapeKind::doubleArrowLine};
    return kinds;
}

const std::vector<std::string>& ElementSearch::illustrationSets() {
    static const std::vector<std::string> sets = {"fluent-emoji", "fluent-emoji-flat", "noto",
                                                  "fxemoji", "flat-color-icons"};
    return sets;
}

const std::vector<std::string>& ElementSearch::iconSets() {
    static const std::vector<std::string> sets = {"ph", "lucide", "tabler", "mdi", "material-symbols",
                                                  "mingcute", "iconoir", "ri", "fluent"};
    return sets;
}

std::string ElementSearch::trimmed(std::string_view text) {
    // For " a b\t" first is 1 and last is 3, which gives 3 characters, "a b". Text of blanks alone
    // returns empty, and run takes that as a cleared search.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<ElementItem> ElementSearch::matchShapes(std::string_view text,
                                                    std::string_view translated) {
    const std::string needle = lowered(text);
    const std::string translatedNeedle = lowered(translated);
    std::vector<ElementItem> items;
    // A copy, so that the line kinds can be appended without growing the shared static list.
    std::vector<ShapeKind> kinds = panelShapes();
    kinds.insert(kinds.end(), lineKinds().begin(), lineKinds().end());
    for (ShapeKind kind : kinds) {
        const std::string_view raw = getRawValue(kind);
        if (!containsText(lowered(getTitle(kind)), needle) && !containsText(raw, translatedNeedle))
            continue;
        ElementItem item;
        // The prefix keeps these ids apart from the "mine:" ids of the user's assets in the merged
        // list.
        item.id = "shape:" + std::string(raw);
        item.source = ElementItem::Source::shape;
        item.title = std::string(getTitle(kind));
        item.shape = kind;
        items.push_back(std::move(item));
    }
    return items;
}

// Tags are tried first, and the name is lowered and searched only when no tag matched. The items
// keep the order of the assets passed in.
std::vector<ElementItem> ElementSearch::matchOwnAssets(const std::vector<Asset>& visible,
                                                       std::string_view text) {
    const std::string needle = lowered(text);
    std::vector<ElementItem> items;
    for (const Asset& asset : visible) {
        if (!isAIMade(asset)) continue;
        bool matches = false;
        for (const std::string& tag : asset.tags) matches = matches || containsText(tag, needle);
        if (!matches) matches = containsText(lowered(asset.name), needle);
        if (!matches) continue;
        ElementItem item;
        item.id = "mine:" + asset.id.toString();
        item.source = ElementItem::Source::mine;
        item.title = asset.name;
        item.assetID = asset.id;
        items.push_back(std::move(item));
    }
    return items;
}

void ElementSearch::submit(const std::string& submitted) {
    // The untrimmed text is the key, so "cat " after "cat" does start a new round. The key starts
    // out empty, so submitting an empty text first does nothing.
    if (submitted == submitted_) return;
    submitted_ = submitted;
    run();
}

// Leaves results_ and loading_ as they are and emits nothing; run sets them itself after calling
// this.
void ElementSearch::cancel() {
    if (cancel_) cancel_->cancel();
    cancel_.reset();
}

void ElementSearch::run() {
    cancel();
    const std::string text = trimmed(submitted_);
    if (text.empty()) {
        // Nothing to search: no spinner is left turning over the empty result.
        results_.clear();
        loading_ = false;
        emit changed();
        return;
    }
    // The earlier results stay in place while loading, until finishPart replaces them.
    loading_ = true;
    emit changed();

    auto round = std::make_shared<Round>();
    round->text = text;
    round->cancel = makeCancelToken();
    cancel_ = round->cancel;
    const std::string translated = ElementSources::translateQuery(text);

    // A callback may run after this object is destroyed; the QPointer is null by then, and the
    // answer just goes into the round.
    QPointer<ElementSearch> self(this);
    using Done = std::function<void(TaskResult<std::vector<ElementItem>>)>;
    // Builds the callback for one slot of answers. A failed request leaves its slot empty but
    // still counts as a finished part, since otherwise pending would never reach 0 and loading
    // would not end.
    const auto answer = [self, round](int slot) -> Done {
        return [self, round, slot](TaskResult<std::vector<ElementItem>> result) {
            // Every source fails quietly into an empty list.
            if (!result.failed()) round->answers[slot] = std::move(std::get<1>(result.outcome));
            if (self) self->finishPart(round);
        };
    };
    startTask(ElementSources::searchIcons(translated, illustrationLimit, illustrationSets(), false),
              answer(0), round->cancel);
    startTask(ElementSources::searchIcons(translated, iconLimit, iconSets(), true), answer(1),
              round->cancel);
    startTask(ElementSources::searchOpenverseImages(translated, 1), answer(2), round->cancel);
    // The community is asked with the text as typed, whereas the icon and photo searches above get
    // the translated query.
    startTask(ElementSources::searchCommunity(text, app_.getAccount()), answer(3), round->cancel);

    // Built while the requests run.
    round->shapes = matchShapes(text, translated);
    round->own = matchOwnAssets(app_.getLibrary().listVisibleAssets(), text);
    // The fifth part reports after own and shapes are filled, because this call may be the one
    // that merges.
    finishPart(round);
}

// Called once per part: pending goes 5, 4, 3, 2, 1, 0, and the call that reaches 0 merges.
void ElementSearch::finishPart(const std::shared_ptr<Round>& round) {
    if (--round->pending > 0) return;
    // A newer submission (or the panel going away) drops this one's answers.
    if (round->cancel->isCancelled() || trimmed(submitted_) != round->text) return;
    // The order is fixed whatever order the answers arrived in: own assets, community, shapes and
    // lines, illustrations, icons, photos.
    std::vector<ElementItem> merged = std::move(round->own);
    for (auto* part : {&round->answers[3], &round->shapes, &round->answers[0], &round->answers[1],
                       &round->answers[2]})
        merged.insert(merged.end(), std::make_move_iterator(part->begin()),
                      std::make_move_iterator(part->end()));
    results_ = std::move(merged);
    loading_ = false;
    // Lets go of the token only if it is still this round's, so a newer round stays cancellable.
    if (cancel_ == round->cancel) cancel_.reset();
    // Comes last, because listeners read the results and the loading state from inside the signal.
    emit changed();
}

}  // namespace pelmora
