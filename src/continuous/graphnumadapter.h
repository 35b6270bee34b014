#pragma once

// The keypad's view of one graph settings card: a value limited to its card's
// range that the adapter writes straight into the dialog. Cards without units
// (scale, offset) hold whole dB; the time card takes ms, s, min or h and
// steps by the unit it shows.

#include "inumprofileadapter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Continuous {
namespace Internal {

class GraphNumProfile;

class GraphNumAdapter : public Profile::INumProfileAdapter
{
public:
    // units empty: a dB card; else the time units, with value in ms.
    GraphNumAdapter(double *target, double min, double max, double step, const QString &unitText,
                    const QStringList &units, std::function<void()> onChange);
    ~GraphNumAdapter() override;

    void setProfile(GraphNumProfile *profile) { m_profile = profile; }
    GraphNumProfile *profile() const { return m_profile; }

    double value() const { return m_value; }
    // Limits (and for a dB card rounds) x, writes it to the target, tells the
    // keypad and runs the card's callback.
    void setValue(double x);
    double stepSize(int direction) const;
    // The value the text stands for, in ms for the time card; false when
    // the number does not parse.
    bool parseText(const QString &text, double *value) const;
    // The unit the time card shows its value in.
    QString shownUnit() const;

    void editText(QString &text, QString &unit) override;
    QString displayText() override;
    QStringList units() override;
    void setEditText(const QString &text) override;
    void stepUp() override;
    void stepDown() override;
    void fixup(QString &text) override;

private:
    bool hasUnits() const { return !m_units.isEmpty(); }

    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
    double m_step = 1.0;
    QString m_unitText;
    QStringList m_units;
    std::function<void()> m_onChange;
    GraphNumProfile *m_profile = nullptr;
    double *m_target = nullptr;
};

} // namespace Internal
} // namespace Continuous
