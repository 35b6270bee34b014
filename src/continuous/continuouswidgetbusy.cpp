// Sensor zeroing and 0 dBm calibration behind the busy overlay.

#include "continuouswidget.h"

#include "busyoverlay.h"
#include "continuoussettingswidget.h"
#include "devicelogmanager.h"
#include "powermeterdevice.h"
#include "spinnerwidget.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace Continuous {
namespace Internal {

namespace {

// The placeholder takes the text colour: white while the operation runs, then green or red for its
// result.
const QString labelStyle = QStringLiteral("color: %1; font-size: 16pt; background: transparent;");

} // namespace

void ContinuousWidget::onZeroClicked()
{
    DeviceLogManager::instance()->logInformation(tr("User Operation"),
                                                 tr("Sensor zero operation requested."));
    // Left empty when no device is set or it has been destroyed; runBusyOperation then reports a
    // failure at once.
    BusyAction action;
    if (m_device)
        action = [this](BusyCompletion completion) {
            startZeroRequest(std::move(completion));
        };
    runBusyOperation(tr("Zero in progress..."), tr("Zero complete"), tr("Zero failed"),
                     std::move(action));
}

void ContinuousWidget::onCalibrateClicked()
{
    DeviceLogManager::instance()->logInformation(tr("User Operation"),
                                                 tr("0 dBm calibration requested."));
    BusyAction action;
    if (m_device)
        action = [this](BusyCompletion completion) {
            startCalibrationRequest(std::move(completion));
        };
    runBusyOperation(tr("Calibration in progress..."), tr("Calibration complete"),
                     tr("Calibration failed"), std::move(action));
}

// Puts up the overlay, then starts the action with a completion that leads to showBusyResult. The
// overlay pointer doubles as the busy mark: it stays set while the result is displayed, so a new
// request is refused until removeBusyOverlay clears it.
void ContinuousWidget::runBusyOperation(const QString &busyText, const QString &successText,
                                        const QString &failureText, BusyAction action)
{
    // One operation at a time; a request while one runs starts nothing.
    if (m_overlay)
        return;
    if (m_settingsPanel)
        m_settingsPanel->setEnabled(false);

    // The overlay is a child of the top-level window, not of this page, so it covers the whole
    // window and is owned by it. That is why the page keeps it in a guarded pointer.
    QWidget *top = window();
    auto *overlay = new BusyOverlay(top);
    overlay->setObjectName(QStringLiteral("zeroOverlay"));
    overlay->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 160);"));
    overlay->setGeometry(top->rect());
    m_overlay = overlay;

    auto *spinner = new SpinnerWidget(overlay);
    // Only the overlay is tinted; the spinner would repeat the tint behind
    // its spokes.
    spinner->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *label = new QLabel(busyText, overlay);
    label->setStyleSheet(labelStyle.arg(QStringLiteral("#ffffff")));
    label->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(overlay);
    layout->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(label, 0, Qt::AlignCenter);
    layout->addStretch();
    overlay->raise();
    overlay->show();

    // All of this must be in place before the action starts, because the completion may be called
    // at once, as it is below when there is no action.
    m_busySpinner = spinner;
    m_busyLabel = label;
    m_busySuccessText = successText;
    m_busyFailureText = failureText;
    // If operation 2 answers after operation 3 has begun, its serial 2 no longer matches and the
    // answer is dropped.
    const int serial = ++m_busySerial;
    // Holds the page only by a guarded pointer, and answers only the
    // operation it was made for.
    QPointer<ContinuousWidget> page(this);
    BusyCompletion completion = [page, serial](bool ok) {
        if (page && page->m_busySerial == serial)
            page->showBusyResult(ok);
    };
    if (action)
        action(std::move(completion));
    else
        completion(false);
}

void ContinuousWidget::showBusyResult(bool ok)
{
    if (!m_overlay)
        return;
    if (m_busySpinner) {
        m_busySpinner->stop();
        m_busySpinner->hide();
    }
    if (m_busyLabel) {
        m_busyLabel->setText(ok ? m_busySuccessText : m_busyFailureText);
        m_busyLabel->setStyleSheet(
            labelStyle.arg(ok ? QStringLiteral("#00CE01") : QStringLiteral("#FF3C3C")));
    }
    // The page is the timer's context object, so nothing is called if the page is destroyed within
    // the 600 ms.
    QTimer::singleShot(busyResultMs, this, &ContinuousWidget::removeBusyOverlay);
}

void ContinuousWidget::removeBusyOverlay()
{
    if (m_overlay)
        m_overlay->deleteLater();
    // Cleared by hand because deleteLater leaves the overlay alive until the event loop runs; a
    // new operation can start straight away. The spinner and label go with their parent.
    m_overlay = nullptr;
    if (m_settingsPanel)
        m_settingsPanel->setEnabled(true);
}

void ContinuousWidget::startZeroRequest(BusyCompletion completion)
{
    // The answer is taken once, and only while the page lives.
    auto holder = std::make_shared<QMetaObject::Connection>();
    *holder = connect(m_device, &PowerMeterDevice::zeroSensorFinished, this,
                      [this, holder, completion](bool ok) {
                          // Each request makes its own connection. If it stayed, the next zeroing
                          // would also run this lambda and log its end twice. The lambda shares
                          // the holder because the connection is known only after connect returns.
                          QObject::disconnect(*holder);
                          onZeroFinished(ok, completion);
                      });
    // Started after connecting, so even an immediate answer is caught.
    m_device->zeroSensorAsync();
}

void ContinuousWidget::startCalibrationRequest(BusyCompletion completion)
{
    // Works like the zero request, with the holder shared by the lambda so that it can cut its own
    // connection.
    auto holder = std::make_shared<QMetaObject::Connection>();
    *holder = connect(m_device, &PowerMeterDevice::calibrate0dBmFinished, this,
                      [this, holder, completion](bool ok) {
                          QObject::disconnect(*holder);
                          onCalibrationFinished(ok, completion);
                      });
    m_device->calibrate0dBmAsync();
}

void ContinuousWidget::onZeroFinished(bool ok, const BusyCompletion &completion)
{
    DeviceLogManager::instance()->logInformation(
        tr("User Operation"),
        tr("Sensor zero operation completed: %1").arg(ok ? tr("Success") : tr("Failed")));
    // The end is logged before this call, so it is recorded even when the completion ignores an
    // outdated serial.
    completion(ok);
}

void ContinuousWidget::onCalibrationFinished(bool ok, const BusyCompletion &completion)
{
    DeviceLogManager::instance()->logInformation(
        tr("User Operation"),
        tr("0 dBm calibration completed: %1").arg(ok ? tr("Success") : tr("Failed")));
    completion(ok);
}

} // namespace Internal
} // namespace Continuous
