/*
 * Fills in a new series, expands its title template and records the progress of its videos.
 * Updates to a single item go through one lookup that checks position and id together, so an
 * update meant for a replaced item has no effect. Statistics match by YouTube id instead. Nothing
 * here saves or signals; whoever changes a series has to do that.
 */
#include "factory/FactoryBatch.h"

#include "model/Json.h"
#include "platform/calendar/LocalCalendar.h"

namespace pelmora {

PELMORA_DEFINE_RECORD(FactoryItem, id, index, hookAssetID, output, state, error, youtubeID,
                      publishAt, views, title)
PELMORA_DEFINE_RECORD(FactoryBatch, id, name, createdAt, formatID, hookAssetIDs, hookStart,
                      hookDuration, hookText, outroAssetID, outroDuration, outroText, musicAssetID,
                      musicVolume, muteHooks, transition, titleTemplate, descriptionTemplate, tags,
                      perDay, times, startDate, aiDisclosure, items)

FactoryBatch FactoryBatch::makeNew(Date now, const LocalCalendar& calendar) {
    FactoryBatch batch;
    batch.createdAt = now;
    batch.name = "Series " + calendar.format(now.secondsSince1970,
                                             LocalCalendar::Style::abbreviated,
                                             LocalCalendar::Style::none);
    // Adding the day first and cutting to midnight second gives the next day: made at 15:00 on 3
    // May, a series starts at 00:00 on 4 May.
    batch.startDate = Date{calendar.startOfDay(now.secondsSince1970 + 86400)};
    return batch;
}

FactoryBatch FactoryBatch::makeNew() {
    return makeNew(Date::now(), LocalCalendar::current());
}

CanvasFormat FactoryBatch::getFormat() const {
    for (const CanvasFormat& format : CanvasFormat::presets())
        if (format.id == formatID) return format;
    return CanvasFormat{"short", "YouTube Short", Size{1080, 1920}, "bolt.horizontal", true};
}

std::string FactoryBatch::makeTitle(int number) const {
    const std::string n = std::to_string(number);
    std::string out;
    std::size_t from = 0;
    while (true) {
        // The search runs over the template and resumes past the placeholder's three characters,
        // so inserted digits are not scanned again. With number 7, "Tip {n} of {n}" becomes "Tip 7
        // of 7".
        const std::size_t at = titleTemplate.find("{n}", from);
        if (at == std::string::npos) break;
        out.append(titleTemplate, from, at - from);
        out += n;
        from = at + 3;
    }
    out.append(titleTemplate, from, std::string::npos);
    return out;
}

FactoryItem* FactoryBatch::findItem(int index, const Uuid& itemID) {
    // The returned pointer leads into `items`, so it holds only until that list is resized or
    // replaced.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    Item& item = items[static_cast<std::size_t>(index)];
    return item.id == itemID ? &item : nullptr;
}

void FactoryBatch::setItemState(int index, const Uuid& itemID, ItemState state) {
    if (Item* item = findItem(index, itemID)) item->state = state;
}

void FactoryBatch::markRendered(int index, const Uuid& itemID, const std::string& path) {
    if (Item* item = findItem(index, itemID)) {
        item->state = ItemState::rendered;
        item->output = path;
        item->error.reset();
    }
}

// The caller chooses the state, so an item can carry a message in a state other than failed.
void FactoryBatch::markFailed(int index, const Uuid& itemID, ItemState state,
                              const std::string& error) {
    if (Item* item = findItem(index, itemID)) {
        item->state = state;
        item->error = error;
    }
}

void FactoryBatch::markUploaded(int index, const Uuid& itemID, Date publishAt,
                                const std::string& videoID, Date now) {
    if (Item* item = findItem(index, itemID)) {
        item->state = publishAt > now ? ItemState::scheduled : ItemState::published;
        item->youtubeID = videoID;
        item->publishAt = publishAt;
    }
}

void FactoryBatch::applyStats(const std::map<std::string, FactoryVideoStatus>& statuses) {
    if (statuses.empty()) return;
    for (Item& item : items) {
        if (!item.youtubeID) continue;
        const auto found = statuses.find(*item.youtubeID);
        // A video absent from the map keeps its last view count and state.
        if (found == statuses.end()) continue;
        item.views = found->second.views;
        // Any other status leaves the state alone, so a scheduled video that is still private
        // stays scheduled.
        if (found->second.status == "public") item.state = ItemState::published;
    }
}

}  // namespace pelmora
