#pragma once

// The continuous measurement page: the digital read-out, the dB meter and the
// statistics chart in one column, and the settings column that the main
// window places beside it. It is the one door into the measurement views:
// the shell feeds every reading to setMeasurement and every setting to its
// slot, and the page turns edits in the settings column into settings-hub
// calls. It also opens the chart's graph dialog and runs sensor zeroing
// behind a busy overlay over the whole window.
//
// Sources: continuouswidget.cpp (views, settings, graph dialog) and
// continuouswidgetbusy.cpp (zeroing and calibration overlay).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class PowerMeterDevice;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace Continuous {
namespace Internal {

class ContinuousSettingsWidget;
class DbMeterWidget;
class DigitalDisplayWidget;
class GraphSettingsDialog;
class SpinnerWidget;
class StatisticsChartWidget;

class ContinuousWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(QString unit READ unit WRITE setUnit)
    Q_PROPERTY(double offset READ offset WRITE setOffset)
    Q_PROPERTY(int avgCount READ avgCount WRITE setAvgCount NOTIFY avgCountChanged)
    Q_PROPERTY(int windowMs READ windowMs WRITE setWindowMs)
    Q_PROPERTY(int gate READ gate WRITE setGate NOTIFY gateChanged)
    Q_PROPERTY(double power READ power WRITE setPower)

public:
    // What an operation behind the busy overlay is given to report its end.
    using BusyCompletion = std::function<void(bool ok)>;
    using BusyAction = std::function<void(BusyCompletion)>;

    static constexpr int rangeDebounceMs = 300;
    static constexpr int busyResultMs = 600;

    explicit ContinuousWidget(QWidget *parent = nullptr);
    ~ContinuousWidget() override;

    // The meter used for zeroing and calibration; not owned.
    void setDevice(PowerMeterDevice *device);
    // The settings column, created without parent for the shell to place.
    ContinuousSettingsWidget *settingsPanel() const;
    void setFrequencyRange(double minHz, double maxHz);
    void setOffsetRange(double minDb, double maxDb);
    void setAvgCountRange(int minCount, int maxCount);
    // Hands the hub's chart configuration to the chart and an open graph
    // dialog, after a preset or a state file was applied.
    void reloadGraphConfig();

    double power() const { return m_power; }
    QString unit() const { return m_unit; }
    QString status() const { return m_status; }
    double offset() const { return m_offset; }
    int avgCount() const { return m_avgCount; }
    int windowMs() const { return m_windowMs; }
    int gate() const { return m_gate; }
    bool relativeEnabled() const { return m_relativeEnabled; }
    double relativeValue() const { return m_relativeValue; }
    double pkValue() const { return m_pkValue; }
    double avgValue() const { return m_avgValue; }
    bool statisticsEnabled() const { return m_statisticsEnabled; }
    QString frequencyUnit() const { return m_frequencyUnit; }

    DigitalDisplayWidget *display() const { return m_display; }
    DbMeterWidget *meter() const { return m_meter; }
    StatisticsChartWidget *chart() const { return m_chart; }
    QVBoxLayout *viewsLayout() const { return m_viewsLayout; }
    GraphSettingsDialog *graphDialog() const;
    // The busy overlay while zeroing or calibrating, else null.
    QWidget *busyOverlay() const { return m_overlay; }

public slots:
    void setFrequency(double frequency, const QString &unit);
    void setPower(double dbm);
    void setUnit(const QString &unit);
    void setStatus(const QString &status);
    void setOffset(double offset);
    void setAvgCount(int count);
    void setWindowMs(int windowMs);
    void setGate(int gateMs);
    void setRelativeEnabled(bool enabled);
    void setRelativeValue(double value);
    void setPkValue(double pk);
    void setAvgValue(double v);
    // The road of every reading: power, peak and average in dBm.
    void setMeasurement(double power, double peak, double average);
    void resetStatistics();
    void onZeroClicked();
    void onCalibrateClicked();
    void onStatisticsClicked(bool enabled);

signals:
    void avgCountChanged(int v);
    void gateChanged(int gateMs);
    void relativeEnabledChanged(bool enabled);
    // The shell takes the current power as the reference.
    void toRefClicked();
    void statisticsClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildSettingsPanel();
    void loadFromSettings();
    void updateStatisticsLayout();
    void switchRelativeMode(bool enabled);
    void onSettingsFrequencyChanged(double frequency);
    void onSettingsOffsetChanged(double offset);
    void onSettingsUnitChanged(const QString &unit);
    void onRelativeToggled(bool relative);
    // The meter's three markers from the stored readings and the current
    // reference.
    void resendMeterTargets();
    double meterValue(double dbm) const;

    void openGraphDialog();
    void onGraphDialogChanged();
    void applyPendingRange();
    void flushPendingRange();

    void runBusyOperation(const QString &busyText, const QString &successText,
                          const QString &failureText, BusyAction action);
    void showBusyResult(bool ok);
    void removeBusyOverlay();
    void startZeroRequest(BusyCompletion completion);
    void startCalibrationRequest(BusyCompletion completion);
    void onZeroFinished(bool ok, const BusyCompletion &completion);
    void onCalibrationFinished(bool ok, const BusyCompletion &completion);

    double m_power = 0.0;
    QString m_unit = QStringLiteral("dBm");
    QString m_status = QStringLiteral("HOLD");
    double m_offset = 0.0;
    int m_avgCount = 1;
    int m_windowMs = 500;
    int m_gate = 5;
    bool m_relativeEnabled = false;
    double m_relativeValue = 0.0;
    double m_pkValue = 0.0;
    double m_avgValue = 0.0;
    bool m_statisticsEnabled = false;
    // The shell reparents the column into its own; it may go first.
    QPointer<ContinuousSettingsWidget> m_settingsPanel;
    QString m_frequencyUnit = QStringLiteral("GHz");
    DbMeterWidget *m_meter = nullptr;
    DigitalDisplayWidget *m_display = nullptr;
    StatisticsChartWidget *m_chart = nullptr;
    QVBoxLayout *m_viewsLayout = nullptr;
    QPointer<GraphSettingsDialog> m_graphDialog;
    QTimer *m_rangeTimer = nullptr;
    int m_pendingRangeMs = 0;

    // The operation behind the overlay. Its serial number tells an answer
    // of a finished operation from one of the current.
    QPointer<QWidget> m_overlay;
    QPointer<SpinnerWidget> m_busySpinner;
    QPointer<QLabel> m_busyLabel;
    QString m_busySuccessText;
    QString m_busyFailureText;
    int m_busySerial = 0;
    QPointer<PowerMeterDevice> m_device;
};

} // namespace Internal
} // namespace Continuous
