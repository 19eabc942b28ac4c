/*
 * Paints one generation as a card in a single pass, from the value handed over at construction.
 * Nothing changes that value afterwards, so new progress or a new status needs a new card. The
 * failed flag picks the icon, the status colour and its wrapping, and whether a bar is drawn.
 */
#include "ui/shell/PendingCard.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {

PendingCard::PendingCard(PendingGeneration pending, QWidget* parent)
    : QWidget(parent), pending_(std::move(pending)) {
    setObjectName(QStringLiteral("pendingCard"));
    setFixedHeight(cardHeight);
    // The painted prompt may be cut with an ellipsis; assistive tools get all of it.
    setAccessibleName(QString::fromStdString(pending_.prompt));
}

// The text is read as UTF-8, so the middle dot survives: model "A" with status "Queued" gives "A ·
// Queued".
QString PendingCard::statusLine() const {
    return QString::fromStdString(pending_.model + " · " + pending_.status);
}

void PendingCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.04));
    p.drawRoundedRect(box, 10, 10);

    // With the fixed height of 60 the top inset is (60 - 44) / 2 = 8, the same as the left one.
    const QRectF icon(8, (box.height() - 44) / 2, 44, 44);
    QLinearGradient accent(icon.topLeft(), icon.bottomRight());
    accent.setColorAt(0, withAlpha(QColor::fromRgbF(0.31f, 0.56f, 1.0f), 0.25));
    accent.setColorAt(1, withAlpha(Theme::violet(), 0.25));
    p.setBrush(accent);
    p.drawRoundedRect(icon, 8, 8);
    if (pending_.failed) {
        drawSymbol(p, "exclamationmark.triangle",
                   QRectF(icon.center() - QPointF(10, 10), QSizeF(20, 20)), Theme::red());
    } else {
        const QRectF star(icon.center() - QPointF(8, 8), QSizeF(16, 16));
        QLinearGradient ai(star.topLeft(), star.topRight());
        ai.setColorAt(0, Theme::cyan());
        ai.setColorAt(0.5, Theme::blue());
        ai.setColorAt(1, Theme::violet());
        p.fillPath(makeSparklePath(star), ai);
    }

    const double left = icon.right() + 10;
    // On a card 240 wide, left is 8 + 44 + 10 = 62 and the text gets 240 - 62 - 8 = 170. A very
    // narrow card gets 0 instead of a negative width.
    const double width = std::max(0.0, box.width() - left - 8);
    const QFont promptFont = makeInterfaceFont(12.5, QFont::Medium);
    const QFontMetricsF promptMetrics(promptFont);
    p.setFont(promptFont);
    p.setPen(Theme::textPrimary());
    double y = 8;
    p.drawText(QRectF(left, y, width, promptMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               promptMetrics.elidedText(QString::fromStdString(pending_.prompt), Qt::ElideRight, width));
    y += promptMetrics.height() + 4;
    const QFontMetricsF statusMetrics(Theme::caption());
    p.setFont(Theme::caption());
    p.setPen(pending_.failed ? Theme::red() : Theme::textSecondary());
    // A failure has no bar below it, so its status may wrap onto a second line there; a running
    // one is elided to a single line.
    const double statusHeight = pending_.failed ? 2 * statusMetrics.height() : statusMetrics.height();
    p.drawText(QRectF(left, y, width, statusHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               pending_.failed ? statusLine()
                               : statusMetrics.elidedText(statusLine(), Qt::ElideRight, width));
    if (!showsProgress()) return;
    y += statusMetrics.height() + 4;
    const QRectF track(left, y, width, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteAt(0.1));
    p.drawRoundedRect(track, 2, 2);
    // A progress that is not a number draws an empty bar.
    const double done = std::isfinite(pending_.progress) ? std::clamp(pending_.progress, 0.0, 1.0) : 0.0;
    // Clamping keeps the fill inside the track: 0.25 of 170 points fills 42.5, and 1.7 fills the
    // whole track.
    p.setBrush(Theme::cyan());
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * done, track.height())), 2, 2);
}

}  // namespace pelmora
