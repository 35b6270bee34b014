#pragma once

// The one holder of every persisted setting. Other parts read its values and
// change them only through its setters, which clamp, skip unchanged values,
// signal the change and write it back to the configuration files.

#include "graphconfig.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

struct DeviceInfo
{
    QString name;
    QString code;
};

// Clamps a frequency to 1 kHz .. 40 GHz in the given unit ("GHz", "MHz",
// "kHz", "Hz"); other unit texts leave the value unchanged. Not-a-number
// comes out as the lower bound.
double clampFrequency(double value, const QString &unit);

// Hz per unit; 0 for a text that is none of the four units.
double frequencyUnitFactor(const QString &unit);

// Chart spans of older documents were point counts; this gives milliseconds.
int legacyPointCountToMs(int pointCount);

// The stored serial port when a present port has it as name or as system
// location, else the first present port's name (empty when none is present).
QString chooseSerialPort(const QString &stored, const QStringList &portNames,
                         const QStringList &systemLocations);

class SettingsManager : public QObject
{
    Q_OBJECT

public:
    static SettingsManager *instance();
    ~SettingsManager() override;

    double frequency() const { return m_frequency; }
    double offset() const { return m_offset; }
    int windowMs() const { return m_windowMs; }
    int gate() const { return m_gate; }
    bool relative() const { return m_relative; }
    double relativeValue() const { return m_relativeValue; }
    QString unit() const { return m_unit; }
    QString system() const { return m_system; }
    QString frequencyUnit() const { return m_frequencyUnit; }
    bool analog() const { return m_analog; }
    bool statistics() const { return m_statistics; }
    Continuous::Internal::GraphConfig graphConfig() const { return m_graphConfig; }
    QStringList powerUnits() const { return m_powerUnits; }
    QStringList frequencyUnits() const { return m_frequencyUnits; }
    QStringList availablePorts() const { return m_availablePorts; }
    QStringList serialBaudRateOptions() const { return m_serialBaudRateOptions; }
    QStringList serialDataBitsOptions() const { return m_serialDataBitsOptions; }
    QStringList serialParityOptions() const { return m_serialParityOptions; }
    QStringList serialStopBitsOptions() const { return m_serialStopBitsOptions; }
    QString serialPort() const { return m_serialPort; }
    int serialBaudRate() const { return m_serialBaudRate; }
    int serialDataBits() const { return m_serialDataBits; }
    QString serialParity() const { return m_serialParity; }
    int serialStopBits() const { return m_serialStopBits; }
    QString ethAddress() const { return m_ethAddress; }
    int ethPort() const { return m_ethPort; }
    QString guiVersion() const { return m_guiVersion; }
    QString language() const { return m_language; }
    int quakeTime() const { return m_quakeTime; }
    int brightness() const { return m_brightness; }
    QString theme() const { return m_theme; }
    QString powerOnState() const { return m_powerOnState; }
    QString powerOnPresetFile() const { return m_powerOnPresetFile; }
    QString startProfileType() const { return m_startProfileType; }
    bool autoUpdateTimeFromGNSS() const { return m_autoUpdateTimeFromGNSS; }
    bool recordDeviceHistory() const { return m_recordDeviceHistory; }
    bool testNotice() const { return m_testNotice; }
    QList<DeviceInfo> devices() const { return m_devices; }
    QSize windowSize() const { return m_windowSize; }
    QSize minimumSize() const { return m_minimumSize; }
    int mainWindowX() const { return m_mainWindowX; }
    int mainWindowY() const { return m_mainWindowY; }
    int minibarX() const { return m_minibarX; }
    int minibarY() const { return m_minibarY; }
    int updateInterval() const { return m_updateInterval; }
    int editStatusTimeout() const { return m_editStatusTimeout; }

    // max(1, round(window / gate)): the number of readings averaged.
    int avgCount() const;

    void setMainWindowX(int x);
    void setMainWindowY(int y);
    void setMinibarX(int x);
    void setMinibarY(int y);
    void setWindowSize(const QSize &size);

signals:
    void frequencyChanged(double v);
    void offsetChanged(double v);
    void avgCountChanged(int v);
    void windowMsChanged(int v);
    void gateChanged(int v);
    void relativeChanged(bool v);
    void relativeValueChanged(double v);
    void unitChanged(const QString &v);
    void systemChanged(const QString &v);
    void frequencyUnitChanged(const QString &v);
    void analogChanged(bool v);
    void statisticsChanged(bool v);
    void graphSettingsChanged();

public slots:
    void setFrequency(double v);
    void setOffset(double v);
    void setAvgCount(int v);
    void setWindowMs(int v);
    void setGate(int v);
    void setRelative(bool v);
    void setRelativeValue(double v);
    void setUnit(const QString &v);
    void setSystem(const QString &v);
    void setFrequencyUnit(const QString &v);
    void setAnalog(bool v);
    void setStatistics(bool v);
    void setGraphPointCount(int v);
    void setGraphPointCount(int v, bool relative);
    void setGraphScalePerGrid(double v, bool relative);
    void setGraphDisplayOffset(double v, bool relative);
    void setGraphLineWidth(int v);
    void setGraphGridVisible(bool v);
    void setGraphRealtimeVisible(bool v);
    void setGraphAverageVisible(bool v);
    void setGraphPeakVisible(bool v);
    void setGraphConfig(Continuous::Internal::GraphConfig cfg);
    void setSerialPort(const QString &v);
    void setSerialBaudRate(int v);
    void setSerialDataBits(int v);
    void setSerialParity(const QString &v);
    void setSerialStopBits(int v);
    void setEthAddress(const QString &v);
    void setEthPort(int v);
    void setLanguage(const QString &v);
    void setTheme(const QString &v);
    void setPowerOnState(const QString &v);
    void setPowerOnPresetFile(const QString &v);
    // Reads "continuous_settings.json" into the hub; emits nothing.
    void load();
    // Rewrites "continuous_settings.json" whole.
    void save();

protected:
    // Reads the configuration files. The application goes through
    // instance(); tests construct further hubs to read the files afresh.
    SettingsManager();

private:
    Q_DISABLE_COPY(SettingsManager)

    enum class SignalOrder { WindowFirst, GateFirst };

    void loadSettingsIni();
    void loadDeviceInfo();
    void applyWindowAndGate(int window, int gate, SignalOrder order);
    Continuous::Internal::GraphModeConfig &graphMode(bool relative);
    void graphChanged();

    double m_frequency = 1.0;
    double m_offset = 0.0;
    int m_windowMs = 500;
    int m_gate = 5;
    bool m_relative = false;
    double m_relativeValue = 0.0;
    QString m_unit;
    QString m_system;
    QString m_frequencyUnit;
    bool m_analog = false;
    bool m_statistics = true;
    Continuous::Internal::GraphConfig m_graphConfig;
    QStringList m_powerUnits;
    QStringList m_frequencyUnits;
    QStringList m_availablePorts;
    QStringList m_serialBaudRateOptions;
    QStringList m_serialDataBitsOptions;
    QStringList m_serialParityOptions;
    QStringList m_serialStopBitsOptions;
    QString m_serialPort;
    int m_serialBaudRate = 115200;
    int m_serialDataBits = 8;
    QString m_serialParity;
    int m_serialStopBits = 1;
    QString m_ethAddress;
    int m_ethPort = 4001;
    QString m_guiVersion;
    QString m_language;
    int m_quakeTime = 100;
    int m_brightness = 255;
    QString m_theme;
    QString m_powerOnState;
    QString m_powerOnPresetFile;
    QString m_startProfileType;
    bool m_autoUpdateTimeFromGNSS = false;
    bool m_recordDeviceHistory = true;
    bool m_testNotice = false;
    QList<DeviceInfo> m_devices;
    QSize m_windowSize;
    QSize m_minimumSize;
    int m_mainWindowX = -1;
    int m_mainWindowY = -1;
    int m_minibarX = -1;
    int m_minibarY = -1;
    int m_updateInterval = 50;
    int m_editStatusTimeout = 4000;
};
