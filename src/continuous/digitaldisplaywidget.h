#pragma once

// The large read-out at the top of the continuous page: the latest power in
// dBm, as watts with an SI prefix or in dB relative to a reference, the peak
// and average of the averaging window below it, and the status, level offset
// and window above it. It holds no measurement logic: the page hands it
// values and settings, and every setter rebuilds the texts from the stored
// state. A number it cannot show (no finite number, or more digits than a
// read-out has) reads "- - - -".

#include "numberfieldwidth.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Profile {
class FreshStartPacer;
}

namespace Continuous {
namespace Internal {

struct Ui_DigitalDisplayWidget;

class DigitalDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DigitalDisplayWidget(QWidget *parent = nullptr);
    ~DigitalDisplayWidget() override;

    // Powers in dBm.
    void setValue(double dbm);
    void setPeakValue(double dbm);
    void setAverageValue(double dbm);
    // All three of a reading at once, with one rebuild of the texts.
    void setReadings(double dbm, double peakDbm, double averageDbm);
    void setOffset(double db);
    // Windows below 5 ms count as 5 ms.
    void setWindowMs(int ms);
    // "Watt" in any letter case shows watts; any other unit is shown as it
    // stands beside the dBm number.
    void setUnit(const QString &unit);
    void setRelativeMode(bool relative);
    // The reference level of relative mode, in dBm.
    void setRelativeValue(double dbm);
    // Shown at once; the value label shows its latest text at once too.
    void setStatus(const QString &status);

    // Fixed widths of the peak and average numbers and units; wide makes
    // room for watt numbers up to 999.99.
    void fitPeakAverageWidths(bool wide);
    // Places the value and its unit about the middle of the display.
    void centerValue();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    // Where a rebuild of the texts comes from: a reading, or a setting.
    enum class Cause { Reading, Setting };
    // Only what the readings change: the value, the peak and the average.
    void refreshReadings(Cause cause);
    void refreshValue(double shown, Cause cause);
    void refreshPeakAverage();
    // Widen a field whose number would not fit (a right-aligned label cuts
    // off the leading digits instead), and bring it back once its numbers
    // fit again.
    void fitValueWidth(const QString &text);
    void fitPeakAverageTexts(const QString &peak, const QString &average);
    bool wattMode() const;

    std::unique_ptr<Ui_DigitalDisplayWidget> m_form;
    QLabel *m_avgPrefixLabel = nullptr;
    QLabel *m_avgValueLabel = nullptr;
    QLabel *m_avgUnitLabel = nullptr;
    QString m_unit;
    double m_value = 0.0;
    double m_offset = 0.0;
    int m_windowMs = 500;
    bool m_relative = false;
    bool m_valueLabelRelative = false;
    // The unit beside the value label's buffered numbers; numbers are never
    // condensed across a change of it.
    QString m_valueLabelUnit;
    // The reference of the value label's buffered numbers in relative mode.
    double m_valueLabelReference = 0.0;
    // The value label shows no number: the latest reading cannot be shown.
    bool m_valueLabelNoReading = false;
    // Readings that start the value label afresh wait for it.
    Profile::FreshStartPacer *m_freshStarts = nullptr;
    double m_reference = 0.0;
    double m_peak = 0.0;
    double m_average = 0.0;
    QString m_status;
    // What the peak and average widths were last fitted for.
    int m_fittedWide = -1;
    QFont m_fittedFont;
    NumberFieldWidth m_valueWidth;
    // The peak and the average field share one width, so that their
    // numbers line up alike.
    NumberFieldWidth m_peakAverageWidth;
};

} // namespace Internal
} // namespace Continuous
