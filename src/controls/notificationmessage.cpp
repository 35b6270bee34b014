/*
 * Shows one toast at a time over a window. show() may run on any thread: it only packs its
 * arguments into a queued call, and display() does the rest on the GUI thread. display() checks
 * the level and the target window, retires the toast still open, builds a titled or an untitled
 * form, places it, slides it in and hands it a close timer. The timer, the close button and the
 * next message all end a toast through deleteLater(), and its destroyed signal then takes it off
 * m_toasts.
 */
#include "notificationmessage.h"

#include "closebuttonicon.h"
#include "guicontext.h"
#include "notificationmessageprivate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// splitMessage() looks for this text between title and content.
const QString separator = QStringLiteral(";;;");
constexpr int closeDelayMs = 3000;
constexpr int slideInMs = 100;

// Keeps a toast's close button image in step with hover and press; the
// events themselves go on unchanged.
class CloseButtonIconFilter : public QObject
{
public:
    // The button is also the parent, so the filter dies with it and callers need not keep the
    // pointer they get from new.
    CloseButtonIconFilter(QAbstractButton *button, const QSize &iconSize)
        : QObject(button)
        , m_button(button)
    {
        m_button->setIconSize(iconSize);
        updateIcon();
        m_button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button)
            return false;
        // Setting an icon makes the button repaint, and that paint event passes through here too.
        // The default branch returns before updateIcon(), so the two cannot keep triggering each
        // other.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressed = true;
            break;
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        case QEvent::Enter:
            m_hovered = true;
            break;
        // Leaving drops the press as well, so the icon returns to its normal state even when no
        // release was seen.
        case QEvent::Leave:
            m_hovered = false;
            m_pressed = false;
            break;
        default:
            return false;
        }
        updateIcon();
        return false;
    }

private:
    void updateIcon()
    {
        m_button->setIcon(QIcon(
            Controls::closeButtonIconPath(m_pressed, m_hovered, Controls::normalCloseIconPath())));
    }

    QAbstractButton *m_button;
    bool m_hovered = false;
    bool m_pressed = false;
};

// Both forms give their button this same object name, so a style sheet rule for it covers either
// kind of toast.
QPushButton *newCloseButton(QWidget *form, int side)
{
    auto *button = new QPushButton(form);
    button->setObjectName(QStringLiteral("m_pCloseButtonNotification"));
    button->setFixedSize(side, side);
    return button;
}

// The titled form: icon, title and close button above the content.
QPushButton *buildTitledForm(QWidget *form, const QString &title, const QString &content,
                             const QString &iconPath)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("NotificationMsgWithTitle"));
    form->resize(400, 68);
    form->setWindowTitle(QCoreApplication::translate("NotificationMsgWithTitle", "Form"));

    auto *verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    // A margin of -1 leaves top and bottom to the style's default; only left and right are fixed.
    verticalLayout->setContentsMargins(12, -1, 12, -1);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    // Kept in a variable because its size is settled further down. While it expands, it shares the
    // spare width with the spacer behind the title and the title sits between them; shrunk to
    // nothing, it lets icon and title move to the left edge.
    auto *firstSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(firstSpacer);

    auto *iconLabel = new QLabel(form);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(20, 20);
    iconLabel->setScaledContents(true);
    iconLabel->setAlignment(Qt::AlignCenter);
    horizontalLayout->addWidget(iconLabel);

    auto *titleLabel = new QLabel(form);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setMaximumHeight(30);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setText(QCoreApplication::translate("NotificationMsgWithTitle", "title"));
    horizontalLayout->addWidget(titleLabel);

    horizontalLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QPushButton *closeButton = newCloseButton(form, 20);
    horizontalLayout->addWidget(closeButton);
    verticalLayout->addLayout(horizontalLayout);

    auto *contentLabel = new QLabel(form);
    contentLabel->setObjectName(QStringLiteral("contentLabel"));
    contentLabel->setMaximumWidth(400);
    contentLabel->setWordWrap(true);
    contentLabel->setText(QCoreApplication::translate("NotificationMsgWithTitle", "content"));
    verticalLayout->addWidget(contentLabel);
    // Item 1 is the content label: it takes the spare height, and the title row at item 0 keeps
    // its own.
    verticalLayout->setStretch(1, 1);

    titleLabel->setText(title);
    contentLabel->setText(content);
    // Changing a copy of the label's font keeps its family and other traits; only size and weight
    // are replaced.
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    QFont contentFont = contentLabel->font();
    contentFont.setPixelSize(12);
    contentLabel->setFont(contentFont);

    // An icon that cannot be loaded is left out, slot and all, so the title
    // keeps the place it has without one.
    const QPixmap icon = iconPath.isEmpty() ? QPixmap() : QPixmap(iconPath);
    // An empty path is the normal way to ask for no icon, so only a path that was given and failed
    // is logged.
    if (!iconPath.isEmpty() && icon.isNull())
        qWarning().noquote() << "Toast icon could not be loaded:" << iconPath;
    if (!icon.isNull()) {
        iconLabel->setPixmap(icon);
        iconLabel->setVisible(true);
        // Icon and title sit at the left.
        firstSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        iconLabel->setVisible(false);
        firstSpacer->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    }
    // A layout caches its items' sizes and is not told when a spacer changes, so without this call
    // the old spacer size could still be used.
    horizontalLayout->invalidate();

    new CloseButtonIconFilter(closeButton, QSize(16, 16));
    return closeButton;
}

// The untitled form: the content with the close button at its right.
QPushButton *buildUntitledForm(QWidget *form, const QString &content)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("NotificationMsgWithoutTitle"));
    form->resize(400, 50);
    // The width limit makes long content wrap, so the form grows in height instead.
    form->setMaximumWidth(400);
    form->setWindowTitle(QCoreApplication::translate("NotificationMsgWithoutTitle", "Form"));

    auto *horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(35, -1, 0, -1);

    auto *contentLabel = new QLabel(form);
    contentLabel->setObjectName(QStringLiteral("contentLabel"));
    contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    contentLabel->setWordWrap(true);
    contentLabel->setText(QCoreApplication::translate("NotificationMsgWithoutTitle", "content"));
    horizontalLayout->addWidget(contentLabel);

    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    QPushButton *closeButton = newCloseButton(form, 30);
    verticalLayout->addWidget(closeButton);
    // The stretching spacer below the button holds it at the top when the content runs over
    // several lines.
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->setStretch(1, 1);
    horizontalLayout->addLayout(verticalLayout);
    // The content takes the spare width, which keeps the button column at the right edge.
    horizontalLayout->setStretch(0, 1);

    contentLabel->setText(content);

    new CloseButtonIconFilter(closeButton, QSize(25, 25));
    return closeButton;
}

} // namespace

namespace Controls {

// An object can only be moved from the thread it lives in, which holds here because the
// constructor runs on the creating thread. Without an application object it stays on that thread,
// so the first use has to come after the application has been created.
NotificationMessage::NotificationMessage()
{
    // Whichever thread asks first, the queued display steps must run where
    // widgets may be built.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

NotificationMessage *NotificationMessage::instance()
{
    // The language guarantees that this static is built once, even when several threads arrive
    // together.
    static NotificationMessage notifications;
    return &notifications;
}

// The parent must be alive during this call; the guarded pointer covers its destruction only from
// then on. Strings are captured by value, so the caller's own may go away at once. Calls from one
// thread are delivered in order, so the later message ends up on screen.
void NotificationMessage::show(const QString &message, int level, QWidget *parent,
                               const QString &iconPath)
{
    NotificationMessage *self = instance();
    // A null guarded pointer alone could mean that no parent was named or that it has since been
    // destroyed. The flag keeps these apart: the first case uses the main window, the second drops
    // the message.
    const bool parentGiven = parent != nullptr;
    const QPointer<QWidget> guardedParent(parent);
    QMetaObject::invokeMethod(
        self,
        [self, message, level, parentGiven, guardedParent, iconPath] {
            self->display(message, level, parentGiven, guardedParent, iconPath);
        },
        Qt::QueuedConnection);
}

// "A;;;B" gives title "A" and content "B". "A;;;B;;;C" has three parts, so the whole text stays
// content and the title is empty. Empty parts count: "A;;;" still has two and gives title "A" with
// no content, while ";;;B" gives an empty title, which display() shows in the untitled form.
void NotificationMessage::splitMessage(const QString &message, QString *title, QString *content)
{
    title->clear();
    *content = message;
    if (!message.contains(separator))
        return;
    const QStringList parts = message.split(separator, Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        *title = parts.at(0);
        *content = parts.at(1);
    }
}

// The result is cut to whole pixels, and the smaller factor makes it jump back at the limit: a
// height of 800 gives 150, 801 gives 121, and 1000 gives 151.
int NotificationMessage::topFor(int parentHeight)
{
    const double factor = parentHeight <= 800 ? 0.1885 : 0.1515;
    return static_cast<int>(parentHeight * factor);
}

void NotificationMessage::display(const QString &message, int level, bool parentGiven,
                                  const QPointer<QWidget> &parent, const QString &iconPath)
{
    // The value 4 on either side lets a message through, so with the filter at its initial 4 every
    // level passes. With a filter of 2, levels 2 and 4 would pass and 3 would be dropped. This and
    // the next two checks come before the open toast is touched, so a dropped message leaves it
    // standing.
    if (level != 4 && m_levelFilter != 4 && level != m_levelFilter)
        return;
    // A missing main window ends the call even when another parent was named.
    QWidget *mainWindow = Utils::GUIContext::instance()->mainWindow();
    if (!mainWindow)
        return;
    // A window closed while the message was queued takes its message along.
    if (parentGiven && !parent)
        return;

    // The old toast leaves the list now but is destroyed later, from the event loop; its destroyed
    // handler then finds nothing to remove. Taking one before adding one keeps the list at a
    // single entry.
    if (!m_toasts.isEmpty())
        m_toasts.takeFirst()->deleteLater();

    QWidget *host = parentGiven ? parent.data() : mainWindow;
    auto *toast = new Internal::NotificationMessagePrivate(host);
    // The list does not own the toast, its host does. The handler below keeps a dead pointer out
    // of the list however the toast ends, including when the host window is destroyed with the
    // toast inside.
    m_toasts.append(toast);
    // By then the object is no longer a widget: compare the pointer only.
    connect(toast, &QObject::destroyed, this,
            [this, toast](QObject *) { m_toasts.removeAll(static_cast<QWidget *>(toast)); });

    QString title;
    QString content;
    splitMessage(message, &title, &content);
    auto *form = new QWidget(toast);
    // The icon path matters only with a title; the untitled form has no place for an icon.
    QPushButton *closeButton = title.isEmpty() ? buildUntitledForm(form, content)
                                               : buildTitledForm(form, title, content, iconPath);
    toast->layout()->addWidget(form);
    // The click comes from a button inside the toast, so deletion has to wait until the button has
    // finished handling it.
    connect(closeButton, &QPushButton::clicked, toast, &QObject::deleteLater);

    // The size must be settled first: the position, the start of the slide and the pointer test
    // below all depend on it.
    toast->adjustSize();
    int x = 0;
    // In the main window the toast starts inside the layout's left margin: a margin of 10 asks for
    // x = 10, any other host for x = 0.
    if (host == mainWindow && host->layout())
        x += host->layout()->contentsMargins().left();
    const QPoint target = adjustedPosition(toast, QPoint(x, topFor(host->height())), host);
    toast->move(target);
    toast->show();

    auto *slideIn = new QPropertyAnimation(toast, "pos", toast);
    slideIn->setDuration(slideInMs);
    slideIn->setEasingCurve(QEasingCurve::InOutQuad);
    // The slide starts one toast width to the left: a toast 400 wide with its target at x = 0 runs
    // from -400 to 0.
    slideIn->setStartValue(QPoint(target.x() - toast->width(), target.y()));
    slideIn->setEndValue(target);
    // The animation deletes itself when done, and as a child of the toast it also goes when the
    // toast is closed during the slide.
    slideIn->start(QAbstractAnimation::DeleteWhenStopped);

    auto *closeTimer = new QTimer(toast);
    closeTimer->setInterval(closeDelayMs);
    closeTimer->setSingleShot(true);
    connect(closeTimer, &QTimer::timeout, toast, &QObject::deleteLater);
    // The test uses the final rectangle, since the slide has only begun and the toast is not there
    // yet. The target is in the host's coordinates, so the pointer is mapped into them too.
    const bool pointerOver
        = QRect(target, toast->size()).contains(host->mapFromGlobal(QCursor::pos()));
    toast->setCloseTimer(closeTimer, pointerOver);
}

} // namespace Controls
