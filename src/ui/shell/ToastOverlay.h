#pragma once
// The application model's current toast as a small glass pill at the top of the window (below
// the controls it must keep clear of): its style's symbol and tint, then the message. The overlay covers the window but takes no clicks,
// so everything below it stays usable while a toast shows; only a lasting toast's pill takes a
// click, which clears it (its close mark says so). A new toast slides down from above
// the top edge and fades in; a cleared one slides back up.

#include <optional>

#include <QWidget>

#include "editor/Toast.h"

namespace pelmora {

class AppModel;

class ToastOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double topMargin = 62;
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 10;
    static constexpr double spacing = 10;
    static constexpr double iconSize = 15;
    static constexpr double closeSize = 10;
    static constexpr int springMs = 350;

    explicit ToastOverlay(AppModel& app, QWidget* parent = nullptr);

    // The symbol and tint of a style.
    static const char* symbolFor(Toast::Style style);
    static QColor tintFor(Toast::Style style);

    // The toast drawn now (also while it leaves), and where its pill lies when fully in.
    const std::optional<Toast>& shownToast() const { return shown_; }
    QRectF pillRect() const;

    // A control the pill must never cover (the design workspace's context toolbar): while it
    // shows where the pill would be, the pill sits `clearGap` points below it. Forgotten when
    // the control goes.
    static constexpr double clearGap = 8;
    static void keepClear(QWidget* control);
    // Lets clicks reach the pill of a lasting toast, and nothing else.
    void updateClickArea();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    QSizeF pillSize() const;

    AppModel& app_;
    std::optional<Toast> shown_;
    double presence_ = 0;  // 0 above the window and clear, 1 in place
    double fresh_ = 1;     // opacity of a toast that replaced another
};

}  // namespace pelmora
