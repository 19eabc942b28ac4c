/*
 * Turns a drop's URLs into file paths; null data or data without URLs gives an empty list.
 */
#include "ui/shell/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace pelmora {

std::vector<std::filesystem::path> localDroppedFiles(const QMimeData* data) {
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

}  // namespace pelmora
