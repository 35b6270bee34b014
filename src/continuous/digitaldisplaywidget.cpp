#include "digitaldisplaywidget.h"

#include "detectlabel.h"
#include "digitaldisplayform.h"
#include "freshstartpacer.h"
#include "powerformat.h"
#include "thememanager.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace Continuous {
namespace Internal {

namespace {

// Every unit the value and the bottom line can show; the unit labels are
// as wide as the widest of them, so the numbers never shift sideways.
const QStringList &allUnits()
{
    // Built on the first call and shared afterwards, so returning a reference is valid.
    static const QStringList units = {
        QStringLiteral("dBm"), QStringLiteral("dB"), QStringLiteral("mW"), QStringLiteral("µW"),
        QStringLiteral("nW"),  QStringLiteral("pW"), QStringLiteral("fW"), QStringLiteral("aW"),
    };
    return units;
}

// The result depends on the font behind the metrics, so it has to be worked out again for each
// font.
int widestUnit(const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &unit : allUnits())
        widest = std::max(widest, metrics.horizontalAdvance(unit));
    return widest;
}

// Readings arrive hundreds of times a second; labels are only touched when
// what they show changes.
void setLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Tests isHidden rather than isVisible: a child of a window not yet shown is not visible even when
// it is not hidden, and would be set again at every reading.
void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

// Room beside the widest number of the value field and of the peak and
// average fields.
constexpr int valuePadding = 24;
constexpr int peakAveragePadding = 10;

// The unit beside a watt field that shows no number.
QString noReadingWattUnit()
{
    return QStringLiteral("W");
}

// setFixedWidth also sets the minimum width, so a fitted label reports its exact width here even
// before the layout has run. A minimum of 0 means no width was set, and the size hint stands in.
int minimumOrHintWidth(const QWidget *widget)
{
    const int minimum = widget->minimumWidth();
    return minimum > 0 ? minimum : widget->sizeHint().width();
}

} // namespace

DigitalDisplayWidget::DigitalDisplayWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Ui_DigitalDisplayWidget>())
{
    m_form->setupUi(this);
    Ui_DigitalDisplayWidget &ui = *m_form;

    setObjectName(QStringLiteral("digitalDisplay"));
    setAttribute(Qt::WA_StyledBackground);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            QOverload<>::of(&QWidget::update));

    ui.refLabel->hide();
    ui.relLabel->hide();
    ui.infoTrailSpacer->changeSize(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);

    ui.valueLabel->setRate(6);
    m_freshStarts = new Profile::FreshStartPacer(ui.valueLabel->updateInterval(), this);
    connect(m_freshStarts, &Profile::FreshStartPacer::allowed, this,
            [this] { refreshValue(m_relative ? m_value - m_reference : m_value, Cause::Reading); });
    ui.pkLabel->setText(tr("Peak:"));

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui.pkValueLabel->setFont(fixed);
    ui.pkValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.pkUnitLabel->setFont(fixed);
    ui.pkUnitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The bottom line: the peak on the left, the average centred in the rest,
    // and the crest or the reference on the right.
    while (QLayoutItem *item = ui.pkAvgLayout->takeAt(0))
        delete item;
    ui.pkAvgLayout->setSpacing(0);

    auto *peakGroup = new QHBoxLayout();
    peakGroup->setSpacing(0);
    peakGroup->setContentsMargins(10, 0, 0, 0);
    peakGroup->addWidget(ui.pkLabel);
    peakGroup->addSpacing(10);
    peakGroup->addWidget(ui.pkValueLabel);
    peakGroup->addWidget(ui.pkUnitLabel);
    ui.pkAvgLayout->addLayout(peakGroup);

    m_avgPrefixLabel = new QLabel(tr("Average:"), this);
    m_avgPrefixLabel->setObjectName(QStringLiteral("avgPrefixLabel"));
    m_avgValueLabel = new QLabel(this);
    m_avgValueLabel->setObjectName(QStringLiteral("avgValueLabel"));
    m_avgValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_avgUnitLabel = new QLabel(this);
    m_avgUnitLabel->setObjectName(QStringLiteral("avgUnitLabel"));
    m_avgUnitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *label : {m_avgPrefixLabel, m_avgValueLabel, m_avgUnitLabel})
        label->setFont(fixed);
    for (QLabel *label : {m_avgValueLabel, m_avgUnitLabel})
        label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());

    auto *averageGroup = new QHBoxLayout();
    averageGroup->setSpacing(0);
    averageGroup->setContentsMargins(0, 0, 0, 0);
    averageGroup->addWidget(m_avgPrefixLabel);
    averageGroup->addWidget(m_avgValueLabel);
    averageGroup->addWidget(m_avgUnitLabel);

    auto *row = new QHBoxLayout();
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addLayout(averageGroup);
    row->addStretch(1);
    ui.avgLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.avgLabel->setFixedWidth(210);
    row->addWidget(ui.avgLabel);
    ui.pkAvgLayout->addLayout(row);

    // The value and its unit are sized once for their widest texts, so the
    // number stays put while readings change.
    QFont big = fixed;
    big.setPointSize(40);
    for (QLabel *label : {static_cast<QLabel *>(ui.valueLabel), ui.unitLabel}) {
        label->setFont(big);
        label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
    }
    // Measured as the label draws, at its screen's resolution.
    m_valueWidth.rebase(ui.valueLabel, QStringLiteral("-999.99"), valuePadding);
    ui.valueLabel->setFixedWidth(m_valueWidth.baseWidth());
    ui.unitLabel->setFixedWidth(widestUnit(ui.unitLabel->fontMetrics()) + 18);

    centerValue();
    fitPeakAverageWidths(false);
}

// Defined here, where Ui_DigitalDisplayWidget is complete, as unique_ptr needs in order to delete
// it. That frees only the struct of pointers; the widgets go with their parent.
DigitalDisplayWidget::~DigitalDisplayWidget() = default;

void DigitalDisplayWidget::setValue(double dbm)
{
    m_value = dbm;
    refreshReadings(Cause::Reading);
}

void DigitalDisplayWidget::setPeakValue(double dbm)
{
    m_peak = dbm;
    refreshReadings(Cause::Reading);
}

void DigitalDisplayWidget::setAverageValue(double dbm)
{
    m_average = dbm;
    refreshReadings(Cause::Reading);
}

void DigitalDisplayWidget::setReadings(double dbm, double peakDbm, double averageDbm)
{
    m_value = dbm;
    m_peak = peakDbm;
    m_average = averageDbm;
    refreshReadings(Cause::Reading);
}

// The offset is only displayed. It is not added to the readings here, so they are shown as they
// were passed in.
void DigitalDisplayWidget::setOffset(double db)
{
    m_offset = db;
    refresh();
}

void DigitalDisplayWidget::setWindowMs(int ms)
{
    // Anything shorter than 5 ms, including zero and negative values, is taken as 5.
    m_windowMs = std::max(5, ms);
    refresh();
}

// "Watt" in any letter case selects watt mode; other text is shown as it stands beside the
// absolute value, without converting the number.
void DigitalDisplayWidget::setUnit(const QString &unit)
{
    m_unit = unit;
    refresh();
}

void DigitalDisplayWidget::setRelativeMode(bool relative)
{
    m_relative = relative;
    refresh();
}

// Stored in dBm even while relative mode is off, and used once it is on.
void DigitalDisplayWidget::setRelativeValue(double dbm)
{
    m_reference = dbm;
    refresh();
}

void DigitalDisplayWidget::setStatus(const QString &status)
{
    m_status = status;
    setLabelText(m_form->statusLabel, status);
    m_form->valueLabel->flush();
    // Only the latest number is left to show.
    fitValueWidth(m_form->valueLabel->currentText());
}

bool DigitalDisplayWidget::wattMode() const
{
    return m_unit.compare(QLatin1String("Watt"), Qt::CaseInsensitive) == 0;
}

void DigitalDisplayWidget::refresh()
{
    Ui_DigitalDisplayWidget &ui = *m_form;
    setLabelText(ui.statusLabel, m_status);
    setLabelText(ui.offsetLabel, tr("Level Offset: %1 dB").arg(m_offset, 0, 'f', 2));
    setLabelText(ui.avgCountLabel,
                 QStringLiteral("%1: %2").arg(tr("Window"), formatWindowText(m_windowMs)));
    refreshReadings(Cause::Setting);
}

void DigitalDisplayWidget::refreshReadings(Cause cause)
{
    m_form->valueLabel->setUnitType(0);
    refreshValue(m_relative ? m_value - m_reference : m_value, cause);
    refreshPeakAverage();
}

void DigitalDisplayWidget::refreshValue(double shown, Cause cause)
{
    Ui_DigitalDisplayWidget &ui = *m_form;
    QString text;
    QString unit;
    if (m_relative) {
        text = QStringLiteral("%1%2").arg(shown >= 0 ? QStringLiteral("+") : QString(),
                                          QString::number(shown, 'f', 2));
        unit = QStringLiteral("dB");
    } else if (wattMode()) {
        const WattText watt = formatDbmAsWatt(shown);
        text = watt.number;
        unit = watt.unit;
    } else {
        text = QString::number(shown, 'f', 2);
        unit = m_unit;
    }
    text = readoutNumber(shown, text);
    const bool noReading = text == noReadingText();
    // No prefix belongs to no reading.
    if (noReading && !m_relative && wattMode())
        unit = noReadingWattUnit();

    // The label condenses its buffered numbers by value alone; numbers of
    // another unit or prefix would be shown beside the wrong unit (977.24 µW
    // as 977.24 mW), so a change of unit starts afresh with the latest one.
    // So does a new reference: the numbers taken against the old one would
    // stand beside the new one. And so does a reading that cannot be shown,
    // or the first that can after it: the label holds no-number texts back
    // until a flush, and the numbers it still holds are no longer the news.
    const bool newReference = m_relative && m_reference != m_valueLabelReference;
    const bool newUnit = m_relative != m_valueLabelRelative || unit != m_valueLabelUnit;
    const bool freshStart = newUnit || newReference || noReading != m_valueLabelNoReading;
    // Readings that keep starting the label afresh would show each one: past
    // its pace, the label and its unit stay as they are, and the latest
    // reading is shown once the pacer allows.
    if (freshStart && cause == Cause::Reading && !m_freshStarts->take())
        return;
    ui.valueLabel->setText(text);
    if (freshStart) {
        ui.valueLabel->flush();
        m_valueLabelRelative = m_relative;
        m_valueLabelUnit = unit;
        m_valueLabelReference = m_reference;
        m_valueLabelNoReading = noReading;
    }
    fitValueWidth(text);
    setShown(ui.unitLabel, true);
    setLabelText(ui.unitLabel, unit);
}

void DigitalDisplayWidget::refreshPeakAverage()
{
    Ui_DigitalDisplayWidget &ui = *m_form;
    const bool watt = wattMode();
    if (m_relative) {
        for (QLabel *label : {m_avgPrefixLabel, m_avgValueLabel, m_avgUnitLabel})
            setShown(label, false);
        setShown(ui.avgLabel, true);
        const double peakDb = m_peak - m_reference;
        const QString peak = readoutNumber(peakDb, QStringLiteral("%1").arg(peakDb, 8, 'f', 2));
        fitPeakAverageTexts(peak, QString());
        setLabelText(ui.pkValueLabel, peak);
        setLabelText(ui.pkUnitLabel, QStringLiteral("dB"));
        QString reference;
        if (watt) {
            const WattText text = formatDbmAsWatt(m_reference);
            reference = readoutNumber(m_reference, text.number);
            if (reference != noReadingText())
                reference = reference.trimmed() + QLatin1Char(' ') + text.unit;
            reference = tr("Reference: %1").arg(reference);
        } else {
            reference = tr("Reference: %1 dBm")
                            .arg(readoutNumber(m_reference, QString::number(m_reference, 'f', 2)));
        }
        setLabelText(ui.avgLabel, reference);
        return;
    }

    for (QLabel *label : {m_avgPrefixLabel, m_avgValueLabel, m_avgUnitLabel, ui.avgLabel})
        setShown(label, true);
    QString peak;
    QString peakUnit;
    QString average;
    QString averageUnit;
    if (watt) {
        fitPeakAverageWidths(true);
        const WattText peakWatt = formatDbmAsWatt(m_peak);
        const WattText averageWatt = formatDbmAsWatt(m_average);
        peak = readoutNumber(m_peak, peakWatt.number);
        average = readoutNumber(m_average, averageWatt.number);
        peakUnit = peak == noReadingText() ? noReadingWattUnit() : peakWatt.unit;
        averageUnit = average == noReadingText() ? noReadingWattUnit() : averageWatt.unit;
    } else {
        fitPeakAverageWidths(false);
        peak = readoutNumber(m_peak, QStringLiteral("%1").arg(m_peak, 7, 'f', 2));
        average = readoutNumber(m_average, QStringLiteral("%1").arg(m_average, 7, 'f', 2));
        peakUnit = QStringLiteral("dBm");
        averageUnit = peakUnit;
    }
    fitPeakAverageTexts(peak, average);
    setLabelText(ui.pkValueLabel, peak);
    setLabelText(ui.pkUnitLabel, peakUnit);
    setLabelText(m_avgValueLabel, average);
    setLabelText(m_avgUnitLabel, averageUnit);
    const double crest = m_peak - m_average;
    setLabelText(ui.avgLabel,
                 QStringLiteral("%1 dB ").arg(
                     readoutNumber(crest, QStringLiteral("%1").arg(crest, 7, 'f', 2)))
                     + tr("Peak / Average"));
}

void DigitalDisplayWidget::fitPeakAverageWidths(bool wide)
{
    const QFont font = m_avgValueLabel->font();
    if (m_fittedWide == int(wide) && font == m_fittedFont)
        return;
    m_fittedWide = int(wide);
    m_fittedFont = font;
    m_peakAverageWidth.rebase(m_avgValueLabel,
                              wide ? QStringLiteral("-999.99") : QStringLiteral("-99.99"),
                              peakAveragePadding);
    const int valueWidth = m_peakAverageWidth.baseWidth();
    const int unitWidth = widestUnit(m_avgValueLabel->fontMetrics()) + 24;
    // setFixedWidth with an unchanged width costs nothing further.
    m_form->pkValueLabel->setFixedWidth(valueWidth);
    m_avgValueLabel->setFixedWidth(valueWidth);
    m_form->pkUnitLabel->setFixedWidth(unitWidth);
    m_avgUnitLabel->setFixedWidth(unitWidth);
}

void DigitalDisplayWidget::fitValueWidth(const QString &text)
{
    Profile::DetectLabel *label = m_form->valueLabel;
    int length = numberLength(text);
    // A widened field may still have a longer number to show: the label
    // shows its buffered numbers for up to two of its windows.
    if (label->minimumWidth() > m_valueWidth.baseWidth())
        length = std::max(length, label->longestPendingLength());
    const int width = m_valueWidth.widthFor(length, label);
    if (width != label->minimumWidth()) {
        label->setFixedWidth(width);
        centerValue();
    }
}

void DigitalDisplayWidget::fitPeakAverageTexts(const QString &peak, const QString &average)
{
    // Plain labels: what they are given is what they show.
    const int length = std::max(numberLength(peak), numberLength(average));
    const int width = m_peakAverageWidth.widthFor(length, m_avgValueLabel);
    if (width != m_avgValueLabel->minimumWidth()) {
        m_form->pkValueLabel->setFixedWidth(width);
        m_avgValueLabel->setFixedWidth(width);
    }
}

// Centres the number and its unit as a pair through the width of the leading spacer. It must run
// again whenever the widget or one of the two fields changes width.
void DigitalDisplayWidget::centerValue()
{
    Ui_DigitalDisplayWidget &ui = *m_form;
    const int valueWidth = minimumOrHintWidth(ui.valueLabel);
    const int unitWidth = minimumOrHintWidth(ui.unitLabel);
    // The free room on each side. With a widget 600 wide, a value of 250, a unit of 130 and a
    // spacing of 2, half is 109 and the leading spacer becomes 89. In a narrow widget half can be
    // negative, and the spacer is then 0.
    const int half = (width() - unitWidth - valueWidth - ui.valueLayout->spacing()) / 2;
    ui.valueLeadSpacer->changeSize(half <= 20 ? 0 : half - 20, 20, QSizePolicy::Fixed,
                                   QSizePolicy::Minimum);
    // The trailing spacer expands over whatever room is left, so only the leading one needs a
    // computed width.
    ui.valueTrailSpacer->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // changeSize does not tell the layout, which would go on using its cached sizes without this.
    ui.valueLayout->invalidate();
}

void DigitalDisplayWidget::paintEvent(QPaintEvent *)
{
    const bool light = ThemeManager::instance()->theme() != ThemeManager::Dark;
    QPainter painter(this);
    painter.fillRect(rect(), light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0, 0, 0));
    painter.setPen(light ? QColor(0xba, 0xb4, 0xaf) : QColor(0x3E, 0x43, 0x49));
    // Lines along the first and last pixel rows; the far edge is at width or height minus one.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void DigitalDisplayWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The leading spacer is a fixed width worked out from the widget's own, so the layout alone
    // would not keep the value centred.
    centerValue();
}

} // namespace Internal
} // namespace Continuous
