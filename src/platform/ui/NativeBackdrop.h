#pragma once
// The colour the windowing system fills a window with before the application paints it: on X11
// the native window's background pixel (the server paints it at once when the window maps or is
// uncovered, instead of leaving black or what lay beneath until the first frame arrives).
// Nothing elsewhere: other platforms keep their own behaviour.

#include <QColor>

class QWidget;

namespace pelmora {

// Makes `window`'s native window (creating it) and gives it `colour` as its backdrop; answers
// whether the platform took it.
bool setNativeBackdrop(QWidget& window, QColor colour);

}  // namespace pelmora
