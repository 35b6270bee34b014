/*
 * Fills five choice lists from the settings hub when the dialog is built and writes the chosen
 * entries back when OK is clicked; Cancel writes nothing. Between the two the widgets alone hold
 * the choices, so a later change in the hub is not shown. Four lists work on their visible text,
 * while parity keeps the stored name as item data beside a translated label.
 */
#include "serialportsettingsdialog.h"

#include "settingsmanager.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QVBoxLayout>

namespace {

// Puts `current` among the texts and chooses it, so that accepting without
// a change keeps what is stored.
void fill(QComboBox *list, const QStringList &texts, const QString &current)
{
    list->addItems(texts);
    // With COM1 and COM3 offered and COM7 stored, the list becomes COM7, COM1, COM3. Qt has
    // already made COM1 current when the items were added, and the insertion only shifts it, so
    // the stored text is looked up again and chosen.
    if (!current.isEmpty() && list->findText(current) < 0)
        list->insertItem(0, current);
    const int index = list->findText(current);
    if (index >= 0)
        list->setCurrentIndex(index);
}

} // namespace

int stopBitsFromText(const QString &text)
{
    // "1.5" is no integer and toInt would give 0, so it is matched as text; "1" and "2" equal Qt's
    // own values for one and two stop bits.
    if (text == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    return text.toInt();
}

QString stopBitsText(int stopBits)
{
    if (stopBits == QSerialPort::OneAndHalfStop)
        return QStringLiteral("1.5");
    return QString::number(stopBits);
}

SerialPortSettingsDialog::SerialPortSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialPortSettingsDialog"));
    setWindowTitle(tr("Serial Port Settings"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_port = addList(QStringLiteral("portList"));
    m_baudRate = addList(QStringLiteral("baudRateList"));
    m_dataBits = addList(QStringLiteral("dataBitsList"));
    m_parity = addList(QStringLiteral("parityList"));
    m_stopBits = addList(QStringLiteral("stopBitsList"));
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("Baud rate:"), m_baudRate);
    form->addRow(tr("Data bits:"), m_dataBits);
    form->addRow(tr("Parity:"), m_parity);
    form->addRow(tr("Stop bits:"), m_stopBits);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);

    const SettingsManager *hub = SettingsManager::instance();
    fill(m_port, hub->availablePorts(), hub->serialPort());
    // A number always gives a text, so these lists have an entry to choose even when the hub
    // offers none.
    fill(m_baudRate, hub->serialBaudRateOptions(), QString::number(hub->serialBaudRate()));
    fill(m_dataBits, hub->serialDataBitsOptions(), QString::number(hub->serialDataBits()));
    fill(m_stopBits, hub->serialStopBitsOptions(), stopBitsText(hub->serialStopBits()));
    // Parity names are shown in the user's language and stored as they are
    // written in the settings.
    QStringList parities = hub->serialParityOptions();
    if (!hub->serialParity().isEmpty() && !parities.contains(hub->serialParity()))
        parities.prepend(hub->serialParity());
    // The stored name is the source text for tr, and a name without a translation is shown
    // unchanged.
    for (const QString &parity : qAsConst(parities))
        m_parity->addItem(tr(parity.toUtf8().constData()), parity);
    // Searched by data, since the labels may be translated.
    const int parityIndex = m_parity->findData(hub->serialParity());
    if (parityIndex >= 0)
        m_parity->setCurrentIndex(parityIndex);

    connect(m_ok, &QPushButton::clicked, this, &SerialPortSettingsDialog::onAccept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QComboBox *SerialPortSettingsDialog::addList(const QString &objectName)
{
    auto *list = new QComboBox(this);
    list->setObjectName(objectName);
    list->setMinimumWidth(160);
    return list;
}

void SerialPortSettingsDialog::onAccept()
{
    SettingsManager *hub = SettingsManager::instance();
    hub->setSerialPort(m_port->currentText());
    hub->setSerialBaudRate(m_baudRate->currentText().toInt());
    hub->setSerialDataBits(m_dataBits->currentText().toInt());
    const QVariant parity = m_parity->currentData();
    // currentData is invalid when no entry is chosen, as with no stored parity and none on offer.
    hub->setSerialParity(parity.isValid() ? parity.toString() : m_parity->currentText());
    hub->setSerialStopBits(stopBitsFromText(m_stopBits->currentText()));
    QDialog::accept();
}
