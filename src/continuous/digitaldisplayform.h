#pragma once

// The read-out's form as a designer would lay it out: the information line,
// the large value with its unit, and the peak and average line, each between
// thin rules. The read-out rebuilds the last line after setupUi.

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace Profile {
class DetectLabel;
}

namespace Continuous {
namespace Internal {

struct Ui_DigitalDisplayWidget
{
    QVBoxLayout *mainLayout = nullptr;
    QHBoxLayout *infoLayout = nullptr;
    QSpacerItem *infoLeadSpacer = nullptr;
    QLabel *statusLabel = nullptr;
    QSpacerItem *infoMiddleSpacer = nullptr;
    QLabel *offsetLabel = nullptr;
    QLabel *avgCountLabel = nullptr;
    QLabel *refLabel = nullptr;
    QLabel *relLabel = nullptr;
    QSpacerItem *infoTrailSpacer = nullptr;
    QFrame *topLine = nullptr;
    QHBoxLayout *valueLayout = nullptr;
    QSpacerItem *valueLeadSpacer = nullptr;
    Profile::DetectLabel *valueLabel = nullptr;
    QLabel *unitLabel = nullptr;
    QSpacerItem *valueTrailSpacer = nullptr;
    QFrame *bottomLine = nullptr;
    QHBoxLayout *pkAvgLayout = nullptr;
    QLabel *pkLabel = nullptr;
    QLabel *pkValueLabel = nullptr;
    QLabel *pkUnitLabel = nullptr;
    QLabel *avgLabel = nullptr;

    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);
};

} // namespace Internal
} // namespace Continuous
