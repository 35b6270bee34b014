#pragma once

// Enumerations of the date and time editors, known to the meta-object system.

#include <QObject>

namespace Controls {

class Enum : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    enum DataType { YEAR, MONTH, DAY, HOUR, MINUTE, SECOND };
    Q_ENUM(DataType)

    enum DateTimeBoundary {
        YEARUP,
        YEARDOWN,
        MONTHUP,
        MONTHDOWN,
        DAYUP,
        DAYUPDOWNOf31,
        DAYUPDOWNOf30,
        DAYUPDOWNOf29,
        DAYUPDOWNOf28,
        HOURUP,
        HOURDOWN,
        MINUTEUP,
        MINUTEDOWN,
        SECONDUP,
        SECONDDOWN
    };
    Q_ENUM(DateTimeBoundary)
};

} // namespace Controls
