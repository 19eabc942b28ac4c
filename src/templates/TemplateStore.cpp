/*
 * Keeps the user's own trend templates in memory and mirrors them to a JSON file. The constructor
 * loads the file through setMine, the one place that replaces the list and emits mineChanged. Of
 * the methods here only remove writes the file, so a caller of setMine alone changes just the
 * memory.
 */
#include "templates/TemplateStore.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>

#include "model/Json.h"
#include "platform/core/AtomicFile.h"
#include "state/MediaLibrary.h"

namespace pelmora {

TemplateStore::TemplateStore(std::filesystem::path file, QObject* parent)
    : QObject(parent), file_(std::move(file)) {
    load();
}

TemplateStore& TemplateStore::shared() {
    // Allocated once and never deleted, so it is not destroyed among the other statics at exit.
    static TemplateStore* store = new TemplateStore(fileURL());
    return *store;
}

std::filesystem::path TemplateStore::fileURL() {
    return MediaLibrary::storageRoot() / "templates.json";
}

void TemplateStore::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return;
    // Parsing and decoding finish before setMine runs, so a failure halfway cannot leave a partial
    // list.
    try {
        setMine(decodeTrendTemplates(json::parse(bytes)));
    } catch (const std::exception&) {
        // An undecodable file leaves no own templates.
    }
}

void TemplateStore::setMine(std::vector<TrendTemplate> mine) {
    if (mine == mine_) return;
    mine_ = std::move(mine);
    emit mineChanged();
}

void TemplateStore::remove(const std::string& id) {
    std::vector<TrendTemplate> kept = mine_;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const TrendTemplate& t) { return t.id == id; }),
               kept.end());
    // Updates memory and observers first; the file is then rewritten whole from the updated list.
    setMine(std::move(kept));
    Json list = Json::array();
    for (const TrendTemplate& t : mine_) list.push_back(toJson(t));
    try {
        writeFileAtomically(file_, list.dump());
    } catch (const std::exception&) {
        // A failed write is ignored; the list in memory keeps the change.
    }
}

std::vector<TrendTemplate> TemplateStore::listAll() const {
    std::vector<TrendTemplate> all = TrendTemplate::builtIns();
    all.insert(all.end(), mine_.begin(), mine_.end());
    return all;
}

}  // namespace pelmora
