#pragma once
// A montage view may outlive its editor by a turn of the event loop (another project opened,
// the window's content replaced later): from the editor's end on, the view is hidden and reads
// nothing of it.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pelmora {

class ProjectEditor;

void retireWithEditor(QWidget* view, ProjectEditor& editor);

inline bool isRetired(const QWidget* view) { return view->property("editorGone").toBool(); }

}  // namespace pelmora
