#pragma once
// One month of a series' publishing plan: the month in which the series starts, Monday first,
// each day that receives videos carrying a badge with their number: violet when all of them
// are scheduled or published on YouTube, blue otherwise. Display only.

#include <map>
#include <string>
#include <utility>

#include <QWidget>

#include "factory/FactoryBatch.h"
#include "platform/calendar/LocalCalendar.h"

namespace pelmora {

class FactoryCalendar : public QWidget {
    Q_OBJECT

public:
    static constexpr int cellHeight = 30;
    static constexpr int gap = 3;
    static constexpr int titleHeight = 18;
    static constexpr int letterHeight = 13;

    // What the calendar shows, computed anew from the series.
    struct Month {
        double start = 0;     // the first moment of the month
        int days = 30;        // in the month
        int blanks = 0;       // before the first day, Monday first
        std::string title;    // "December 2026"
        // Day of the month → (planned, done).
        std::map<int, std::pair<int, int>> counts;
        // The rows of day cells (blanks included), after the letters.
        int rows() const { return (blanks + days + 6) / 7; }
    };
    static Month makeMonth(const FactoryBatch& batch, const LocalCalendar& calendar);

    FactoryCalendar(FactoryBatch batch, LocalCalendar calendar, QWidget* parent = nullptr);
    void setBatch(FactoryBatch batch);
    const Month& month() const { return month_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the day's cell is drawn.
    QRectF dayRect(int day) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double columnWidth() const;

    FactoryBatch batch_;
    LocalCalendar calendar_;
    Month month_;
};

}  // namespace pelmora
