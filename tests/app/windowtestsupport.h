#pragma once

// The main window against emulated meters: meters on pseudo-terminals shown
// to the window's serial scans through a port list of the test's own (the
// system does not list pseudo-terminals), the window itself built in an
// isolated application folder, and the operation log read back as a user
// reads it.

#include "apptestsupport.h"
#include "configdir.h"
#include "devicelogmanager.h"
#include "mainwindow.h"
#include "meteremulator.h"
#include "serialdiscovery.h"
#include "updateservice.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QWaitCondition>

#include <memory>

// Generous: the tests wait for conditions, never for a time.
constexpr int windowWaitMs = 20000;

// A meter on a pseudo-terminal of its own.
class PtyMeter
{
public:
    explicit PtyMeter(const QByteArray &identity)
    {
        if (!emulator.startPty())
            qFatal("pseudo-terminal: %s", qPrintable(emulator.errorString()));
        emulator.updateState([identity](MeterState &state) { state.identity = identity; });
    }

    QString path() const { return emulator.ptyPath(); }

    MeterEmulator emulator;
};

// The serial ports the window's scans see: meters plugged in under a port
// name, each listed at the terminal it is served on now (a pulled link gets
// a new one). Scans (the calls from the thread pool) can be held, so a test
// can act while one runs; the window's own call for its log never waits.
class PortBoard
{
public:
    PortBoard()
        : m_state(std::make_shared<State>())
    {
    }
    ~PortBoard()
    {
        // A scan still running must neither wait nor reach the meters.
        QMutexLocker locker(&m_state->mutex);
        m_state->ports.clear();
        m_state->held = false;
        m_state->released.wakeAll();
    }
    PortBoard(const PortBoard &) = delete;
    PortBoard &operator=(const PortBoard &) = delete;

    void plug(const QString &name, PtyMeter *meter)
    {
        QMutexLocker locker(&m_state->mutex);
        unplugLocked(name);
        m_state->ports.append({name, meter});
    }
    void unplug(const QString &name)
    {
        QMutexLocker locker(&m_state->mutex);
        unplugLocked(name);
    }
    void holdScans(bool hold)
    {
        QMutexLocker locker(&m_state->mutex);
        m_state->held = hold;
        if (!hold)
            m_state->released.wakeAll();
    }
    // Scans that have asked for the ports, and how many of them are waiting.
    int scansStarted() const
    {
        QMutexLocker locker(&m_state->mutex);
        return m_state->scans;
    }
    int scansWaiting() const
    {
        QMutexLocker locker(&m_state->mutex);
        return m_state->waiting;
    }

    SerialPortEnumerator enumerator() const
    {
        const std::shared_ptr<State> state = m_state;
        return [state] {
            QMutexLocker locker(&state->mutex);
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                ++state->scans;
                ++state->waiting;
                while (state->held)
                    state->released.wait(&state->mutex);
                --state->waiting;
            }
            QList<SerialPortRecord> records;
            for (const auto &port : qAsConst(state->ports)) {
                SerialPortRecord record;
                record.portName = port.first;
                record.systemLocation = port.second->path();
                records.append(record);
            }
            return records;
        };
    }

private:
    struct State
    {
        mutable QMutex mutex;
        QWaitCondition released;
        bool held = false;
        int scans = 0;
        int waiting = 0;
        QVector<QPair<QString, PtyMeter *>> ports;
    };

    void unplugLocked(const QString &name)
    {
        for (int i = m_state->ports.size() - 1; i >= 0; --i) {
            if (m_state->ports.at(i).first == name)
                m_state->ports.remove(i);
        }
    }

    std::shared_ptr<State> m_state;
};

// One line of the operation log as the user reads it.
struct LogLine
{
    QString level;
    QString category;
    QString text;

    QString shown() const { return QStringLiteral("[%1] [%2] %3").arg(level, category, text); }
};

// The operation log of the application folder. mark() forgets the lines
// written so far.
class OperationLog
{
public:
    OperationLog()
    {
        DeviceLogManager::instance()->configure(DeviceLogManager::defaultLogDir(), true);
    }
    ~OperationLog() { DeviceLogManager::instance()->close(); }

    void mark() { m_skip = allLines().size(); }

    QVector<LogLine> lines() const { return allLines().mid(m_skip); }
    QStringList shown() const
    {
        QStringList texts;
        for (const LogLine &line : lines())
            texts.append(line.shown());
        return texts;
    }
    // The lines of one category, or holding a text.
    QStringList shownWith(const QString &part) const
    {
        QStringList texts;
        for (const QString &line : shown()) {
            if (line.contains(part))
                texts.append(line);
        }
        return texts;
    }

private:
    QVector<LogLine> allLines() const
    {
        QVector<LogLine> lines;
        QFile file(DeviceLogManager::instance()->currentFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return lines;
        static const QRegularExpression form(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[([^\\]]*)\\] \\[([^\\]]*)\\] (.*)$"));
        for (const QString &text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (text.isEmpty())
                continue;
            const QRegularExpressionMatch match = form.match(text);
            if (!match.hasMatch()) {
                lines.append({QStringLiteral("?"), QStringLiteral("?"), text});
                continue;
            }
            lines.append({match.captured(1), match.captured(2), match.captured(3)});
        }
        return lines;
    }

    int m_skip = 0;
};

// The main window in the isolated folder, its scans shown only the board's
// ports. Destroyed before the meters and the board of a test when declared
// after them.
class WindowBench
{
public:
    explicit WindowBench(PortBoard &board)
        : m_board(board)
    {
        m_service = std::make_unique<Update::UpdateService>();
        window = std::make_unique<MainWindow>(m_service.get());
        window->setSerialPortEnumerator(board.enumerator());
    }
    ~WindowBench()
    {
        // A test that failed while holding a scan must not wait for it here.
        m_board.holdScans(false);
        // Goes without the exit question.
        window->setRestarting();
        window.reset();
    }

    // The discovery timer, the window's one direct child timer.
    QTimer *discoveryTimer() const
    {
        for (QTimer *timer :
             window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->interval() == 200)
                return timer;
        }
        return nullptr;
    }

    std::unique_ptr<MainWindow> window;

private:
    PortBoard &m_board;
    std::unique_ptr<Update::UpdateService> m_service;
};
