// Zeroing and calibration may keep the meter busy for up to ten seconds. Each
// case waits most of that time, so they run side by side, each on a device
// of its own, in a test program apart from the other worker tests.

#include "tst_devicesupport.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

class TestCalibrationTime : public QObject
{
    Q_OBJECT

private slots:
    void allowedTenSeconds();
};

void TestCalibrationTime::allowedTenSeconds()
{
    struct Case
    {
        MeterLink link;
        bool calibration;
        // How long the meter works before it answers.
        int busyMs;
        std::unique_ptr<MeterBench> bench;
        QElapsedTimer timer;
        qint64 elapsedMs = -1;
    };
    // Just within the limit, and beyond it.
    std::vector<Case> cases;
    cases.push_back({MeterLink::Tcp, false, 9000, nullptr, {}});
    cases.push_back({MeterLink::Pty, true, 9000, nullptr, {}});
    cases.push_back({MeterLink::Pty, false, 11500, nullptr, {}});
    cases.push_back({MeterLink::Tcp, true, 11500, nullptr, {}});

    for (Case &c : cases) {
        c.bench = std::make_unique<MeterBench>(c.link);
        QVERIFY2(c.bench->start(), qPrintable(c.bench->emulator.errorString()));
        QVERIFY(c.bench->openAndSettle());
        const int busyMs = c.busyMs;
        c.bench->emulator.updateState([busyMs](MeterState &s) {
            s.zeroDurationMs = busyMs;
            s.calibrationDurationMs = busyMs;
        });
    }
    for (Case &c : cases) {
        Case *current = &c;
        const auto finished = [current](bool) {
            current->elapsedMs = current->timer.elapsed();
        };
        if (c.calibration) {
            connect(&c.bench->device, &PowerMeterDevice::calibrate0dBmFinished, this, finished);
            c.timer.start();
            c.bench->device.calibrate0dBmAsync();
        } else {
            connect(&c.bench->device, &PowerMeterDevice::zeroSensorFinished, this, finished);
            c.timer.start();
            c.bench->device.zeroSensorAsync();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(cases.cbegin(), cases.cend(), [](const Case &c) { return c.elapsedMs >= 0; }),
        30000);

    for (const Case &c : cases) {
        const QString operation = c.calibration ? "calibrate0dBmFinished" : "zeroSensorFinished";
        const bool inTime = c.busyMs < 10000;
        QStringList expected;
        if (!inTime)
            expected << "errorOccurred(-6,STATUS_ERROR_TIMEOUT)";
        expected << QStringLiteral("%1(%2)").arg(operation, flag(inTime));
        const QString name = QStringLiteral("%1 over %2, meter busy %3 ms")
                                 .arg(operation, linkName(c.link))
                                 .arg(c.busyMs);
        QVERIFY(c.bench->recorder.settle());
        const QStringList entries = c.bench->recorder.entries();
        QVERIFY2(entries == expected, qPrintable(name + ": " + entries.join(", ")));
        // A meter that takes too long is given the whole ten seconds.
        QVERIFY2(inTime || c.elapsedMs >= 9900,
                 qPrintable(name + QStringLiteral(": gave up after %1 ms").arg(c.elapsedMs)));
    }
}

QTEST_GUILESS_MAIN(TestCalibrationTime)
#include "tst_calibrationtime.moc"
