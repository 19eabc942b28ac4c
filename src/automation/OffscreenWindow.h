#pragma once
// A frameless top-level window that may stand anywhere, also wholly off every screen (Qt
// places a frameless window where it is told, and the offscreen platform never clamps it).
// It hosts one content widget filling it, over the theme's deep navy.
//
// The windows it owns (a sheet or a dialog opened over its content) are centred over it when
// they show: Qt would centre them over it too, and then pull them back onto a screen, far
// from a window that stands off every screen, so that no capture of the window holds them.

#include <QRect>
#include <QWidget>

namespace pelmora {

class OffscreenWindow : public QWidget {
public:
    // `content` becomes the window's child; the window takes the frame at once.
    OffscreenWindow(const QRect& frame, QWidget* content);

    QWidget* content() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
};

}  // namespace pelmora
