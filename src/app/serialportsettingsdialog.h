#pragma once

// A dialog with five choice lists for the serial link (port, baud rate, data
// bits, parity, stop bits); accepting it stores the choices in the settings
// hub.

#include <QDialog>

class QComboBox;
class QPushButton;

// The stored form of a stop-bits choice: "1.5" is Qt's one-and-a-half stop
// bits (3), any other text is read as a decimal number (0 when it is none).
int stopBitsFromText(const QString &text);
// The choice that stands for a stored stop-bits value.
QString stopBitsText(int stopBits);

class SerialPortSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The lists offer the hub's choices, with its stored values chosen.
    explicit SerialPortSettingsDialog(QWidget *parent = nullptr);

    QComboBox *portList() const { return m_port; }
    QComboBox *baudRateList() const { return m_baudRate; }
    QComboBox *dataBitsList() const { return m_dataBits; }
    QComboBox *parityList() const { return m_parity; }
    QComboBox *stopBitsList() const { return m_stopBits; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    // Stores port, baud rate, data bits, parity and stop bits, in this
    // order, then accepts.
    void onAccept();

private:
    QComboBox *addList(const QString &objectName);

    QComboBox *m_port = nullptr;
    QComboBox *m_baudRate = nullptr;
    QComboBox *m_dataBits = nullptr;
    QComboBox *m_parity = nullptr;
    QComboBox *m_stopBits = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
