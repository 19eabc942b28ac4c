/*
 * Draws a capsule that tells how AI generation is paid for: the spending on the user's own key,
 * the credit balance, or a call to connect, with a spinner while generations run. Each watched
 * signal leads to follow(), which reads the whole state afresh, stores the text and flags, and
 * fits the chip to them. Sizing and painting work from those stored values. A click leads to the
 * settings section and closes the editor.
 */
#include "ui/frame/CreditsChip.h"

#include <cmath>

#include <fmt/format.h>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "appmodel/AppModel.h"
#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/LogoMark.h"

namespace pelmora {
namespace {

constexpr double kSpinnerSide = 12;

}  // namespace

CreditsChip::CreditsChip(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    setToolTip("AI credits · click to manage your account");
    setAccessibleName("AI credits");
    setCursor(Qt::PointingHandCursor);
    spinner_ = new QTimer(this);
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in just under a second (960 ms).
        spinStep_ = (spinStep_ + 1) % 12;
        update();
    });
    AppSettings& settings = app_.getSettings();
    // One loop can hold only signals of the same member pointer type, which is why each sender has
    // its own.
    for (auto signal : {&AppSettings::falKeyChanged, &AppSettings::spentUSDChanged})
        connect(&settings, signal, this, &CreditsChip::follow);
    for (auto signal : {&AccountCenter::creditsChanged, &AccountCenter::isSignedInChanged})
        connect(&app_.getAccount(), signal, this, &CreditsChip::follow);
    connect(&app_.getGenerator(), &GenerationCenter::activeCountChanged, this,
            &CreditsChip::follow);
    follow();
}

QFont CreditsChip::textFont() const {
    // The balance in a bold face (the system has no rounded design of its own).
    return credits_ ? makeInterfaceFont(11, QFont::Bold) : makeInterfaceFont(10, QFont::Medium);
}

void CreditsChip::follow() {
    const GenerationRoute route = app_.getGenerator().chooseRoute();
    if (std::holds_alternative<GenerationRoute::OwnKey>(route.value)) {
        // Numbers are written the same whatever the user's locale.
        text_ = QString::fromStdString(
            fmt::format("${:.2f} this month", app_.getSettings().spentUSD()));
        credits_ = false;
    } else if (std::holds_alternative<GenerationRoute::Cloud>(route.value)) {
        text_ = QString::fromStdString(fmt::format("{}", app_.getAccount().credits()));
        credits_ = true;
    } else {
        text_ = "Connect AI";
        credits_ = false;
    }
    const bool spinning = app_.getGenerator().activeCount() >= 1;
    // Only a change touches the timer. Calling start() again would restart its interval, and
    // frequent signals would hold the spinner back.
    if (spinning != spinning_) {
        spinning_ = spinning;
        if (spinning) spinner_->start();
        else spinner_->stop();
    }
    // The size depends on the text, on credits_ (through the font) and on spinning_, so it is
    // taken only after all three are set.
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

QSize CreditsChip::sizeHint() const {
    // These parts must add up as paintEvent() lays them out: padding, sparkle, gap, text, then a
    // gap and the spinner if it turns.
    double width = sidePadding * 2 + sparkleSide + spacing +
                   QFontMetricsF(textFont()).horizontalAdvance(text_);
    if (spinning_) width += spacing + kSpinnerSide;
    // Rounded up, so a fraction of a pixel never cuts the content short.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

void CreditsChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The glass: a faint light capsule with the edge border.
    p.fillPath(makeCapsule(box), whiteAt(0.08));
    QPainterPath band = makeCapsule(box);
    // With the odd-even rule, the inner capsule cuts a hole in the outer one, leaving a ring one
    // pixel wide.
    band.addPath(makeCapsule(box.adjusted(1, 1, -1, -1)));
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, QBrush(Theme::strokeGradient()));

    double x = sidePadding;
    const QRectF sparkle(x, (box.height() - sparkleSide) / 2, sparkleSide, sparkleSide);
    QLinearGradient gradient(sparkle.topLeft(), sparkle.topRight());
    gradient.setColorAt(0, Theme::cyan());
    gradient.setColorAt(0.5, Theme::blue());
    gradient.setColorAt(1, Theme::violet());
    p.fillPath(makeSparklePath(sparkle), gradient);
    x += sparkleSide + spacing;

    p.setFont(textFont());
    p.setPen(Theme::textPrimary());
    const double textWidth = QFontMetricsF(textFont()).horizontalAdvance(text_);
    // One pixel wider than measured, so rounding does not clip the last character.
    p.drawText(QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    x += textWidth + spacing;

    if (spinning_) {
        const QPointF centre(x + kSpinnerSide / 2, box.height() / 2);
        for (int i = 0; i < 12; ++i) {
            const double angle = (i * 30.0) * M_PI / 180;
            // Adding 12 keeps the remainder from going negative. At step 3, spoke 3 gets 0 and is
            // faintest (opacity 0.25), while spoke 2 gets 11/12 and is brightest (about 0.94), so
            // the bright end moves round with the step.
            const double fade = ((i - spinStep_ + 12) % 12) / 12.0;
            QPen pen(withAlpha(Theme::textPrimary(), 0.25 + 0.75 * fade), 1.4);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * 3,
                       centre + QPointF(std::cos(angle), std::sin(angle)) * 5.5);
        }
    }
}

void CreditsChip::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the chip cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The chip goes with the editor's views: the close runs after this event has been handled.
    QMetaObject::invokeMethod(
        &app_,
        [app = &app_] {
            // Only the application is captured, because the chip may already be deleted when this
            // runs.
            app->setSection(HomeSection::settings);
            app->closeEditor();
        },
        Qt::QueuedConnection);
}

}  // namespace pelmora
