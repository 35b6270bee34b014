/*
 * Thins out a fast stream of readings with two timers. With detection on, setText() only stores a
 * text and its parsed value; on the slow timer detect() reduces what has gathered to three texts,
 * and on the fast one updateUi() shows one of them per tick. With detection switched off in the
 * options, setText() shows each new text directly.
 */
#include "detectlabel.h"

#include "guioptions.h"

#include <QTimer>

namespace Profile {

namespace {

bool detectionEnabled()
{
    // Taken once, by the first label, and kept for all others.
    static const bool enabled = GuiOptions::instance().detectLabelsEnabled();
    return enabled;
}

// The factor that brings a number to its base unit. A missing or unknown unit leaves the number as
// it is.
double unitScale(const QString &unit, int unitType)
{
    auto is = [&unit](const char *name) {
        return unit.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
    };
    switch (unitType) {
    case 1:
        if (is("GHz"))
            return 1e9;
        if (is("MHz"))
            return 1e6;
        if (is("kHz"))
            return 1e3;
        return 1.0;
    case 3:
        if (is("ms"))
            return 1e-3;
        if (is("us") || is("µs"))
            return 1e-6;
        if (is("ns"))
            return 1e-9;
        return 1.0;
    case 4:
        if (is("mW"))
            return 1e-3;
        if (is("uW") || is("µW"))
            return 1e-6;
        if (is("nW"))
            return 1e-9;
        if (is("pW"))
            return 1e-12;
        return 1.0;
    default:
        return 1.0;
    }
}

int lengthWithoutBlanks(const QString &text)
{
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first).isSpace())
        ++first;
    while (last > first && text.at(last - 1).isSpace())
        --last;
    return last - first;
}

} // namespace

DetectLabel::DetectLabel(QWidget *parent)
    : QLabel(parent)
    , m_updateTimer(new QTimer(this))
    , m_detectTimer(new QTimer(this))
{
    // Called for its side effect: the option is read when the first label is made, not at its
    // first text.
    detectionEnabled();
    setRate(6);
    connect(m_updateTimer, &QTimer::timeout, this, &DetectLabel::updateUi);
    connect(m_detectTimer, &QTimer::timeout, this, &DetectLabel::detect);
    m_updateTimer->start();
    m_detectTimer->start();
}

// The number ends at the last digit or dot and the rest is the unit: "12.5 kHz" with type 1 splits
// into 12.5 and "kHz" and gives 12500. Other words before the number make the conversion fail.
bool DetectLabel::parseValue(const QString &text, int unitType, double *value)
{
    static const QString numberChars = QStringLiteral("0123456789.");
    int last = -1;
    for (int i = text.size() - 1; i >= 0; --i) {
        if (numberChars.contains(text.at(i))) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return false;
    bool ok = false;
    const double number = text.left(last + 1).toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = number * unitScale(text.mid(last + 1).trimmed(), unitType);
    return true;
}

void DetectLabel::setText(const QString &text)
{
    // A repeated text is not buffered again.
    if (text == m_currentText)
        return;
    m_currentText = text;
    if (detectionEnabled()) {
        double value = 0.0;
        if (parseValue(text, m_unitType, &value)) {
            // Both lists grow together, since detect() uses one index for the two.
            m_bufferedValues.append(value);
            m_bufferedTexts.append(text);
        }
    } else {
        m_bufferedTexts.clear();
        m_bufferedValues.clear();
        m_displayQueue.clear();
        QLabel::setText(text);
    }
}

void DetectLabel::flush()
{
    m_bufferedTexts.clear();
    m_bufferedValues.clear();
    m_displayQueue.clear();
    QLabel::setText(m_currentText);
}

int DetectLabel::longestPendingLength() const
{
    int longest = lengthWithoutBlanks(text());
    for (const QStringList *texts : {&m_bufferedTexts, &m_displayQueue}) {
        for (const QString &pending : *texts)
            longest = qMax(longest, lengthWithoutBlanks(pending));
    }
    return longest;
}

void DetectLabel::setRate(int rate)
{
    m_rate = qMax(1, rate);
    // Rate 6 gives 166 ms per shown text and 498 ms per detection, so three queued texts fit into
    // one detection period.
    const int interval = 1000 / m_rate;
    m_updateTimer->setInterval(interval);
    m_detectTimer->setInterval(3 * interval);
}

int DetectLabel::updateInterval() const
{
    return m_updateTimer->interval();
}

void DetectLabel::detect()
{
    const QStringList texts = m_bufferedTexts;
    const QList<double> values = m_bufferedValues;
    m_bufferedTexts.clear();
    m_bufferedValues.clear();
    // With nothing new, the queue is left to run out.
    if (texts.isEmpty())
        return;

    const int n = texts.size();
    // Both searches start at the last reading and need a strictly better one to move. Values 3, 9,
    // 1, 5 queue the texts of 9, 1 and 5; a single reading is queued three times.
    int maxIndex = n - 1;
    int minIndex = n - 1;
    for (int i = 0; i < n; ++i) {
        if (values.at(i) > values.at(maxIndex))
            maxIndex = i;
        if (values.at(i) < values.at(minIndex))
            minIndex = i;
    }
    // Replaces whatever the previous round has not shown yet.
    m_displayQueue = QStringList {texts.at(maxIndex), texts.at(minIndex), texts.at(n - 1)};
}

void DetectLabel::updateUi()
{
    // With an empty queue the label keeps its last text.
    if (!m_displayQueue.isEmpty())
        QLabel::setText(m_displayQueue.takeFirst());
}

} // namespace Profile
