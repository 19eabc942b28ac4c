#pragma once
// The application's widget style: Fusion, with menus made to fit the screen and read alike.
// A menu longer than the screen scrolls instead of spilling into columns past the screen's
// edge; a section heading ("Resize · 1080 × 1920") is measured like an item, so it is never
// cut off, and starts where the items' titles start.

#include <QProxyStyle>

namespace pelmora {

class InterfaceStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Takes `base` (Fusion when none).
    explicit InterfaceStyle(QStyle* base = nullptr);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace pelmora
