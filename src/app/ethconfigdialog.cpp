/*
 * Edits the meter's LAN settings as a small state machine around m_busy, without talking to the
 * meter itself. The dialog starts busy when a meter is connected and waits for setEthConfig() or
 * showEthConfigResult() to end the read. Apply then makes it busy again and emits
 * configRequested(), whose outcome comes back through showEthConfigResult(). Inputs open only when
 * connected, over a serial link and not busy; Apply also needs four acceptable fields.
 */
#include "ethconfigdialog.h"

#include "ethdialogframe.h"
#include "settingsmanager.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLocale portLocale()
{
    // The port is read back with QString::toInt, which knows no digit
    // grouping: "65.535" or "65 535", acceptable in some system locales,
    // would be sent as port 0.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

EthConfigDialog::EthConfigDialog(bool connected, bool serialLink, QWidget *parent)
    : Controls::Dialog(parent)
    , m_connected(connected)
    , m_serialLink(serialLink)
    , m_busy(connected)
{
    QVBoxLayout *layout = buildEthDialogFrame(this, "EthConfigDialog", QSize(420, 330),
                                              tr("ETH Config"), "ethConfigCloseButton");

    // The validator matches the whole text against the pattern by itself, whereas isSubnetMask()
    // has to add its own anchors.
    m_ipv4Validator = new QRegularExpressionValidator(QRegularExpression(ipv4Pattern()), this);
    m_portValidator = new QIntValidator(1, 65535, this);
    m_portValidator->setLocale(portLocale());

    SettingsManager *settings = SettingsManager::instance();
    auto newEdit = [this](const char *name, const QString &text, QValidator *validator) {
        auto *edit = new QLineEdit(text, contentWidget());
        edit->setObjectName(QLatin1String(name));
        edit->setValidator(validator);
        prepareEthEdit(edit, this);
        return edit;
    };
    // Address and port start from the stored settings, mask and gateway from fixed texts;
    // setEthConfig() overwrites all four with the meter's values.
    m_ipEdit = newEdit("ipEdit", settings->ethAddress(), m_ipv4Validator);
    m_portEdit = newEdit("portEdit", QString::number(settings->ethPort()), m_portValidator);
    m_subnetEdit = newEdit("subnetEdit", QStringLiteral("255.255.255.0"), m_ipv4Validator);
    m_gatewayEdit = newEdit("gatewayEdit", QStringLiteral("192.168.1.1"), m_ipv4Validator);

    auto *form = new QFormLayout;
    form->setSpacing(8);
    form->addRow(tr("IP Address:"), m_ipEdit);
    form->addRow(tr("Port:"), m_portEdit);
    form->addRow(tr("Subnet Mask:"), m_subnetEdit);
    form->addRow(tr("Gateway:"), m_gatewayEdit);
    layout->addLayout(form);

    m_statusLabel = addEthStatusLabel(layout);
    m_applyButton = addEthButtonRow(layout, tr("Apply"), "applyButton");

    // The fields were given their first texts before this connection, so the call at the end of
    // the constructor sets the button's initial state.
    for (QLineEdit *edit : {m_ipEdit, m_portEdit, m_subnetEdit, m_gatewayEdit})
        connect(edit, &QLineEdit::textChanged, this, &EthConfigDialog::updateApplyEnabled);
    connect(m_applyButton, &QPushButton::clicked, this, &EthConfigDialog::applyConfig);

    setInputsEnabled(false);
    if (m_connected)
        showStatus(tr("Loading..."), false);
    else
        showStatus(tr("No configurable devices have been found at present."), false);
    updateApplyEnabled();
}

QString EthConfigDialog::ipv4Pattern()
{
    // Each alternative covers one range: 250 to 255, 200 to 249, 100 to 199 and 0 to 99. "256" and
    // "01" therefore fit none of them.
    return QStringLiteral(
        "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}");
}

bool EthConfigDialog::isSubnetMask(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("\\A(?:%1)\\z").arg(ipv4Pattern()));
    if (!form.match(text).hasMatch())
        return false;
    quint32 mask = 0;
    for (const QString &octet : text.split(QLatin1Char('.')))
        mask = (mask << 8) | octet.toUInt();
    // Inverted, a mask is a run of ones from the right, which adding one
    // carries through to the end.
    const quint32 hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

void EthConfigDialog::setInputsEnabled(bool on)
{
    for (QLineEdit *edit : {m_ipEdit, m_portEdit, m_subnetEdit, m_gatewayEdit})
        edit->setEnabled(on);
}

void EthConfigDialog::showStatus(const QString &text, bool isError)
{
    m_statusLabel->setStyleSheet(ethStatusStyleSheet(isError));
    m_statusLabel->setText(text);
    m_statusLabel->show();
}

void EthConfigDialog::updateApplyEnabled()
{
    bool enabled = m_connected && m_serialLink && !m_busy;
    // The loop stops at the first field that fails, and is left at once when the link or an
    // outstanding request already rules Apply out.
    for (QLineEdit *edit : {m_ipEdit, m_portEdit, m_subnetEdit, m_gatewayEdit}) {
        if (!enabled)
            break;
        enabled = !edit->text().trimmed().isEmpty() && edit->hasAcceptableInput();
    }
    m_applyButton->setEnabled(enabled);
}

void EthConfigDialog::setEthConfig(const QString &ip, int port, const QString &subnetMask,
                                   const QString &gateway)
{
    // Each setText() that changes a field runs updateApplyEnabled(). With m_busy still set from
    // the read, Apply stays off until all four values are in.
    m_ipEdit->setText(ip);
    m_portEdit->setText(QString::number(port));
    m_subnetEdit->setText(subnetMask);
    m_gatewayEdit->setText(gateway);
    m_busy = false;
    // Over a TCP link the values are displayed but the fields stay disabled.
    setInputsEnabled(m_connected && m_serialLink);
    m_statusLabel->hide();
    updateApplyEnabled();
}

void EthConfigDialog::applyConfig()
{
    // A mask with a gap, or none at all, would cut the meter off its network.
    if (!isSubnetMask(m_subnetEdit->text().trimmed())) {
        // Returns before m_busy is set, so the fields stay open for correcting the mask.
        showStatus(tr("Failed to apply ETH configuration."), true);
        return;
    }
    // The busy state is complete before the signal goes out: a directly connected slot may answer
    // within the emit, and setting m_busy afterwards would leave the dialog locked.
    m_busy = true;
    setInputsEnabled(false);
    showStatus(tr("Applying..."), false);
    updateApplyEnabled();
    emit configRequested(m_ipEdit->text().trimmed(), m_portEdit->text().toInt(),
                         m_subnetEdit->text().trimmed(), m_gatewayEdit->text().trimmed());
}

void EthConfigDialog::showEthConfigResult(bool ok, const QString &message)
{
    Q_UNUSED(message)
    m_busy = false;
    // The fields keep their texts whatever the outcome, so a failed write can be tried again with
    // the same values.
    setInputsEnabled(m_connected && m_serialLink);
    if (ok)
        showStatus(tr("ETH configuration has been applied."), false);
    else
        showStatus(tr("Failed to apply ETH configuration."), true);
    updateApplyEnabled();
}

bool EthConfigDialog::isEdit(QObject *object) const
{
    return object == m_ipEdit || object == m_portEdit || object == m_subnetEdit
        || object == m_gatewayEdit;
}

bool EthConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The press is only logged; the base's return value decides whether the field still receives
    // it.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        && isEdit(watched)) {
        // Neither the platform's input panel nor the on-screen keyboard is
        // attached to these fields.
        qDebug() << "[ETH Config] input clicked, useSystem:" << false << "useCustom:" << false;
    }
    return QDialog::eventFilter(watched, event);
}

void EthConfigDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}
