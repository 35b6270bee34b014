/*
 * Builds the widget tree of the graph settings dialog: a title bar of fixed height above a content
 * area whose grid is left empty. setupUi creates everything on a fresh dialog and ends with
 * retranslateUi, which sets the texts and also gives several widgets their final object names. The
 * widgets belong to the dialog and the layouts and spacers to their parents, so the struct's
 * pointers own nothing and dangle once the dialog is gone.
 */
#include "graphsettingsform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Continuous {
namespace Internal {

namespace {

QPushButton *newTitleButton(QWidget *parent, const char *name, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(30, 30);
    button->setCheckable(checkable);
    button->setFlat(true);
    return button;
}

} // namespace

void Ui_GraphSettingsDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("GraphSettingsDialog"));

    mainLayout = new QVBoxLayout(dialog);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    titleBar = new QWidget(dialog);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setFixedHeight(55);
    titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setObjectName(QStringLiteral("titleLayout"));
    titleLayout->setSpacing(4);
    titleLayout->setContentsMargins(12, 0, 4, 0);
    titleLeadSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    titleLayout->addItem(titleLeadSpacer);
    // The 12 px margin and these 56 px make 68 px on the left, as much as the buttons, their gap
    // and the margin take on the right (30 + 4 + 30 + 4), so the title stands near the middle of
    // the bar.
    titleBalanceSpacer = new QSpacerItem(56, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    titleLayout->addItem(titleBalanceSpacer);
    titleLabel = new QLabel(titleBar);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(titleLabel);
    titleTrailSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    titleLayout->addItem(titleTrailSpacer);
    pinBtn = newTitleButton(titleBar, "pinBtn", true);
    titleLayout->addWidget(pinBtn);
    closeBtn = newTitleButton(titleBar, "closeBtn", false);
    titleLayout->addWidget(closeBtn);
    mainLayout->addWidget(titleBar);

    content = new QWidget(dialog);
    content->setObjectName(QStringLiteral("content"));
    contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("contentLayout"));
    contentLayout->setSpacing(8);
    contentLayout->setContentsMargins(12, 10, 12, 14);
    cardGrid = new QGridLayout();
    cardGrid->setObjectName(QStringLiteral("cardGrid"));
    cardGrid->setSpacing(8);
    contentLayout->addLayout(cardGrid);
    // Takes up spare height, so the cards stay at the top of the content area.
    contentSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    contentLayout->addItem(contentSpacer);
    mainLayout->addWidget(content);

    retranslateUi(dialog);
    // Looks children up by object name, so it sees the names retranslateUi has just set, such as
    // graphPinBtn rather than pinBtn.
    QMetaObject::connectSlotsByName(dialog);
}

// Can run again after a language change, as it only sets texts and fixed names; setupUi must have
// created the widgets first.
void Ui_GraphSettingsDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("GraphSettingsDialog", "Graph"));
    titleBar->setObjectName(QStringLiteral("graphSettingsTitleBar"));
    titleLabel->setObjectName(QStringLiteral("graphSettingsTitle"));
    titleLabel->setText(QCoreApplication::translate("GraphSettingsDialog", "Graph"));
    pinBtn->setObjectName(QStringLiteral("graphPinBtn"));
    pinBtn->setText(QString());
    closeBtn->setObjectName(QStringLiteral("graphCloseBtn"));
    closeBtn->setText(QString());
    content->setObjectName(QStringLiteral("graphSettingsContent"));
}

} // namespace Internal
} // namespace Continuous
