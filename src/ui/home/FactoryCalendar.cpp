/*
 * Reduces a series to per-day numbers for one month and paints them as a grid. makeMonth does the
 * counting without touching the widget; setBatch stores its result and sets the widget's height
 * from it, and painting then reads that result alone. The calendar holds its own copy of the
 * series, so later changes show up only after another setBatch. dayRect places the cells for
 * painting and for callers, so both agree on the grid.
 */
#include "ui/home/FactoryCalendar.h"

#include <array>

#include <QPainter>

#include "platform/ui/InterfaceFonts.h"
#include "platform/ui/Squircle.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

FactoryCalendar::Month FactoryCalendar::makeMonth(const FactoryBatch& batch,
                                                  const LocalCalendar& calendar) {
    Month month;
    const double startDate = batch.startDate.secondsSince1970;
    // If the calendar gives no month start, the start date itself stands in, and 30 days if it
    // gives no length, so a grid can still be drawn.
    month.start = calendar.startOfMonth(startDate).value_or(startDate);
    month.days = calendar.daysInMonth(month.start).value_or(30);
    const std::optional<LocalCalendar::DayParts> first = calendar.dayParts(month.start);
    // Empty cells before day 1: a weekday of 2 gives (2 + 5) % 7 = 0 and leads the row, 1 gives 6
    // and lands in the last column.
    month.blanks = first ? (first->weekday + 5) % 7 : 0;
    month.title = calendar.formatMonthYear(month.start);
    for (const FactoryItem& item : batch.items) {
        const double when = FactoryBatch::computePublishDate(batch, item.index, calendar)
                                .secondsSince1970;
        const std::optional<LocalCalendar::DayParts> day = calendar.dayParts(when);
        // Videos that go out in a later month are left out of the counts.
        if (!day || !first || day->year != first->year || day->month != first->month) continue;
        // The first video of a day creates its pair as 0 and 0. A day without videos gets no
        // entry, which is how painting tells them apart.
        auto& [planned, done] = month.counts[day->day];
        ++planned;
        if (item.state == FactoryItemState::scheduled || item.state == FactoryItemState::published)
            ++done;
    }
    return month;
}

FactoryCalendar::FactoryCalendar(FactoryBatch batch, LocalCalendar calendar, QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)) {
    setObjectName("factoryCalendar");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBatch(std::move(batch));
}

void FactoryCalendar::setBatch(FactoryBatch batch) {
    batch_ = std::move(batch);
    // Must come before the height, which sizeHint works out from the rows of the new month.
    month_ = makeMonth(batch_, calendar_);
    setFixedHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize FactoryCalendar::sizeHint() const {
    const int height = titleHeight + 4 + letterHeight + gap + month_.rows() * (cellHeight + gap);
    return {7 * 40, height};
}

QSize FactoryCalendar::minimumSizeHint() const { return {7 * 10 + 6 * gap, sizeHint().height()}; }

double FactoryCalendar::columnWidth() const { return (width() - 6.0 * gap) / 7.0; }

QRectF FactoryCalendar::dayRect(int day) const {
    // With 2 blanks, day 6 is cell 2 + 6 - 1 = 7: column 0 of row 1.
    const int cell = month_.blanks + day - 1;
    const double w = columnWidth();
    const double top = titleHeight + 4 + letterHeight + gap;
    return {(cell % 7) * (w + gap), top + (cell / 7) * double(cellHeight + gap), w,
            double(cellHeight)};
}

void FactoryCalendar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(makeInterfaceFont(12.5, QFont::Medium));
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(0, 0, width(), titleHeight), Qt::AlignCenter,
               QString::fromStdString(month_.title));
    static const std::array<const char*, 7> letters = {"M", "T", "W", "T", "F", "S", "S"};
    const double w = columnWidth();
    p.setFont(makeInterfaceFont(9));
    p.setPen(Theme::textTertiary());
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * (w + gap), titleHeight + 4, w, letterHeight), Qt::AlignCenter,
                   QString::fromLatin1(letters[static_cast<std::size_t>(i)]));
    const QFont dayFont = makeInterfaceFont(9.5);
    const QFont badgeFont = makeInterfaceFont(10, QFont::Bold);
    for (int day = 1; day <= month_.days; ++day) {
        const QRectF cell = dayRect(day);
        const auto found = month_.counts.find(day);
        const bool planned = found != month_.counts.end();
        p.fillPath(makeSquircle(cell, 5), whiteAt(planned ? 0.06 : 0.02));
        // Number (11), space (2) and badge (14) are centred as one block, so the badge starts 13
        // below its top.
        const double contentHeight = planned ? 11 + 2 + 14 : 11;
        const double top = cell.center().y() - contentHeight / 2;
        p.setFont(dayFont);
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(cell.left(), top, cell.width(), 11), Qt::AlignCenter, QString::number(day));
        if (!planned) continue;
        const auto [count, done] = found->second;
        const QRectF badge(cell.center().x() - 9, top + 13, 18, 14);
        p.fillPath(makeCapsule(badge), done == count ? Theme::violet() : withAlpha(Theme::blue(), 0.6));
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QString::number(count));
    }
}

}  // namespace pelmora
