#pragma once

// Serial ports are named two ways: the short port name ("ttyUSB0", "COM3") and
// the system location ("/dev/ttyUSB0", "\\.\COM3"). A port remembered in one
// form must still be recognised when listed in the other. Header-only, so that
// code outside the device library can use the same rule.

#include <QLatin1String>
#include <QString>

// The short port name of a port name or system location.
inline QString serialPortShortName(const QString &nameOrLocation)
{
    static const QLatin1String prefixes[] = {QLatin1String("/dev/"), QLatin1String("\\\\.\\")};
    for (const QLatin1String &prefix : prefixes) {
        if (nameOrLocation.startsWith(prefix))
            return nameOrLocation.mid(prefix.size());
    }
    return nameOrLocation;
}

// True when both texts name the same port, each as a port name or a system
// location. Letter case counts; an empty text names no port.
inline bool isSameSerialPort(const QString &a, const QString &b)
{
    const QString shortA = serialPortShortName(a);
    return !shortA.isEmpty() && shortA == serialPortShortName(b);
}
