/*
 * Puts the root list and the directory table side by side and connects them, so that selecting a
 * root on the left calls setRoot() on the right.
 */
#include "filewidget.h"

#include "dirwidget.h"
#include "rootlistwidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace Controls {

FileWidget::FileWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FileWidgetForm"));
    resize(425, 300);
    setWindowTitle(QCoreApplication::translate("FileWidgetForm", "Form"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);

    m_roots = new RootListWidget(this);
    m_roots->setObjectName(QStringLiteral("leftRootListWidget"));
    m_roots->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_roots->setFixedWidth(100);
    layout->addWidget(m_roots);

    m_dir = new DirWidget(this);
    m_dir->setObjectName(QStringLiteral("rightDirWidget"));
    // The list has a fixed width, so the table takes up all the width gained by resizing.
    layout->addWidget(m_dir, 1);

    // Giving the focus to the browser gives it to the table.
    setFocusProxy(m_dir);
    connect(m_roots, &RootListWidget::rootSelected, m_dir, &DirWidget::setRoot);
}

} // namespace Controls
