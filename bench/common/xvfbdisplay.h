#pragma once

// A virtual X display of a benchmark's own (Xvfb, 1280 x 800 at 24 bits),
// for as long as the object lives. Xvfb picks a free display number itself
// and reports it once it accepts clients, so benchmarks running at the same
// time never collide.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace bench {

class XvfbDisplay
{
public:
    ~XvfbDisplay()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    // Starts the server; false (with the reason in error) when Xvfb is not
    // installed or does not come up within 10 s.
    bool start(QString *error)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            *error = QStringLiteral("Xvfb is not installed");
            return false;
        }
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(xvfb,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        m_name = number.trimmed().isEmpty()
            ? QString()
            : QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        if (m_name.isEmpty())
            *error = QStringLiteral("Xvfb did not report a display");
        return !m_name.isEmpty();
    }

    // ":N", for DISPLAY.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace bench
