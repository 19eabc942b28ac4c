#include "ui/montage/PanelBusyRow.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {
namespace {

// Twelve spokes, the lit one turning every 80 ms while shown.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
        setFixedSize(16, 16);
        timer_->setInterval(80);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { timer_->start(); }
    void hideEvent(QHideEvent*) override { timer_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(8, 8);
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            const double fade = ((i - step_ + 12) % 12) / 12.0;
            QPen pen(withAlpha(Theme::textSecondary(), 0.25 + 0.75 * fade), 1.6);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 3.5,
                       c + QPointF(std::cos(a), std::sin(a)) * 7);
        }
    }

private:
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace

PanelBusyRow::PanelBusyRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BusySpinner(this));
    label_ = makeLabel({}, Theme::body(), Theme::textSecondary(), this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    hide();
}

void PanelBusyRow::setBusy(const std::optional<std::string>& busy) {
    label_->setText(busy ? QString::fromStdString(*busy) : QString());
    setVisible(busy.has_value());
}

QString PanelBusyRow::text() const { return label_->text(); }

}  // namespace pelmora
