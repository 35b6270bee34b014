/*
 * Builds the About box inside its base dialog's content widget and hides the form rows it has no
 * use for. The two versions are read once, in the constructor, from properties of the application
 * object, which main() sets at start-up. The identity rows are filled separately through
 * setDeviceInfo(), each by way of identityFieldText(). As those texts can change the room needed,
 * the box is fitted at construction and again whenever it is shown.
 */
#include "aboutdialog.h"

#include "closeiconbutton.h"
#include "thememanager.h"
#include "ui_aboutdialog.h"
#include "visibletext.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

// The close button of the About box: as tall as its title bar.
class AboutCloseButton : public CloseIconButton
{
public:
    explicit AboutCloseButton(QWidget *parent)
        : CloseIconButton(parent)
    {
        setObjectName(QStringLiteral("aboutCloseButton"));
        setFixedSize(35, 35);
        setCursor(Qt::ArrowCursor);
    }
};

// Filled in by styleSheetForTheme(): %1 is the content background, %2 the title bar, %3 the text
// colour and %4 the window opacity. "Controls--Dialog" is the style sheet spelling of
// Controls::Dialog.
const char *const styleSheetTemplate
    = "Controls--Dialog#AboutDialog { qproperty-windowOpacity: %4; background-color: %1; }\n"
      "Controls--Dialog#AboutDialog QWidget#contentWidgetContainer,\n"
      "Controls--Dialog#AboutDialog QWidget#contentWidgetContainer QWidget {"
      " background-color: %1; }\n"
      "Controls--Dialog#AboutDialog QWidget#m_pHeaderWidget { background-color: %2;"
      " min-height: 35px; border: none; }\n"
      "Controls--Dialog#AboutDialog QWidget#m_pHeaderWidget QLabel { color: %3;"
      " font-size: 13pt; background: transparent; }\n"
      "Controls--Dialog#AboutDialog QWidget#contentWidgetContainer QLabel { color: %3;"
      " font-size: 12pt; background: transparent; }\n"
      "Controls--Dialog#AboutDialog QToolButton,\n"
      "Controls--Dialog#AboutDialog QToolButton:hover,\n"
      "Controls--Dialog#AboutDialog QToolButton:pressed {"
      " background: transparent; border: none; }\n";

} // namespace

QString identityFieldText(const QString &idn, int field)
{
    // An index past the last field yields an empty string from value(), so a short identity ends
    // as "-" below: "A,B" has no field 2.
    const QStringList fields = idn.split(QLatin1Char(','));
    const QString text = fields.value(field).trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("-");
    return visibleText(text);
}

AboutDialog::AboutDialog(QWidget *parent)
    : Controls::Dialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    // The style sheet's selectors match on this name, so without it none of the rules would apply.
    setObjectName(QStringLiteral("AboutDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheetForTheme(ThemeManager::instance()->theme() == ThemeManager::Light));
    setMinimumWidth(320);

    ui->setupUi(contentWidget());
    setWindowTitle(tr("About"));

    // Only the GUI version has a fallback; an unset "ApiVersion" property leaves its row blank.
    const QString gui = qApp->property("GuiVersion").toString();
    ui->gui->setText(gui.isEmpty() ? QStringLiteral("1.0.8") : gui);
    ui->api->setText(qApp->property("ApiVersion").toString());

    ui->manufacturerLabel->hide();
    ui->manufacturerValue->hide();
    ui->modelLabel->setText(QStringLiteral("UID"));

    // Captions are hidden together with their values, so that no caption is left standing alone.
    for (QLabel *unused :
         {ui->label_11,  ui->suiteModel, ui->label,        ui->deviceModel, ui->label_10,
          ui->uid32,     ui->label_8,    ui->uid,          ui->label_9,     ui->hcd,
          ui->label_3,   ui->fpga,       ui->label_4,      ui->mcu,         ui->label_7,
          ui->bus,       ui->eioLabel,   ui->eioVersion,   ui->pmuLabel,    ui->pmu,
          ui->aguLabel,  ui->agu,        ui->rfPowerLabel, ui->rf_power,    ui->usbPowerLabel,
          ui->usb_power, ui->label_6,    ui->revision})
        unused->hide();

    // The identity is the meter's text: shown as sent, never as markup.
    for (QLabel *value : {ui->modelValue, ui->serialNumberValue, ui->firmwareRevisionValue})
        value->setTextFormat(Qt::PlainText);

    // As tall as the sheet makes it and its close button needs; the base
    // fixes it lower.
    if (auto *header = findChild<QWidget *>(QStringLiteral("m_pHeaderWidget")))
        header->setFixedHeight(35);
    // Runs after the search for the title bar above, and returns null without adding a button if
    // that bar is missing or not laid out in a row.
    replaceTitleBarCloseButton<AboutCloseButton>(this);

    adjustSize();
}

// Defined here, where Ui::AboutDialog is a complete type, as the unique_ptr needs it to delete the
// form.
AboutDialog::~AboutDialog() = default;

void AboutDialog::setDeviceInfo(const QString &idn)
{
    // The rows do not follow the order of the string: "A,B,C,D" shows D as the UID, B as the
    // serial number and C as the revision, while A is not shown. An empty string gives "-" in all
    // three.
    ui->modelValue->setText(identityFieldText(idn, 3));
    ui->serialNumberValue->setText(identityFieldText(idn, 1));
    ui->firmwareRevisionValue->setText(identityFieldText(idn, 2));
}

QString AboutDialog::styleSheetForTheme(bool light)
{
    // One arg() call with four values replaces the markers in a single pass, in the order %1 to
    // %4.
    return QString::fromLatin1(styleSheetTemplate)
        .arg(light ? QStringLiteral("#E2DDD7") : QStringLiteral("#1b2026"),
             light ? QStringLiteral("#BAB4AF") : QStringLiteral("#1b2026"),
             light ? QStringLiteral("#0F0F0F") : QStringLiteral("#F0F0F0"),
             light ? QStringLiteral("0.90") : QStringLiteral("0.98"));
}

void AboutDialog::showEvent(QShowEvent *event)
{
    adjustSize();
    Controls::Dialog::showEvent(event);
}
