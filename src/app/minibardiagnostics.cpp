#include "minibardiagnostics.h"

#include <QDebug>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

bool minibarVerboseLog()
{
    // A function-local static is initialised once, thread-safely.
    static const bool verbose = qEnvironmentVariableIntValue("CVL_MINIBAR_VERBOSE_LOG") != 0;
    return verbose;
}

void writeMinibarLine(const QString &line)
{
    qInfo().noquote() << line;
}

QString minibarField(const QPoint &point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

QString minibarField(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString minibarField(const QRect &rect)
{
    // A corner at 10,20 and a size of 300 by 80 give "10,20,300x80".
    return minibarField(rect.topLeft()) + QLatin1Char(',') + minibarField(rect.size());
}

QString minibarField(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString minibarNameField(const QObject *object)
{
    if (!object || object->objectName().isEmpty())
        return QStringLiteral("<none>");
    return object->objectName();
}

QString minibarClassField(const QObject *object)
{
    return object ? QString::fromLatin1(object->metaObject()->className())
                  : QStringLiteral("<none>");
}

QString minibarWindowField(const QWidget *widget)
{
    // A child widget is named by its top-level window, whose handle is null until it has been
    // created.
    const QWidget *top = widget ? widget->window() : nullptr;
    const QWindow *handle = top ? top->windowHandle() : nullptr;
    // Asking for the id of a window not yet created would create it.
    if (!handle || !handle->handle())
        return QStringLiteral("<none>");
    return QStringLiteral("0x") + QString::number(quint64(handle->winId()), 16);
}
