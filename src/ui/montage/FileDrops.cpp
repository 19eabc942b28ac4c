#include "ui/montage/FileDrops.h"

#include <optional>

#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "editor/ProjectEditor.h"

namespace pelmora {

std::vector<std::filesystem::path> localDroppedFiles(const QMimeData* data) {
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

void importDroppedFilesLater(QObject* context, ProjectEditor& editor, std::vector<std::filesystem::path> files) {
    QMetaObject::invokeMethod(
        context,
        [editor = QPointer<ProjectEditor>(&editor), files = std::move(files)] {
            if (editor) editor->importDroppedFiles(files, std::nullopt);
        },
        Qt::QueuedConnection);
}

}  // namespace pelmora
