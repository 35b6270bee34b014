#pragma once

// A label for readings that change faster than the eye can follow: the texts
// of each short window are collected, then the highest, the lowest and the
// last of them are shown one after another.

#include <QLabel>
#include <QList>
#include <QStringList>

class QTimer;

namespace Profile {

class DetectLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DetectLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText on purpose: texts are buffered, not shown. Text
    // that is not a number waits until flush().
    void setText(const QString &text);
    QString currentText() const { return m_currentText; }
    // Drops what is buffered and shows the current text at once.
    void flush();
    // The length of the longest text it shows or may still show (buffered
    // or queued), blanks at either end not counted: what a field around it
    // must hold.
    int longestPendingLength() const;
    // Updates per second, at least 1; detection runs at a third of it.
    void setRate(int rate);
    // Milliseconds between two texts it shows.
    int updateInterval() const;
    // 1 frequency, 3 time, 4 power scale parsed values by their unit.
    void setUnitType(int type) { m_unitType = type; }
    int unitType() const { return m_unitType; }

    // The value of a reading text scaled by its unit; false when the text
    // holds no number.
    static bool parseValue(const QString &text, int unitType, double *value);

public slots:
    void updateUi();
    void detect();

private:
    QString m_currentText;
    QStringList m_bufferedTexts;
    QList<double> m_bufferedValues;
    QStringList m_displayQueue;
    int m_unitType = 0;
    int m_rate = 6;
    QTimer *m_updateTimer;
    QTimer *m_detectTimer;
};

} // namespace Profile
