/*
 * Posts the import to the context's event loop, with the file list moved into the call; if the
 * context is destroyed first, the call is dropped with it.
 */
#include "ui/montage/FileDrops.h"

#include <optional>

#include <QMetaObject>
#include <QPointer>

#include "editor/ProjectEditor.h"

namespace pelmora {

void importDroppedFilesLater(QObject* context, ProjectEditor& editor, std::vector<std::filesystem::path> files) {
    QMetaObject::invokeMethod(
        context,
        [editor = QPointer<ProjectEditor>(&editor), files = std::move(files)] {
            if (editor) editor->importDroppedFiles(files, std::nullopt);
        },
        Qt::QueuedConnection);
}

}  // namespace pelmora
