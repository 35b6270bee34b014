#pragma once

// Touch events sent straight to a widget, from one touch screen that the
// tests of a program share.

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QTouchEvent>
#include <QtTest>

inline QTouchDevice *testTouchScreen()
{
    static QTouchDevice *device = QTest::createTouchDevice();
    return device;
}

inline void sendTouch(QWidget *target, QEvent::Type type,
                      const QList<QTouchEvent::TouchPoint> &points)
{
    Qt::TouchPointStates states;
    for (const auto &point : points)
        states |= point.state();
    QTouchEvent event(type, testTouchScreen(), Qt::NoModifier, states, points);
    event.setTarget(target);
    QApplication::sendEvent(target, &event);
}

inline QTouchEvent::TouchPoint touchPoint(const QPoint &pos, Qt::TouchPointState state)
{
    QTouchEvent::TouchPoint point(0);
    point.setPos(pos);
    point.setState(state);
    return point;
}
