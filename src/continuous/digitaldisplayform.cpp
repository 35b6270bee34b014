/*
 * Creates the labels, rules, spacers and nested layouts of the read-out and stores pointers to
 * them in the struct, so that its owner can restyle and rearrange them. setupUi works from top to
 * bottom and ends with retranslateUi, which writes the starting texts and needs every label to
 * exist. Widgets become children of the form and layout items belong to their layouts, so the
 * struct itself owns nothing.
 */
#include "digitaldisplayform.h"

#include "detectlabel.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Continuous {
namespace Internal {

namespace {

// The parent owns the label. The object name lets style sheets and findChild pick it out.
QLabel *newLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A plain frame fixed at one pixel high, so the vertical layout cannot stretch the rule.
QFrame *newRule(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// Call it once, on a form that has no layout yet: the main layout installs itself on the form. The
// member pointers are null until then.
void Ui_DigitalDisplayWidget::setupUi(QWidget *form)
{
    // A name the caller has already set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DigitalDisplayWidget"));
    form->resize(569, 320);

    mainLayout = new QVBoxLayout(form);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(6);
    mainLayout->setContentsMargins(0, 8, 0, 8);

    // Built without a parent; addLayout below hands it to the main layout, which then owns it.
    infoLayout = new QHBoxLayout();
    infoLayout->setObjectName(QStringLiteral("infoLayout"));
    infoLayout->setSpacing(18);
    infoLeadSpacer = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    infoLayout->addItem(infoLeadSpacer);
    statusLabel = newLabel(form, "statusLabel");
    statusLabel->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(statusLabel);
    // The expanding spacer pushes the status to the left and the other labels to the right.
    infoMiddleSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    infoLayout->addItem(infoMiddleSpacer);
    offsetLabel = newLabel(form, "offsetLabel");
    infoLayout->addWidget(offsetLabel);
    avgCountLabel = newLabel(form, "avgCountLabel");
    infoLayout->addWidget(avgCountLabel);
    refLabel = newLabel(form, "refLabel");
    infoLayout->addWidget(refLabel);
    relLabel = newLabel(form, "relLabel");
    infoLayout->addWidget(relLabel);
    infoTrailSpacer = new QSpacerItem(25, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    infoLayout->addItem(infoTrailSpacer);
    mainLayout->addLayout(infoLayout);

    topLine = newRule(form, "topLine");
    mainLayout->addWidget(topLine);

    // This spacer and its twin below the value expand alike, which keeps the value midway between
    // the two rules.
    mainLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    valueLayout = new QHBoxLayout();
    valueLayout->setObjectName(QStringLiteral("valueLayout"));
    valueLayout->setSpacing(2);
    valueLeadSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    valueLayout->addItem(valueLeadSpacer);
    valueLabel = new Profile::DetectLabel(form);
    valueLabel->setObjectName(QStringLiteral("valueLabel"));
    // The number is aligned right and its unit left, so the two meet at the gap between them.
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLayout->addWidget(valueLabel);
    unitLabel = newLabel(form, "unitLabel");
    unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    valueLayout->addWidget(unitLabel);
    valueTrailSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    valueLayout->addItem(valueTrailSpacer);
    mainLayout->addLayout(valueLayout);

    mainLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    bottomLine = newRule(form, "bottomLine");
    mainLayout->addWidget(bottomLine);

    pkAvgLayout = new QHBoxLayout();
    pkAvgLayout->setObjectName(QStringLiteral("pkAvgLayout"));
    pkLabel = newLabel(form, "pkLabel");
    pkAvgLayout->addWidget(pkLabel);
    pkValueLabel = newLabel(form, "pkValueLabel");
    pkAvgLayout->addWidget(pkValueLabel);
    pkUnitLabel = newLabel(form, "pkUnitLabel");
    pkAvgLayout->addWidget(pkUnitLabel);
    // No pointer is kept to this spacer, so it can be deleted with the row's other items without
    // leaving a dangling member.
    pkAvgLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    avgLabel = newLabel(form, "avgLabel");
    pkAvgLayout->addWidget(avgLabel);
    mainLayout->addLayout(pkAvgLayout);

    retranslateUi(form);
}

// Writes placeholder texts, not live readings. A later call would overwrite whatever the labels
// show by then, including texts the owner has changed since setupUi.
void Ui_DigitalDisplayWidget::retranslateUi(QWidget *)
{
    // The struct is no QObject and has no tr of its own, so the translation context is named
    // explicitly.
    auto tr = [](const char *text) {
        return QCoreApplication::translate("DigitalDisplayWidget", text);
    };
    statusLabel->setText(tr("HOLD"));
    offsetLabel->setText(tr("Offset: 0.00 dB"));
    avgCountLabel->setText(tr("Average Count: 1"));
    refLabel->setText(tr("Ref: 0.00 dB"));
    relLabel->setText(tr("Rel: +0.00 dB"));
    valueLabel->setText(tr("0.00"));
    unitLabel->setText(tr("dBm"));
    pkLabel->setText(tr("Pk:"));
    pkValueLabel->setText(tr("0.00"));
    pkUnitLabel->setText(tr("dBm"));
    avgLabel->setText(tr("Avg: 0.00 dBm"));
}

} // namespace Internal
} // namespace Continuous
