/*
 * Shows a running export as a capsule button that fills with the progress. follow() reads the run,
 * once at construction and again at each change, and sets the fraction, the text and the
 * visibility; painting uses just those stored values. A click goes to the callback that opens the
 * sheet.
 */
#include "ui/frame/ExportChip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/Squircle.h"
#include "ui/frame/ExportRun.h"
#include "ui/frame/ExportSheet.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

ExportChip::ExportChip(ExportRun& run, std::function<void()> showSheet, QWidget* parent)
    : QAbstractButton(parent), run_(run) {
    setObjectName("exportChip");
    setToolTip("Show the export");
    setAccessibleName("Export progress");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [showSheet = std::move(showSheet)] {
        if (showSheet) showSheet();
    });
    connect(&run_, &ExportRun::changed, this, &ExportChip::follow);
    follow();
}

void ExportChip::follow() {
    const bool shown = run_.isRunning() && !run_.isSheetOpen();
    // No progress yet counts as 0, and the clamp keeps the fill inside the capsule.
    fraction_ = std::clamp(run_.progress().value_or(0.0), 0.0, 1.0);
    const QString label = ExportSheet::makeProgressLabel(fraction_);
    // The label changes at whole percentages, so 0.421 and 0.428 both read 42%, while update()
    // still moves the fill.
    if (text() != label) {
        setText(label);
        setFixedSize(sizeHint());
    }
    // Hidden explicitly: a child that is only not visible yet shows with its parent.
    if (isHidden() == shown) setVisible(shown);
    update();
}

QSize ExportChip::sizeHint() const {
    // The widest percentage, so the chip keeps its size while the number grows.
    const double text = QFontMetricsF(Theme::caption()).horizontalAdvance(
        ExportSheet::makeProgressLabel(0.999));
    // `height` is the class constant here, which hides QWidget::height().
    return {static_cast<int>(std::ceil(sidePadding * 2 + text)), static_cast<int>(height)};
}

void ExportChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QPainterPath capsule = makeCapsule(box);
    p.fillPath(capsule, whiteAt(isDown() ? 0.12 : 0.08));
    // The part done, in the accent, clipped to the capsule.
    p.save();
    p.setClipPath(capsule);
    p.fillRect(QRectF(box.left(), box.top(), box.width() * fraction_, box.height()),
               withAlpha(Theme::accent(), 0.35));
    p.restore();
    // Two nested capsules under the odd-even rule leave a ring one pixel wide: the inside is
    // covered twice and stays unpainted.
    QPainterPath band = capsule;
    band.addPath(makeCapsule(box.adjusted(1, 1, -1, -1)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));
    p.setFont(Theme::caption());
    p.setPen(Theme::textPrimary());
    p.drawText(box, Qt::AlignCenter, text());
}

}  // namespace pelmora
