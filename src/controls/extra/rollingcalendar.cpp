/*
 * Builds three rolling columns side by side and keeps the range of the day column in step with the
 * year and the month. A change in either of those two columns runs CurrentValueChanged(), which
 * stores the year, the month and the month's length and sets the day range from them. The day
 * column's own changes are not listened to, so the stored values describe the month on show, not
 * the chosen day.
 */
#include "rollingcalendar.h"

#include "rollingsection.h"

#include <QDate>
#include <QHBoxLayout>

namespace Controls {

int daysInMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // A century is a leap year only when 400 divides it: 2000 gives 29, 1900 and 2100 give 28.
        return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
        return 28;
    }
}

RollingCalendar::RollingCalendar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    m_year = new RollingSection(this);
    m_year->setObjectName(QStringLiteral("yearSection"));
    m_year->setRange(1900, 2100);
    m_month = new RollingSection(this);
    m_month->setObjectName(QStringLiteral("monthSection"));
    m_month->setRange(1, 12);
    m_day = new RollingSection(this);
    m_day->setObjectName(QStringLiteral("daySection"));
    m_day->setRange(1, 31);
    layout->addWidget(m_year);
    layout->addWidget(m_month);
    layout->addWidget(m_day);

    const QDate today = QDate::currentDate();
    m_year->setCurrentValue(today.year());
    m_month->setCurrentValue(today.month());
    // The connections are made further down, so the stored values and the day range have to be
    // filled by hand here.
    CurrentValueChanged(0);
    m_day->setCurrentValue(today.day());

    connect(m_year, &RollingSection::CurrentValueChanged, this,
            &RollingCalendar::CurrentValueChanged);
    connect(m_month, &RollingSection::CurrentValueChanged, this,
            &RollingCalendar::CurrentValueChanged);
}

void RollingCalendar::CurrentValueChanged(int value)
{
    Q_UNUSED(value)
    m_lastYear = m_year->currentValue();
    m_lastMonth = m_month->currentValue();
    m_lastDays = daysInMonth(m_lastYear, m_lastMonth);
    // With day 31 on show, a change to April sets 1 ... 30 and leaves the day at 30.
    m_day->setRange(1, m_lastDays);
}

} // namespace Controls
