#pragma once

// The graph settings dialog's form as a designer would lay it out: a title
// bar with the title, the pin and the close button, and the content area
// whose grid the dialog fills with its cards.

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace Continuous {
namespace Internal {

struct Ui_GraphSettingsDialog
{
    QVBoxLayout *mainLayout = nullptr;
    QWidget *titleBar = nullptr;
    QHBoxLayout *titleLayout = nullptr;
    QSpacerItem *titleLeadSpacer = nullptr;
    QSpacerItem *titleBalanceSpacer = nullptr;
    QLabel *titleLabel = nullptr;
    QSpacerItem *titleTrailSpacer = nullptr;
    QPushButton *pinBtn = nullptr;
    QPushButton *closeBtn = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    QGridLayout *cardGrid = nullptr;
    QSpacerItem *contentSpacer = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

} // namespace Internal
} // namespace Continuous
