#include "ethconnectdialog.h"

#include "ethdialogframe.h"
#include "settingsmanager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

EthConnectDialog::EthConnectDialog(QWidget *parent)
    : Controls::Dialog(parent)
{
    QVBoxLayout *layout = buildEthDialogFrame(this, "EthConnectDialog", QSize(420, 270),
                                              tr("ETH Connect"), "ethCloseButton");

    auto *form = new QFormLayout;
    form->setSpacing(8);
    SettingsManager *settings = SettingsManager::instance();
    m_ipEdit = new QLineEdit(settings->ethAddress(), contentWidget());
    m_ipEdit->setObjectName(QStringLiteral("ipEdit"));
    m_portEdit = new QLineEdit(QString::number(settings->ethPort()), contentWidget());
    m_portEdit->setObjectName(QStringLiteral("portEdit"));
    for (QLineEdit *edit : {m_ipEdit, m_portEdit})
        prepareEthEdit(edit, this);
    form->addRow(tr("IP Address:"), m_ipEdit);
    form->addRow(tr("Port:"), m_portEdit);
    layout->addLayout(form);

    m_statusLabel = addEthStatusLabel(layout);
    m_statusLabel->setStyleSheet(ethStatusStyleSheet(false));
    m_connectButton = addEthButtonRow(layout, tr("Connect"), "connectButton");

    connect(m_connectButton, &QPushButton::clicked, this, &EthConnectDialog::onConnectClicked);
}

void EthConnectDialog::setEthEndpoint(const QString &ip, int port)
{
    m_ipEdit->setText(ip);
    m_portEdit->setText(QString::number(port));
}

void EthConnectDialog::showConnectionFailed()
{
    m_requestOutstanding = false;
    m_statusLabel->setText(
        tr("The current IP connection failed. Please change your IP address or try again later."));
    m_statusLabel->show();
    m_connectButton->setEnabled(true);
}

void EthConnectDialog::handleConnected()
{
    if (!m_requestOutstanding)
        return;
    m_requestOutstanding = false;
    accept();
}

void EthConnectDialog::handleConnectionError()
{
    if (m_requestOutstanding)
        showConnectionFailed();
}

void EthConnectDialog::onConnectClicked()
{
    const QString ip = m_ipEdit->text().trimmed();
    const int port = m_portEdit->text().toInt();

    // The settings hub trims, defaults and clamps what it stores; the
    // request carries the values as entered.
    SettingsManager::instance()->setEthAddress(ip);
    SettingsManager::instance()->setEthPort(port);

    m_statusLabel->setText(tr("Connecting..."));
    m_statusLabel->show();
    m_connectButton->setEnabled(false);

    // Paint the new state before the owner starts the attempt. What is
    // delivered meanwhile may end the dialog; then nobody waits for an answer.
    const QPointer<EthConnectDialog> alive(this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!alive)
        return;

    // Only now: a connection or an error delivered while painting above
    // belongs to something else.
    m_requestOutstanding = true;
    emit connectRequested(ip, port);
}

bool EthConnectDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        && (watched == m_ipEdit || watched == m_portEdit)) {
        // Neither the platform's input panel nor the on-screen keyboard is
        // attached to these fields.
        qDebug() << "[ETH] input clicked, useSystem:" << false << "useCustom:" << false
                 << "objectName:" << watched->objectName();
    }
    return QDialog::eventFilter(watched, event);
}

void EthConnectDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}
