/*
 * Asks the user a modal OK or Cancel question in the colours of the current theme. The constructor
 * builds the form, swaps the base title bar's close button for one with its own hover and press
 * images, and routes every cancelling control to onCancel(). confirm() is the one-call entry: it
 * creates the dialog, sets title and text, picks text margins from the measured width, blocks
 * until an answer and returns true for OK. The layout order and object names set in the
 * constructor matter, since confirm() and the style sheet rely on them.
 */
#include "messagedialog.h"

#include "closebuttonicon.h"
#include "thememanager.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The title-bar close button; its image follows hover and press.
class MessageCloseButton : public QToolButton
{
public:
    MessageCloseButton(const QString &normalIconPath, QWidget *parent)
        : QToolButton(parent)
        , m_normalIconPath(normalIconPath)
    {
        // updateIcon() reads the stored path and both flags, so it can run only once the members
        // are initialised.
        updateIcon();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        updateIcon();
        QToolButton::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_pressed = false;
        updateIcon();
        // The base handler can emit clicked(), which closes the dialog, so the flag and image are
        // settled before it runs.
        QToolButton::mouseReleaseEvent(event);
    }

    void enterEvent(QEvent *event) override
    {
        m_hovered = true;
        updateIcon();
        QToolButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        // Pressed is cleared as well as hovered, so a press that ends elsewhere does not leave the
        // button drawn as pressed when the pointer returns.
        m_pressed = false;
        updateIcon();
        QToolButton::leaveEvent(event);
    }

private:
    // Call this after every change to either flag; the image is chosen from both of them together.
    void updateIcon()
    {
        setIcon(QIcon(Controls::closeButtonIconPath(m_pressed, m_hovered, m_normalIconPath)));
    }

    QString m_normalIconPath;
    bool m_hovered = false;
    bool m_pressed = false;
};

// Placeholders: %1 dialog and content background, %2 header, %3 text, %4 buttons, %5 pressed
// buttons. In a Qt style sheet "--" stands for "::", and a type selector also matches subclasses,
// so these rules reach MessageDialog and are narrowed to it by its object name. Renaming the
// dialog or its close button in the constructor would detach the rules.
const char *const styleSheetTemplate
    = "Controls--Dialog#MessageDialog { background-color: %1; border: none; }\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer,\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer QWidget {"
      " background-color: %1; }\n"
      "Controls--Dialog#MessageDialog QWidget#m_pHeaderWidget { background-color: %2;"
      " min-height: 35px; max-height: 35px; border: none; }\n"
      "Controls--Dialog#MessageDialog QWidget#m_pHeaderWidget QLabel { color: %3;"
      " font-size: 13pt; background: transparent; }\n"
      "Controls--Dialog#MessageDialog QPushButton#m_pCloseButton { background: transparent;"
      " border: none; }\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer QLabel { color: %3;"
      " font-size: 12pt; background: transparent; }\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer QPushButton,\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer QPushButton:hover {"
      " color: %3; background-color: %4; border: none; }\n"
      "Controls--Dialog#MessageDialog QWidget#contentWidgetContainer QPushButton:pressed {"
      " background-color: %5; }\n"
      "Controls--Dialog#MessageDialog QToolButton#messageDialogCloseButton,\n"
      "Controls--Dialog#MessageDialog QToolButton#messageDialogCloseButton:hover,\n"
      "Controls--Dialog#MessageDialog QToolButton#messageDialogCloseButton:pressed {"
      " background: transparent; border: none; }\n";

bool isLightTheme()
{
    return ThemeManager::instance()->theme() == ThemeManager::Light;
}

} // namespace

MessageDialog::MessageDialog(QWidget *parent)
    : Controls::Dialog(parent)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(520);
    setMinimumHeight(180);
    // Has the dialog's own background painted from the style sheet.
    setAttribute(Qt::WA_StyledBackground);

    const bool light = isLightTheme();
    setStyleSheet(themedStyleSheet(light));

    // The base close button is hidden, not deleted, because it belongs to the base class. If it is
    // not found, nothing needs hiding.
    if (auto *baseClose = findChild<QPushButton *>(QStringLiteral("m_pCloseButton")))
        baseClose->hide();

    auto *header = findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    // Without a header, or with a header whose layout is not horizontal, no replacement button is
    // added; Cancel and OK work either way.
    if (auto *headerLayout = header ? qobject_cast<QHBoxLayout *>(header->layout()) : nullptr) {
        auto *closeButton = new MessageCloseButton(Controls::normalCloseIconPath(), header);
        closeButton->setObjectName(QStringLiteral("messageDialogCloseButton"));
        closeButton->setFixedSize(20, 20);
        closeButton->setCursor(Qt::ArrowCursor);
        closeButton->setAutoRaise(false);
        // Clicking or tabbing never moves the keyboard focus to the close button.
        closeButton->setFocusPolicy(Qt::NoFocus);
        closeButton->setAttribute(Qt::WA_Hover);
        closeButton->setIconSize(QSize(20, 20));
        headerLayout->addWidget(closeButton);
        connect(closeButton, &QToolButton::clicked, this, &MessageDialog::onCancel);
    }

    auto *contentLayout = new QVBoxLayout(contentWidget());
    contentLayout->setContentsMargins(50, 0, 20, 20);
    contentLayout->setSpacing(0);

    auto *textLayout = new QVBoxLayout;
    m_textLabel = new QLabel(contentWidget());
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The dialog's width is fixed, so long text has to wrap and grow downwards.
    m_textLabel->setWordWrap(true);
    textLayout->addWidget(m_textLabel, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_cancelButton = new QPushButton(tr("Cancel"), contentWidget());
    m_cancelButton->setFixedSize(100, 25);
    m_okButton = new QPushButton(tr("OK"), contentWidget());
    m_okButton->setFixedSize(100, 25);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_okButton);

    // The text layout must stay the first item: confirm() finds it with itemAt(0) to set its
    // margins. Its stretch of 1 gives it the spare height, keeping the buttons at the bottom.
    contentLayout->addLayout(textLayout, 1);
    contentLayout->addLayout(buttonRow, 0);

    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // The signal goes out before the dialog closes, so directly connected slots run while it
        // is still open. onCancel() keeps the same order.
        emit okClicked();
        accept();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &MessageDialog::onCancel);
    // The replacement close button, Cancel and the base title bar signal all end in onCancel(), so
    // each emits cancelClicked() and rejects.
    connect(this, &Controls::Dialog::titleBarCloseBtnClick, this, &MessageDialog::onCancel);
}

void MessageDialog::onCancel()
{
    emit cancelClicked();
    reject();
}

QMargins MessageDialog::textMargins(int textAdvance)
{
    // Short text is indented further. Together with the content layout's left margin of 50, an
    // advance of 229 starts the text 100 pixels in, while 230 or more starts it 56 pixels in and
    // leaves more width for wrapping.
    return textAdvance >= 230 ? QMargins(6, 6, 6, 6) : QMargins(50, 6, 6, 6);
}

QString MessageDialog::themedStyleSheet(bool light)
{
    // The argument order must match %1 to %5 in the template. This form of arg() fills every
    // occurrence of a placeholder in one pass, so %1 and %3 can appear in several rules. In the
    // dark theme, for example, %2 becomes #454B50.
    return QString::fromLatin1(styleSheetTemplate)
        .arg(light ? QStringLiteral("#e2ddd7") : QStringLiteral("#1C2127"),
             light ? QStringLiteral("#bab4af") : QStringLiteral("#454B50"),
             light ? QStringLiteral("#0f0f0f") : QStringLiteral("#F0F0F0"),
             light ? QStringLiteral("#d2cbc5") : QStringLiteral("#323232"),
             light ? QStringLiteral("rgba(99, 172, 246, 100)")
                   : QStringLiteral("rgba(29, 109, 159, 100)"));
}

bool MessageDialog::confirm(QWidget *parent, const QString &title, const QString &text)
{
    // On the heap: a parent destroyed while the question is open deletes the
    // dialog with it, which a dialog on this stack frame would not survive.
    QPointer<MessageDialog> dialog = new MessageDialog(parent);
    dialog->setWindowTitle(title);
    dialog->m_textLabel->setText(text);

    // Measure with the font the text is drawn in, which the style sheet
    // sets only when the label is polished.
    dialog->m_textLabel->ensurePolished();
    // Measures the whole text as if on one line, before any wrapping, because textMargins()
    // expects that width.
    const int advance = QFontMetrics(dialog->m_textLabel->font()).horizontalAdvance(text);
    // Follows the constructor's structure: content layout, first item, text layout. If a step is
    // missing, the margins simply stay as they were.
    if (QLayout *content = dialog->contentWidget()->layout()) {
        if (QLayoutItem *first = content->itemAt(0)) {
            if (QLayout *textLayout = first->layout())
                textLayout->setContentsMargins(textMargins(advance));
        }
    }

    // Blocks until the dialog closes. The answer is kept in a local variable because the dialog is
    // deleted before it is used.
    const int result = dialog->execWithBlocker();
    // If the parent has already destroyed the dialog, the QPointer is null and deleting null does
    // nothing; otherwise the dialog is freed here instead of lingering until its parent goes.
    delete dialog.data();
    return result == QDialog::Accepted;
}
