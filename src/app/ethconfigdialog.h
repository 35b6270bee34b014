#pragma once

// Shows and edits the LAN settings stored in the meter: address, port,
// subnet mask and gateway. They are read over any link; they are written
// only over a serial link, since a new address would cut a TCP link off
// in the middle of the change.

#include "dialog.h"

class QCloseEvent;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpressionValidator;

class EthConfigDialog : public Controls::Dialog
{
    Q_OBJECT

public:
    // connected: a meter is connected (its settings are asked for by the
    // owner); serialLink: over a serial port. Both hold for the dialog's life.
    EthConfigDialog(bool connected, bool serialLink, QWidget *parent = nullptr);

    // Four decimal numbers 0 to 255 without leading zeros, dot-separated.
    static QString ipv4Pattern();
    // An address of that form whose one bits run unbroken from the left, at
    // least one of them: 255.255.255.0, not 255.0.255.0 or 0.0.0.0.
    static bool isSubnetMask(const QString &text);

    void setInputsEnabled(bool on);
    void showStatus(const QString &text, bool isError);
    void updateApplyEnabled();
    void applyConfig();

signals:
    void configRequested(const QString &ip, int port, const QString &subnetMask,
                         const QString &gateway);

public slots:
    // The meter's settings arrived.
    void setEthConfig(const QString &ip, int port, const QString &subnetMask,
                      const QString &gateway);
    // The meter answered a write, or a read failed; message, a status name,
    // is not shown.
    void showEthConfigResult(bool ok, const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool isEdit(QObject *object) const;

    const bool m_connected;
    const bool m_serialLink;
    // A reading or a writing of the LAN settings is outstanding.
    bool m_busy;
    QRegularExpressionValidator *m_ipv4Validator = nullptr;
    QIntValidator *m_portValidator = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QLineEdit *m_subnetEdit = nullptr;
    QLineEdit *m_gatewayEdit = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_applyButton = nullptr;
};
