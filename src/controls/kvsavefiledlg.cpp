#include "kvsavefiledlg.h"

#include "dirwidget.h"
#include "diskspace.h"
#include "filedialogclosebutton.h"
#include "filewidget.h"
#include "guicontext.h"
#include "keyboard.h"
#include "notificationmessage.h"
#include "rootlistwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Controls {

int raisedDialogTop(int top, int height)
{
    // With height 431 the lift is 431 / 6 = 71, so a top of 300 becomes 229. With height 180 a
    // sixth is 30, so the minimum of 40 applies and 300 becomes 260. A top of 30 would go negative
    // and is held at 8.
    return qMax(8, top - qMax(40, height / 6));
}

KvSaveFileDlg::KvSaveFileDlg(QWidget *parent)
    : FileBrowserDialog(parent, Internal::FileDialogCloseButton::ClickOn::LeftPress)
{
    buildForm();
    m_confirmBtn->setEnabled(false);

    DirWidget *dir = m_fileWidget->dirWidget();
    dir->setFilter(true, true);
    dir->setMultiSelection(false);
    dir->setSimpleMode(true);

    connect(m_confirmBtn, &QPushButton::clicked, this, &KvSaveFileDlg::onConfirm);
    connect(m_cancelBtn, &QPushButton::clicked, this, &KvSaveFileDlg::onCancel);
    // The title bar's close signal and the close button's callback both lead to onCancel(), so
    // closing from the title bar means the same as pressing Cancel.
    connect(this, &Dialog::titleBarCloseBtnClick, this, &KvSaveFileDlg::onCancel);
    if (m_closeButton)
        m_closeButton->setClickCallback([this] { onCancel(); });
    connect(dir, &DirWidget::activated, this, &KvSaveFileDlg::onActivated);
    connect(m_name, &QLineEdit::textChanged, this, &KvSaveFileDlg::updateConfirmBtnEnable);

    // Must come after the textChanged connection above: this change of text is what enables
    // Confirm, which was disabled at the start.
    m_name->setText(QStringLiteral("xxxxxx"));
    // Lets eventFilter() see presses on the name field, which is where the on-screen keyboard is
    // offered.
    m_name->installEventFilter(this);
}

void KvSaveFileDlg::buildForm()
{
    // Shown at its size hint, which would be far smaller than the form.
    QVBoxLayout *verticalLayout
        = buildBrowserForm("SaveFileDialog", QSize(584, 431), QSize(584, 431));
    QWidget *form = contentWidget();

    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    const auto fieldPolicy = QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_nameLabel = new QLabel(QCoreApplication::translate("SaveFileDialog", "File Name:"), form);
    m_nameLabel->setObjectName(QStringLiteral("label"));
    m_nameLabel->setFixedWidth(100);
    m_nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(m_nameLabel, 0, 0);
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setSizePolicy(fieldPolicy);
    gridLayout->addWidget(m_name, 0, 1);
    m_confirmBtn = new QPushButton(QCoreApplication::translate("SaveFileDialog", "Confirm"), form);
    m_confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    gridLayout->addWidget(m_confirmBtn, 0, 2);

    m_suffixLabel = new QLabel(QCoreApplication::translate("SaveFileDialog", "File Type:"), form);
    m_suffixLabel->setObjectName(QStringLiteral("label_2"));
    m_suffixLabel->setMinimumHeight(25);
    m_suffixLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(m_suffixLabel, 1, 0);
    m_suffix = new QLineEdit(form);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    // The user can see the suffix but not edit it; setSuffix() fills the field and suffix() reads
    // it back.
    m_suffix->setEnabled(false);
    m_suffix->setSizePolicy(fieldPolicy);
    gridLayout->addWidget(m_suffix, 1, 1);
    m_cancelBtn = new QPushButton(QCoreApplication::translate("SaveFileDialog", "Cancel"), form);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    gridLayout->addWidget(m_cancelBtn, 1, 2);

    gridLayout->setRowStretch(0, 1);
    gridLayout->setRowStretch(1, 1);
    // Spare width goes to the column of the two text fields, so labels and buttons keep their own
    // widths.
    gridLayout->setColumnStretch(1, 1);
    verticalLayout->addLayout(gridLayout);
    // The first item of the form takes the spare height, so the rows below it do not grow when the
    // dialog does.
    verticalLayout->setStretch(0, 1);
}

QString KvSaveFileDlg::selectedFolder() const
{
    return m_fileWidget->dirWidget()->currentPath();
}

QString KvSaveFileDlg::fileName() const
{
    return m_name->text();
}

QString KvSaveFileDlg::suffix() const
{
    return m_suffix->text();
}

QString KvSaveFileDlg::selectedFilePath() const
{
    const DirWidget *dir = m_fileWidget->dirWidget();
    const QString folder = dir->placeInsideRoot(selectedFolder());
    const QString name = fileName();
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    const QString dottedSuffix = QLatin1Char('.') + suffix();
    const bool hasSuffix = suffix().isEmpty() || name.endsWith(dottedSuffix, Qt::CaseInsensitive);
    const QString path = QDir(folder).filePath(hasSuffix ? name : name + dottedSuffix);
    // A name already taken may be a link: saving writes where it leads, so
    // that must lie inside the root too (a link that leads nowhere is
    // refused, since saving would create its target).
    const QFileInfo taken(path);
    if (taken.exists() || taken.isSymLink())
        return dir->placeInsideRoot(path);
    return path;
}

void KvSaveFileDlg::onConfirm()
{
    const QString folder = m_fileWidget->dirWidget()->currentPath();
    if (isDiskSpaceLow(folder)) {
        NotificationMessage::show(tr("Insufficient Disk Capacity!"), 4, nullptr, QString());
        reject();
        return;
    }
    if (selectedFilePath().isEmpty()) {
        // The user may correct the name: the dialog stays open.
        NotificationMessage::show(
            tr("This name would save outside the folder shown. Choose another name."), 4, this,
            QString());
        return;
    }
    accept();
    if (m_confirmCallback)
        m_confirmCallback();
}

void KvSaveFileDlg::onCancel()
{
    reject();
}

void KvSaveFileDlg::onActivated(const QModelIndex &index)
{
    Q_UNUSED(index)
    bool isDir = false;
    // The browser is asked for its current file instead of using the index. Folders and an empty
    // path leave the typed name alone.
    const QString path = m_fileWidget->dirWidget()->currentFile(&isDir);
    if (!path.isEmpty() && !isDir)
        m_name->setText(QFileInfo(path).baseName());
}

void KvSaveFileDlg::updateConfirmBtnEnable()
{
    m_confirmBtn->setEnabled(!m_name->text().isEmpty());
}

void KvSaveFileDlg::setSuffix(const QString &suffix)
{
    // The browser's filter and the suffix field are set together, so the files listed match the
    // suffix that selectedFilePath() appends.
    m_fileWidget->dirWidget()->setSuffixes(QStringList {suffix});
    m_suffix->setText(suffix);
}

void KvSaveFileDlg::setRoots(const QStringList &local_roots, const QStringList &extern_roots)
{
    setBrowseRoots(m_fileWidget->rootListWidget(), local_roots, extern_roots);
}

bool KvSaveFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The zero timer delays the offer until control is back in the event loop, after the field has
    // handled the press itself. The event is not swallowed here; the base class decides what is
    // returned.
    if (watched == m_name
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin))
        QTimer::singleShot(0, this, &KvSaveFileDlg::offerKeyboard);
    return Dialog::eventFilter(watched, event);
}

void KvSaveFileDlg::offerKeyboard()
{
    if (useCustomKeyboard)
        Keyboard::instance()->attachTo(m_name);
    if (useSystemKeyboard)
        QGuiApplication::inputMethod()->show();
}

void KvSaveFileDlg::closeEvent(QCloseEvent *event)
{
    // Closing the window counts as cancelling. The base handler is not called, so the rejection
    // and the acceptance of the event both happen here.
    reject();
    event->accept();
}

void KvSaveFileDlg::showEvent(QShowEvent *event)
{
    // The base class goes first, because the lift starts from the position it leaves in x() and
    // y(). The raised point then passes through adjustedPosition() before the move.
    Dialog::showEvent(event);
    const QPoint raised(x(), raisedDialogTop(y(), height()));
    move(adjustedPosition(this, raised, parentWidget()));
    // With the whole name selected, the first key typed replaces it.
    m_name->selectAll();
}

void KvSaveFileDlg::hideEvent(QHideEvent *event)
{
    Dialog::hideEvent(event);
}

} // namespace Controls
