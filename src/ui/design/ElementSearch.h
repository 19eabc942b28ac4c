#pragma once
// The elements panel's search: one submitted text runs against six sources at once (the
// user's AI-made assets, the community's pictures, the built-in shapes and lines, two groups of
// icon sets and the photo search) and the merged answers become the results.
//
// The search is keyed by the submitted text as typed (untrimmed): submitting the same text
// again starts nothing, another text cancels the search under way (its answers are dropped).
// The four network searches run concurrently; the shape and own items are built on the main
// thread meanwhile. The object outlives nothing it does not own: answers reach it through a
// QPointer, and `cancel` (the panel going away) stops the search under way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "cloud/ElementItem.h"
#include "model/Asset.h"
#include "model/ShapeContent.h"
#include "platform/core/Cancellation.h"

namespace pelmora {

class AppModel;

class ElementSearch : public QObject {
    Q_OBJECT

public:
    static constexpr int illustrationLimit = 48;
    static constexpr int iconLimit = 36;

    explicit ElementSearch(AppModel& app, QObject* parent = nullptr);
    ~ElementSearch() override;

    // The 23 shapes the panel offers, in order.
    static const std::vector<ShapeKind>& panelShapes();
    // The four line kinds, in order.
    static const std::vector<ShapeKind>& lineKinds();
    // The illustration and icon sets of the icon service, in order.
    static const std::vector<std::string>& illustrationSets();
    static const std::vector<std::string>& iconSets();
    // Spaces and tabs taken off both ends (not line breaks).
    static std::string trimmed(std::string_view text);
    // The shape and line kinds whose title contains `text` or whose raw value contains
    // `translated`, both compared lower-cased, as items.
    static std::vector<ElementItem> matchShapes(std::string_view text, std::string_view translated);
    // The AI-made assets among `visible` whose tags (as stored) contain `text` lower-cased, or
    // else whose lower-cased name does, as items.
    static std::vector<ElementItem> matchOwnAssets(const std::vector<Asset>& visible,
                                                   std::string_view text);

    // Runs the search of `submitted` unless it is the key searched already.
    void submit(const std::string& submitted);
    const std::string& submitted() const { return submitted_; }
    const std::vector<ElementItem>& results() const { return results_; }
    bool isLoading() const { return loading_; }
    // Stops the search under way; its answers are dropped.
    void cancel();

signals:
    // The results or the loading state changed.
    void changed();

private:
    struct Round;
    void run();
    void finishPart(const std::shared_ptr<Round>& round);

    AppModel& app_;
    std::string submitted_;
    std::vector<ElementItem> results_;
    bool loading_ = false;
    CancelToken cancel_;
};

}  // namespace pelmora
