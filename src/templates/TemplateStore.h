#pragma once
// The user's own trend templates, read once from `templates.json` in the data folder. One
// store, made on first use; main thread. A file that cannot be read or decoded (one bad entry
// is enough) leaves the list empty, without a message.

#include <filesystem>
#include <string>
#include <vector>

#include <QObject>

#include "templates/TrendTemplates.h"

namespace pelmora {

class TemplateStore : public QObject {
    Q_OBJECT

public:
    // Reads `file` at once.
    explicit TemplateStore(std::filesystem::path file, QObject* parent = nullptr);

    // The store of the data folder's `templates.json`, made and loaded on first use.
    static TemplateStore& shared();
    // The data folder with "templates.json" appended.
    static std::filesystem::path fileURL();

    const std::vector<TrendTemplate>& getMine() const { return mine_; }
    // Replaces the list; observers hear of it only when it differs.
    void setMine(std::vector<TrendTemplate> mine);
    // Removes the templates with the id and rewrites the file (also when none had it);
    // a failed write is ignored.
    void remove(const std::string& id);
    // The built-in templates followed by the user's own.
    std::vector<TrendTemplate> listAll() const;

signals:
    void mineChanged();

private:
    void load();

    std::filesystem::path file_;
    std::vector<TrendTemplate> mine_;
};

}  // namespace pelmora
