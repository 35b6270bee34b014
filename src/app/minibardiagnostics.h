#pragma once

// The minibar's tagged trace lines ("[MINIBAR-MOVE]", "[MINIBAR-KEYBOARD]",
// "[MINIBAR-LAYER]"): the switch that turns the verbose ones on and the text
// forms of their fields.

#include <QString>

class QObject;
class QPoint;
class QRect;
class QSize;
class QWidget;

// CVL_MINIBAR_VERBOSE_LOG holds a non-zero integer; read once per process.
bool minibarVerboseLog();

// Writes one line at info level, unquoted.
void writeMinibarLine(const QString &line);

QString minibarField(const QPoint &point);
QString minibarField(const QSize &size);
QString minibarField(const QRect &rect);
QString minibarField(bool value);
// The object's name, or "<none>" for none or an unnamed one.
QString minibarNameField(const QObject *object);
// The object's class name, or "<none>".
QString minibarClassField(const QObject *object);
// The native window id of the widget's window in hexadecimal, or "<none>".
QString minibarWindowField(const QWidget *widget);
