/*
 * Builds the release card once and from then on only refreshes it from the UpdateCenter. The
 * constructor creates the labels and buttons, subscribes follow() to availableChanged and runs it
 * once for a release that is already known. The buttons never alter the card themselves: one calls
 * dismiss(), the other opens an address, and the card hides when follow() finds no release. The
 * card holds the center by reference, so the center has to outlive it.
 */
#include "ui/shell/UpdateCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "cloud/UpdateCenter.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "platform/ui/Symbols.h"
#include "ui/kit/Controls.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

namespace {

// The small "xmark" that dismisses the card.
class CloseMark : public QAbstractButton {
public:
    explicit CloseMark(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setToolTip("Not now");
        // The button has no text, so a screen reader depends on this name.
        setAccessibleName("Not now");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel inset leaves a 12 by 12 mark inside the 16 by 16 click area.
        drawSymbol(painter, "xmark", QRectF(rect()).adjusted(2, 2, -2, -2),
                   Theme::textSecondary());
    }
};

}  // namespace

UpdateCard::UpdateCard(UpdateCenter& updates, QWidget* parent)
    : QWidget(parent), updates_(updates) {
    setObjectName("updateCard");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = makeLabel({}, makeInterfaceFont(12.5, QFont::DemiBold), Theme::textPrimary(), this);
    title_->setObjectName("updateTitle");
    title_->setWordWrap(true);
    detail_ = makeLabel({}, makeInterfaceFont(11), Theme::textSecondary(), this);
    detail_->setObjectName("updateDetail");
    detail_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    top->addLayout(texts, 1);
    close_ = new CloseMark(this);
    close_->setObjectName("notNow");
    top->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(top);
    download_ = new PrimaryButton("Download", this);
    download_->setObjectName("download");
    download_->setToolTip(
        "Opens the download in your browser. Replace the installed program with the new one.");
    layout->addWidget(download_);

    connect(close_, &QAbstractButton::clicked, this, [this] { updates_.dismiss(); });
    connect(download_, &QAbstractButton::clicked, this, [this] {
        // The release is read at the moment of the click, not captured when the card was built, so
        // the address belongs to the current release, and nothing opens if it has gone.
        if (const auto& release = updates_.available()) Desktop::openURL(release->url);
    });
    connect(&updates_, &UpdateCenter::availableChanged, this, &UpdateCard::follow);
    // Has to come after both labels exist, because follow() writes to them.
    follow();
}

void UpdateCard::follow() {
    const auto& release = updates_.available();
    // A card of its own (no parent yet) is not opened as a window here.
    if (!release) {
        hide();
        return;
    }
    if (parentWidget()) show();
    title_->setText(QString::fromStdString("Pelmora " + release->version + " is here"));
    const std::string detail =
        release->notes ? *release->notes : "You have " + UpdateCenter::currentVersion() + ".";
    // At most three lines of notes.
    const QFontMetrics metrics(detail_->font());
    // A line spacing of 14 gives a limit of 42 pixels. Text beyond it is cut off without an
    // ellipsis.
    detail_->setMaximumHeight(metrics.lineSpacing() * 3);
    detail_->setText(QString::fromStdString(detail));
}

void UpdateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QPainterPath shape = makeSquircle(bounds, radius);
    painter.fillPath(shape, withAlpha(Theme::accent(), 0.1));
    // The border lies inside the shape.
    painter.setPen(QPen(withAlpha(Theme::accent(), 0.45), 1));
    // A 1-pixel pen covers half a pixel on each side of its path, so the path moves in by 0.5 to
    // keep the stroke within the widget. The radius shrinks by the same amount, to 13.5, so the
    // curve runs parallel to the fill's edge.
    painter.drawPath(makeSquircle(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

}  // namespace pelmora
