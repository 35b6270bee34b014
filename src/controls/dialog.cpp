#include "dialog.h"

#include "closebutton.h"
#include "guicontext.h"
#include "titlebar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace Controls {

struct Dialog::Private
{
    int titleBarHeight = 30;
    Internal::TitleBar *titleBar = nullptr;
    QLabel *titleLabel = nullptr;
    Internal::CloseButton *closeButton = nullptr;
    // A child of the parent, not of the dialog: it can outlive us.
    QPointer<QWidget> modalBlocker;
    QWidget *contentWidget = nullptr;
    QWidget *contentContainer = nullptr;
    QHBoxLayout *contentLayout = nullptr;
    QVBoxLayout *mainLayout = nullptr;
};

Dialog::Dialog(QWidget *parent)
    : QDialog(parent ? parent : Utils::GUIContext::instance()->mainWindow())
    , d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("background"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setWindowOpacity(0.98);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    hide();

    d->mainLayout = new QVBoxLayout(this);
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    d->mainLayout->setSpacing(0);

    d->titleBar = new Internal::TitleBar(this, this);
    d->titleBar->setObjectName(QStringLiteral("m_pHeaderWidget"));
    d->titleBar->setFixedHeight(d->titleBarHeight);
    auto *titleLayout = new QHBoxLayout(d->titleBar);
    titleLayout->setContentsMargins(0, 0, 5, 0);
    titleLayout->addSpacing(8);
    d->titleLabel = new QLabel(windowTitle(), d->titleBar);
    d->titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLayout->addWidget(d->titleLabel);
    titleLayout->addStretch();

    d->closeButton = new Internal::CloseButton(this, d->titleBar);
    d->closeButton->setObjectName(QStringLiteral("m_pCloseButton"));
    d->closeButton->setAttribute(Qt::WA_AcceptTouchEvents);
    d->closeButton->setFixedSize(20, 20);
    d->closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    d->closeButton->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(d->closeButton, 0, Qt::AlignVCenter);
    d->titleBar->setCloseButton(d->closeButton);

    d->contentContainer = new QWidget(this);
    d->contentContainer->setObjectName(QStringLiteral("contentWidgetContainer"));
    d->contentLayout = new QHBoxLayout(d->contentContainer);
    d->contentLayout->setContentsMargins(0, 0, 0, 0);
    d->contentWidget = new QWidget(d->contentContainer);
    d->contentLayout->addWidget(d->contentWidget);

    d->mainLayout->addWidget(d->titleBar, 0);
    d->mainLayout->addWidget(d->contentContainer, 1);

    connect(this, &QWidget::windowTitleChanged, this, [this](const QString &title) {
        d->titleLabel->setText(title);
        d->titleLabel->setToolTip(title);
    });
}

Dialog::~Dialog()
{
    // The blocker belongs to the parent, which lives on; it must not stay
    // over the parent once the dialog that explained it is gone.
    removeModalBlocker();
}

QWidget *Dialog::contentWidget() const
{
    return d->contentWidget;
}

int Dialog::execWithBlocker()
{
    showModalBlocker();
    raise();
    QPointer<Dialog> self(this);
    const int result = exec();
    // A dialog closed with WA_DeleteOnClose may be gone by now.
    if (self)
        removeModalBlocker();
    return result;
}

void Dialog::showWithBlocker()
{
    showModalBlocker();
    show();
    raise();
}

void Dialog::showModalBlocker()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    if (!d->modalBlocker) {
        auto *blocker = new QWidget(parent);
        blocker->setObjectName(QStringLiteral("dialogModalBlocker"));
        blocker->setStyleSheet(QStringLiteral("background: transparent;"));
        blocker->setFocusPolicy(Qt::StrongFocus);
        blocker->setAttribute(Qt::WA_AcceptTouchEvents);
        d->modalBlocker = blocker;
    }
    d->modalBlocker->setGeometry(parent->rect());
    d->modalBlocker->show();
    d->modalBlocker->raise();
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    // Dialogs close only through their own buttons, never by Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::showEvent(QShowEvent *event)
{
    adjustSize();

    if (QWidget *mainWindow = Utils::GUIContext::instance()->mainWindow()) {
        if (width() > mainWindow->width() || height() > mainWindow->height())
            resize(qMin(width(), mainWindow->width()), qMin(height(), mainWindow->height()));
    }

    if (QWidget *parent = parentWidget()) {
        QPoint pos;
        if (isWindow()) {
            const QPoint centre
                = parent->mapToGlobal(QPoint(parent->width() / 2, parent->height() / 2));
            pos = QPoint(centre.x() - width() / 2, centre.y() - height() / 2);
        } else {
            pos = QPoint((parent->width() - width()) / 2, (parent->height() - height()) / 2);
        }
        move(adjustedPosition(this, pos, parent));
    }

    // Settles the dialog's own layout for the new geometry before the window
    // appears. Nothing else may run here: a pending event of another object
    // could delete our parent and us with it, or run a second modal question
    // to its end before this one is modal.
    if (QLayout *mainLayout = layout())
        mainLayout->activate();
    QDialog::showEvent(event);
    raise();
}

void Dialog::hideEvent(QHideEvent *event)
{
    removeModalBlocker();
    QDialog::hideEvent(event);
}

void Dialog::removeModalBlocker()
{
    if (!d->modalBlocker)
        return;
    d->modalBlocker->hide();
    d->modalBlocker->deleteLater();
    d->modalBlocker = nullptr;
}

} // namespace Controls
