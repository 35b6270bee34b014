#pragma once

// Asks for the IPv4 address and TCP port of a meter and requests a connection
// to it; its owner starts the connection and answers with the outcome.

#include "dialog.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class EthConnectDialog : public Controls::Dialog
{
    Q_OBJECT

public:
    explicit EthConnectDialog(QWidget *parent = nullptr);

    // True from a connection request until its answer: handleConnected,
    // handleConnectionError or showConnectionFailed.
    bool isRequestOutstanding() const { return m_requestOutstanding; }

signals:
    // The address trimmed and the port as typed (0 when it is no number);
    // both were stored in the settings, clamped, just before.
    void connectRequested(const QString &ip, int port);

public slots:
    void setEthEndpoint(const QString &ip, int port);
    void showConnectionFailed();

    // The device's answers. The device reports every connection and every
    // error, also those of links this dialog did not ask for (an automatic
    // serial connection, a refused setting): they count only while a
    // request of this dialog is outstanding. A connection accepts the
    // dialog; an error shows the failure.
    void handleConnected();
    void handleConnectionError();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void onConnectClicked();

    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_connectButton = nullptr;
    bool m_requestOutstanding = false;
};
