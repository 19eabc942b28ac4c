#pragma once
// A montage view may outlive its editor by a turn of the event loop (another project opened,
// the window's content replaced later): from the editor's end on, the view is hidden and reads
// nothing of it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "editor/ProjectEditor.h"

namespace pelmora {

inline void retireWithEditor(QWidget* view, ProjectEditor& editor) {
    QObject::connect(&editor, &QObject::destroyed, view, [view] {
        view->setProperty("editorGone", true);
        view->hide();
    });
}

inline bool isRetired(const QWidget* view) { return view->property("editorGone").toBool(); }

}  // namespace pelmora
