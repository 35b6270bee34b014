#pragma once

// A date chooser of three rolling columns: year, month and day. The day
// column always offers the days of the chosen month.

#include <QWidget>

namespace Controls {

class RollingSection;

// Days of a month of the Gregorian calendar; 28 for a month number outside
// 1 ... 12.
int daysInMonth(int year, int month);

class RollingCalendar : public QWidget
{
    Q_OBJECT

public:
    explicit RollingCalendar(QWidget *parent = nullptr);

    RollingSection *yearSection() const { return m_year; }
    RollingSection *monthSection() const { return m_month; }
    RollingSection *daySection() const { return m_day; }

    int year() const { return m_lastYear; }
    int month() const { return m_lastMonth; }
    int days() const { return m_lastDays; }

public slots:
    // Works the day range out again from the year and the month shown.
    void CurrentValueChanged(int value);

private:
    RollingSection *m_year = nullptr;
    RollingSection *m_month = nullptr;
    RollingSection *m_day = nullptr;
    int m_lastYear = 0;
    int m_lastMonth = 0;
    int m_lastDays = 0;
};

} // namespace Controls
