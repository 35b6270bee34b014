#pragma once

// Toast messages: a small panel slides in from the left edge of a window,
// stays three seconds (longer while the pointer rests on it) and removes
// itself. At most one is open at a time. Callable from any thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace Controls {

class NotificationMessage : public QObject
{
public:
    // Lives on the GUI thread whichever thread asks first.
    static NotificationMessage *instance();

    // Queues the toast to the GUI thread; nothing is built inside this call.
    // "Title;;;Content" gives a titled toast. A null parent means the main
    // window; without a main window the message is dropped. An empty icon
    // path shows no icon.
    static void show(const QString &message, int level = 4, QWidget *parent = nullptr,
                     const QString &iconPath = QString());

    // The title and content a message stands for: split at ";;;" only when
    // that gives exactly two parts.
    static void splitMessage(const QString &message, QString *title, QString *content);

    // The toast's top edge in a parent of this height.
    static int topFor(int parentHeight);

private:
    NotificationMessage();

    void display(const QString &message, int level, bool parentGiven,
                 const QPointer<QWidget> &parent, const QString &iconPath);

    QList<QWidget *> m_toasts;
    int m_levelFilter = 4;
};

} // namespace Controls
