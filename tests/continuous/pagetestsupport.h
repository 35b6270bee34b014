#pragma once

// Shared by the page tests: an application folder of their own for the
// settings hub and the operation log, the shell's wiring of the hub's
// change signals to the page, and settling the dB meter's easing.

#include "configdir.h"
#include "continuouswidget.h"
#include "dbmeterwidget.h"
#include "devicelogmanager.h"
#include "settingsmanager.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Every file the hub and the log write lands in a temporary folder; call
// before the first use of either.
class PageTestFolder
{
public:
    PageTestFolder()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(QDir(m_dir->path()).filePath(QStringLiteral("configuration")));
        setApplicationDirOverride(m_dir->path());
        m_logDir = QDir(m_dir->path()).filePath(QStringLiteral("log"));
        DeviceLogManager::instance()->configure(m_logDir, true);
    }

    // The operation log's lines so far, without their time stamps.
    QStringList logLines() const
    {
        QFile file(DeviceLogManager::instance()->currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        const QStringList raw = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : raw) {
            // "yyyy-MM-dd HH:mm:ss " is 20 characters.
            if (line.size() > 20)
                lines << line.mid(20);
        }
        return lines;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_logDir;
};

// What the main window connects from the hub to the page.
inline void wireLikeTheShell(Continuous::Internal::ContinuousWidget *page)
{
    using Continuous::Internal::ContinuousWidget;
    SettingsManager *hub = SettingsManager::instance();
    QObject::connect(hub, &SettingsManager::avgCountChanged, page, &ContinuousWidget::setAvgCount);
    QObject::connect(hub, &SettingsManager::windowMsChanged, page, &ContinuousWidget::setWindowMs);
    QObject::connect(hub, &SettingsManager::gateChanged, page, &ContinuousWidget::setGate);
    QObject::connect(hub, &SettingsManager::offsetChanged, page, &ContinuousWidget::setOffset);
    QObject::connect(hub, &SettingsManager::unitChanged, page, &ContinuousWidget::setUnit);
    QObject::connect(hub, &SettingsManager::relativeChanged, page,
                     &ContinuousWidget::setRelativeEnabled);
}

// Runs the meter's easing to its end: the markers then stand at their
// targets.
inline void settleMeter(Continuous::Internal::DbMeterWidget *meter)
{
    for (int i = 0; i < 1000 && meter->isAnimating(); ++i)
        meter->animationStep();
}

// Puts the hub's measurement and chart settings back to their defaults.
inline void resetHub(bool statistics)
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setRelative(false);
    hub->setRelativeValue(0.0);
    hub->setFrequencyUnit(QStringLiteral("GHz"));
    hub->setFrequency(1.0);
    hub->setOffset(0.0);
    hub->setGate(5);
    hub->setWindowMs(500);
    hub->setUnit(QStringLiteral("dBm"));
    hub->setStatistics(statistics);
    hub->setGraphConfig(Continuous::Internal::GraphConfig());
}
