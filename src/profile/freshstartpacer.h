#pragma once

// How often a reading label may start afresh: drop the numbers it holds and
// show the latest at once, as it must for a reading of another unit, prefix
// or reference, or for one that is no number. Readings that keep changing
// between two such kinds (a meter near its top reporting overloads, a power
// either side of a milliwatt) would otherwise start it afresh at each one,
// and the label would show every reading, faster than the eye can follow.
// A few fresh starts may come at once; then one per interval.

#include <QElapsedTimer>
#include <QObject>

class QTimer;

namespace Profile {

class FreshStartPacer : public QObject
{
    Q_OBJECT
public:
    explicit FreshStartPacer(int intervalMs, QObject *parent = nullptr);

    // True when a fresh start may come now, and counts it. False when not:
    // allowed() follows once one may.
    bool take();

signals:
    void allowed();

private:
    const qint64 m_intervalMs;
    // Time earned towards fresh starts, each costing one interval.
    qint64 m_creditMs;
    QElapsedTimer m_sinceCounted;
    QTimer *m_wait;
};

} // namespace Profile
