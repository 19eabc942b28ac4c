#pragma once
// A frameless top-level window that may stand anywhere, also wholly off every screen (Qt
// places a frameless window where it is told, and the offscreen platform never clamps it).
// It hosts one content widget filling it, over the theme's deep navy.

#include <QRect>
#include <QWidget>

namespace pelmora {

class OffscreenWindow : public QWidget {
public:
    // `content` becomes the window's child; the window takes the frame at once.
    OffscreenWindow(const QRect& frame, QWidget* content);

    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

}  // namespace pelmora
