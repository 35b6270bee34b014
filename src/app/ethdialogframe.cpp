/*
 * Builds the shared parts of a modal dialog as free functions that hand back what they create, so
 * the caller keeps the pointers and wires the signals. The order of calls sets the order on
 * screen, because each part is appended to the layout that buildEthDialogFrame returns: the
 * caller's form, then the status label, then the button row. No state is kept here between calls.
 */
#include "ethdialogframe.h"

#include "closeiconbutton.h"
#include "dialog.h"
#include "thememanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class EthCloseButton : public CloseIconButton
{
public:
    explicit EthCloseButton(QWidget *parent)
        : CloseIconButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    }
};

} // namespace

QVBoxLayout *buildEthDialogFrame(Controls::Dialog *dialog, const char *objectName,
                                 const QSize &size, const QString &title,
                                 const char *closeButtonName)
{
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setFixedSize(size);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_InputMethodEnabled);

    if (auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget")))
        header->setFixedHeight(35);
    if (auto *closeButton = replaceTitleBarCloseButton<EthCloseButton>(dialog))
        closeButton->setObjectName(QLatin1String(closeButtonName));

    // Constructed on the content widget, the layout is installed there and owned by it; the
    // helpers below rely on this to find a parent through parentWidget().
    auto *layout = new QVBoxLayout(dialog->contentWidget());
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    return layout;
}

void prepareEthEdit(QLineEdit *edit, QObject *filter)
{
    // Without this attribute Qt sends the field no TouchBegin, so the filter would see only mouse
    // presses.
    edit->setAttribute(Qt::WA_AcceptTouchEvents);
    // No input-method pop-up over the form.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->installEventFilter(filter);
}

QLabel *addEthStatusLabel(QVBoxLayout *layout)
{
    auto *label = new QLabel(layout->parentWidget());
    label->setObjectName(QStringLiteral("statusLabel"));
    label->setWordWrap(true);
    label->hide();
    layout->addWidget(label);
    // Takes up the spare height, which keeps a button row added afterwards at the bottom whether
    // or not the label is shown.
    layout->addStretch();
    return label;
}

QPushButton *addEthButtonRow(QVBoxLayout *layout, const QString &text, const char *objectName)
{
    auto *buttonBox = new QWidget(layout->parentWidget());
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    auto *buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(text, buttonBox);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumWidth(100);
    buttonRow->addStretch();
    buttonRow->addWidget(button);
    buttonRow->addStretch();
    layout->addWidget(buttonBox);
    return button;
}

QString ethStatusStyleSheet(bool isError)
{
    QString color;
    // The error colour wins in both themes: true gives "color: #D93025; font-size: 18px;". The
    // theme is read at the call, so a later theme change needs a new call.
    if (isError)
        color = QStringLiteral("#D93025");
    else if (ThemeManager::instance()->theme() == ThemeManager::Light)
        color = ThemeManager::instance()->textColor().name();
    else
        color = QStringLiteral("#ffffff");
    return QStringLiteral("color: %1; font-size: 18px;").arg(color);
}
