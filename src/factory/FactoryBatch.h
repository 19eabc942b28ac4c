#pragma once
// A factory series: one recipe for a run of short videos (a pool of hook clips, a text over the
// hook, an optional outro with its own text, optional music, the transition into the outro),
// its publishing templates and daily schedule, and the list of its videos with their progress.
// Plain values; `FactoryEngine` owns the stored list.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/Asset.h"
#include "model/CanvasFormat.h"
#include "model/Date.h"
#include "model/JsonRecord.h"
#include "model/Project.h"
#include "model/TransitionKind.h"
#include "model/Uuid.h"

namespace pelmora {

class LocalCalendar;
struct Track;

// How far one video of a series has come.
enum class FactoryItemState { pending, rendering, rendered, uploading, scheduled, published, failed };
PELMORA_ENUM_NAMES(FactoryItemState, pending, rendering, rendered, uploading, scheduled, published,
                   failed)

// One video of a series; the element `index` of the series' items.
struct FactoryItem {
    Uuid id = Uuid::random();
    int index = 0;  // the video's number is index + 1
    Uuid hookAssetID;
    std::optional<std::string> output;  // path of the rendered movie
    FactoryItemState state = FactoryItemState::pending;
    std::optional<std::string> error;      // message of the last failure
    std::optional<std::string> youtubeID;  // the uploaded video
    std::optional<Date> publishAt;         // publication time given at upload
    std::optional<std::int64_t> views;     // view count last read
    std::optional<std::string> title;      // from the title template at creation

    bool operator==(const FactoryItem&) const = default;
};
PELMORA_RECORD(FactoryItem)

// What YouTube says of one uploaded video: its privacy status ("public", "private", or "?"
// when it gave none), its view count and its scheduled publication time as YouTube wrote it.
struct FactoryVideoStatus {
    std::string status;
    std::int64_t views = 0;
    std::optional<std::string> publishAt;
    bool operator==(const FactoryVideoStatus&) const = default;
};

struct FactoryBatch {
    using Item = FactoryItem;
    using ItemState = FactoryItemState;

    Uuid id = Uuid::random();
    std::string name;
    Date createdAt = Date::now();
    std::string formatID = "short";
    std::vector<Uuid> hookAssetIDs;
    double hookStart = 0;
    double hookDuration = 4.0;
    std::string hookText = "Did you know\u2026";
    std::optional<Uuid> outroAssetID;
    double outroDuration = 6.0;
    std::string outroText;
    std::optional<Uuid> musicAssetID;
    double musicVolume = 0.8;
    bool muteHooks = false;
    std::optional<TransitionKind> transition = TransitionKind::zoom;
    std::string titleTemplate = "Did you know? #{n} #shorts";
    std::string descriptionTemplate = "Get the app \U0001F449 link in bio";
    std::string tags = "shorts, didyouknow, tips";
    int perDay = 4;
    std::vector<std::string> times{"09:00", "13:00", "17:00", "21:00"};
    Date startDate;
    bool aiDisclosure = false;
    std::vector<Item> items;

    // A new series made at `now`: named "Series " and the day in the abbreviated date style,
    // starting at the start of the calendar day 86400 s after now.
    static FactoryBatch makeNew(Date now, const LocalCalendar& calendar);
    static FactoryBatch makeNew();

    // The canvas format preset of `formatID`; the YouTube Short preset when none has it.
    CanvasFormat getFormat() const;
    // `titleTemplate` with every "{n}" replaced by `number`.
    std::string makeTitle(int number) const;

    // --- Item updates: each finds its item by index, and acts only when the item there is
    // still the one with `itemID` (a run overlapping a rebuilt list changes nothing). ---
    void setItemState(int index, const Uuid& itemID, ItemState state);
    // Rendered at `path`; the error cleared.
    void markRendered(int index, const Uuid& itemID, const std::string& path);
    void markFailed(int index, const Uuid& itemID, ItemState state, const std::string& error);
    // Scheduled when `publishAt` is later than `now`, else published.
    void markUploaded(int index, const Uuid& itemID, Date publishAt, const std::string& videoID,
                      Date now = Date::now());
    // With a non-empty map: every item whose video is listed gets its view count, and becomes
    // published when its status is exactly "public".
    void applyStats(const std::map<std::string, FactoryVideoStatus>& statuses);

    // --- Building one video ---
    // The video of item `index`: the hook (and outro) on the main track, their texts on a text
    // track, the music on an audio track.
    static Project makeProject(const FactoryBatch& batch, const Asset& hook,
                               const std::optional<Asset>& outro,
                               const std::optional<Asset>& music, int index);
    // The rectangle in which the asset covers a W x H canvas (aspect fill, centred).
    static Rect makeFillFrame(const Asset& asset, double width, double height);
    // Appends a text clip at `fraction` of the height; the hook size or the outro size.
    enum class TextSize { hook, outro };
    static void addTextClip(const std::string& text, double start, double duration,
                            double fraction, double width, double height, TextSize size,
                            Track& track);

    // --- The schedule ---
    // When the video of `index` goes out: day index / perDay after the start date, at the time
    // of the list its place in that day gives ((index mod perDay) mod slots).
    static Date computePublishDate(const FactoryBatch& batch, int index,
                                   const LocalCalendar& calendar);

    bool operator==(const FactoryBatch&) const = default;

private:
    Item* findItem(int index, const Uuid& itemID);
};
PELMORA_RECORD(FactoryBatch)

}  // namespace pelmora
