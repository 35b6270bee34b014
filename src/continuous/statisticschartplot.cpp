// The statistics chart: the plot and its axes, the legend of check boxes, the
// title, the label at the right end of the time axis, and the theme colours.

#include "statisticschartwidget.h"

#include "offsetanchoredticker.h"
#include "thememanager.h"
#include "timeaxisticker.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace Continuous {
namespace Internal {

namespace {

const char *const chartFontFamily = "HarmonyOS Sans SC";
// Equals the top margin set in setupPlot, so the title and the legend start at the upper edge of
// the plot.
constexpr int overlayOffsetPx = 28;

// updateLegendStyle repeats these three colours as rgb() texts for the check boxes; change both
// together or the legend no longer matches its traces.
const QColor realtimeColour(0, 206, 1);
const QColor averageColour(255, 214, 51);
const QColor peakColour(255, 60, 60);

QFont chartFont(int pointSize)
{
    return QFont(QString::fromLatin1(chartFontFamily), pointSize);
}

QPen themePen(const QColor &colour)
{
    return QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QCheckBox *newLegendCheck(const QString &text, const char *objectName, bool checked,
                          QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(checked);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

// Builds the plot's contents; the plot must exist already. The steps called on the way, such as
// applyYAxis, also try to place the title, legend and label before they are created, which works
// because the placing code checks each pointer. The last three calls then style and place
// everything.
void StatisticsChartWidget::setupPlot()
{
    QCPAxis *x = m_plot->xAxis;
    // The time labels stand 2 px under the axis, as the label at its right
    // end does. 20 px below the axis hold them in the application's font; a
    // taller fallback font gets the room it needs instead of being cut off
    // at the bottom or pushed into the axis.
    const int labelGap = 2;
    x->setTickLabelPadding(labelGap);
    const QFont timeFont = chartFont(12);
    // With a text height of 15 px and no outward ticks, 15 + 2 stays under 20 and 20 is used; a
    // height of 24 px gives 26.
    const int bottom = qMax(20, QFontMetrics(timeFont).height() + labelGap + x->tickLengthOut());

    QCPAxisRect *rect = m_plot->axisRect(0);
    // Automatic margins would replace the fixed ones set next at each layout.
    rect->setAutoMargins(QCP::msNone);
    rect->setMargins(QMargins(42, 28, 1, bottom));
    m_plot->setInteractions(QCP::Interactions());
    // Without interactions nothing is drawn on the overlay layer (the plot's
    // selection rectangle). Drawn into the one buffer of the other layers it
    // saves clearing and blending a second full-size buffer at every replot,
    // some 15 % of a replot of 10 000 points a trace.
    m_plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);

    x->setTicks(true);
    x->setTickLabels(true);
    x->setTickLabelFont(timeFont);
    rebuildTimeTicker();
    x->setRange(1, m_window);
    x->grid()->setVisible(m_config.gridVisible);
    x->grid()->setSubGridVisible(false);

    QCPAxis *y = m_plot->yAxis;
    y->setTicks(true);
    y->setTickLabels(true);
    y->setTickLabelFont(chartFont(11));
    applyYAxis();
    y->grid()->setVisible(m_config.gridVisible);

    const struct
    {
        QString name;
        QColor colour;
    } traces[] = {
        {tr("Realtime"), realtimeColour}, {tr("Average"), averageColour}, {tr("Peak"), peakColour}};
    // The order matters: applyTraceVisibility finds the graphs by index, 0 for realtime, 1 for
    // average and 2 for peak.
    for (const auto &trace : traces) {
        QCPGraph *graph = m_plot->addGraph();
        // A configured width of 1 becomes pen width 0, which Qt draws as a line one pixel wide.
        graph->setPen(QPen(trace.colour, qMax(0, m_config.lineWidth - 1), Qt::SolidLine,
                           Qt::SquareCap, Qt::BevelJoin));
        graph->setName(trace.name);
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone, 6));
        graph->setAntialiased(false);
        // Lets the plot merge points that crowd into one pixel, so dense traces draw fewer line
        // segments.
        graph->setAdaptiveSampling(true);
    }
    m_plot->legend->setVisible(false);

    m_legend = new QWidget(m_plot);
    m_legend->setObjectName(QStringLiteral("statisticsLegend"));
    auto *legendLayout = new QHBoxLayout(m_legend);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    legendLayout->setSpacing(12);
    m_realtimeCheck = newLegendCheck(tr("Realtime"), "statisticsRealtimeLegendCheck",
                                     m_config.realtimeVisible, m_legend);
    m_averageCheck = newLegendCheck(tr("Average"), "statisticsAverageLegendCheck",
                                    m_config.averageVisible, m_legend);
    m_peakCheck
        = newLegendCheck(tr("Peak"), "statisticsPeakLegendCheck", m_config.peakVisible, m_legend);
    for (QCheckBox *box : {m_realtimeCheck, m_averageCheck, m_peakCheck})
        legendLayout->addWidget(box);
    applyTraceVisibility();
    connect(m_realtimeCheck, &QAbstractButton::toggled, this,
            &StatisticsChartWidget::onRealtimeLegendToggled);
    connect(m_averageCheck, &QAbstractButton::toggled, this,
            &StatisticsChartWidget::onAverageLegendToggled);
    connect(m_peakCheck, &QAbstractButton::toggled, this,
            &StatisticsChartWidget::onPeakLegendToggled);

    m_title = new QCPItemText(m_plot);
    m_title->position->setType(QCPItemPosition::ptAbsolute);
    // The title lies above the axis rectangle and would be clipped away there.
    m_title->setClipToAxisRect(false);
    m_title->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setFont(chartFont(13));
    m_title->setPadding(QMargins(0, 0, 0, 0));
    m_title->setPen(Qt::NoPen);
    m_title->setBrush(Qt::NoBrush);

    m_maxTickLabel = new QLabel(m_plot);
    m_maxTickLabel->setObjectName(QStringLiteral("statisticsMaxTickLabel"));
    // Presses on the label reach the plot beneath it.
    m_maxTickLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_maxTickLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_maxTickLabel->setFont(x->tickLabelFont());
    m_maxTickLabel->setContentsMargins(0, 0, 0, 0);
    m_maxTickLabel->show();
    m_maxTickLabel->raise();

    // The axis rectangle gets its geometry when the plot lays itself out in
    // a replot; the overlays follow it from there.
    connect(m_plot, &QCustomPlot::afterReplot, this, &StatisticsChartWidget::onPlotReplotted);

    updateTitle();
    updateLegendStyle();
    positionOverlays();
}

// Colours the plot, axes and overlays from the current theme. The axis label colour is set before
// the label at the right end copies it, and the legend's sheet is rebuilt because its check mark
// image depends on the theme. The overlays are placed again since a new style can change their
// sizes.
void StatisticsChartWidget::applyTheme()
{
    if (!m_plot || m_destroying.load())
        return;
    ThemeManager *theme = ThemeManager::instance();
    const QColor background = theme->chartBackground();
    setStyleSheet(
        QStringLiteral("StatisticsChartWidget { background: %1; }").arg(background.name()));
    m_plot->setBackground(QBrush(background));
    m_plot->axisRect(0)->setBackground(QBrush(background));

    const QPen pen = themePen(theme->chartBasePenColor());
    const QColor axisColour = theme->chartAxisColor();
    QCPAxis *x = m_plot->xAxis;
    x->setBasePen(pen);
    x->setTickPen(pen);
    x->setSubTickPen(pen);
    x->setTickLabelColor(axisColour);
    x->grid()->setPen(pen);
    x->grid()->setZeroLinePen(pen);

    QCPAxis *y = m_plot->yAxis;
    y->setLabelColor(axisColour);
    y->setTickLabelColor(axisColour);
    y->setBasePen(pen);
    y->setTickPen(pen);
    y->setSubTickPen(pen);
    y->grid()->setPen(pen);
    y->grid()->setZeroLinePen(pen);

    if (m_title)
        m_title->setColor(axisColour);
    if (m_maxTickLabel) {
        m_maxTickLabel->setFont(x->tickLabelFont());
        m_maxTickLabel->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: transparent; }")
                .arg(x->tickLabelColor().name()));
    }
    updateLegendStyle();
    positionOverlays();
    queueReplot();
}

// In the sheet, %1 is the text colour, %2 the check mark image and %3 the font family. A checked
// box shows its trace colour with the mark, an unchecked one a darker shade without it. The object
// names in the selectors must match those given in setupPlot.
void StatisticsChartWidget::updateLegendStyle()
{
    if (!m_legend)
        return;
    ThemeManager *theme = ThemeManager::instance();
    const QString check = theme->theme() == ThemeManager::Light
        ? QStringLiteral(":/Custom/Image/menu_checked_light")
        : QStringLiteral(":/Custom/Image/menu_checked_black");
    const QString sheet
        = QStringLiteral(
              "QWidget#statisticsLegend { background: transparent; }"
              "QCheckBox { background: transparent; color: %1;"
              " font-family: \"%3\"; font-size: 13pt; spacing: 6px; }"
              "QCheckBox:hover, QCheckBox:pressed, QCheckBox:checked { background: transparent; }"
              "QCheckBox::indicator { width: 14px; height: 14px; border: none;"
              " border-image: none; }"
              "QCheckBox#statisticsRealtimeLegendCheck::indicator:checked"
              " { background-color: rgb(0, 206, 1); image: url(%2); }"
              "QCheckBox#statisticsRealtimeLegendCheck::indicator:unchecked"
              " { background-color: rgb(0, 72, 1); }"
              "QCheckBox#statisticsPeakLegendCheck::indicator:checked"
              " { background-color: rgb(255, 60, 60); image: url(%2); }"
              "QCheckBox#statisticsPeakLegendCheck::indicator:unchecked"
              " { background-color: rgb(89, 21, 21); }"
              "QCheckBox#statisticsAverageLegendCheck::indicator:checked"
              " { background-color: rgb(255, 214, 51); image: url(%2); }"
              "QCheckBox#statisticsAverageLegendCheck::indicator:unchecked"
              " { background-color: rgb(89, 75, 18); }")
              .arg(theme->chartAxisColor().name(), check, QString::fromLatin1(chartFontFamily));
    m_legend->setStyleSheet(sheet);
}

// Carries the configured visibility to the check boxes and graphs; the array order must equal the
// order in which setupPlot adds the graphs.
void StatisticsChartWidget::applyTraceVisibility()
{
    const struct
    {
        QCheckBox *box;
        bool visible;
    } traces[] = {{m_realtimeCheck, m_config.realtimeVisible},
                  {m_averageCheck, m_config.averageVisible},
                  {m_peakCheck, m_config.peakVisible}};
    for (int i = 0; i < 3; ++i) {
        if (QCheckBox *box = traces[i].box) {
            // Reflecting the configuration must not persist it again.
            const QSignalBlocker blocker(box);
            box->setChecked(traces[i].visible);
        }
        if (m_plot && i < m_plot->graphCount())
            m_plot->graph(i)->setVisible(traces[i].visible);
    }
    queueReplot();
}

// Spans ten divisions downwards from the offset: offset 30 and scale 10 give -70 to 30. The ticker
// takes its anchor only at construction, so a new offset needs a new ticker.
void StatisticsChartWidget::applyYAxis()
{
    if (m_destroying.load() || !m_plot)
        return;
    const double offset = currentMode().displayOffset;
    const double scale = currentMode().scalePerGrid;
    m_plot->yAxis->setRange(offset - 10.0 * scale, offset);
    QSharedPointer<OffsetAnchoredTicker> ticker(new OffsetAnchoredTicker(offset));
    ticker->setTickStep(scale);
    // Keeps the step exactly as set, so each grid line is one configured division; the other
    // strategies could enlarge it.
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    m_plot->yAxis->setTicker(ticker);
    positionOverlays();
    queueReplot();
}

void StatisticsChartWidget::rebuildTimeTicker()
{
    if (!m_plot)
        return;
    QSharedPointer<TimeAxisTicker> ticker(new TimeAxisTicker(m_window));
    // Ten divisions per window, 6000 ms for 60000; the lower limit of 1 keeps the step positive
    // for windows under 10 ms.
    ticker->setTickStep(qMax(m_window / 10, 1));
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    m_plot->xAxis->setTicker(ticker);
}

void StatisticsChartWidget::updateTitle()
{
    if (!m_title)
        return;
    m_title->setText(tr("Statistics")
                     + (m_config.relativeMode ? QStringLiteral("(dBr)") : QStringLiteral("(dBm)")));
    positionOverlays();
}

void StatisticsChartWidget::positionOverlays()
{
    if (!m_plot)
        return;
    const QRect rect = m_plot->axisRect(0)->rect();
    if (m_title) {
        // With the margins from setupPlot the rectangle starts at (42, 28), so the title goes to
        // (42, 0).
        const QPointF at(rect.left(), rect.top() - overlayOffsetPx);
        // The title is drawn by the plot: a new place needs a replot. Placing
        // follows a replot only when the axis rectangle moved, so this ends.
        if (m_title->position->coords() != at) {
            m_title->position->setCoords(at);
            queueReplot();
        }
    }
    positionMaxTickLabel();
    if (m_legend) {
        // The width must be current before the legend is aligned by it; on a plot too narrow, the
        // limit of 0 keeps its left edge in view.
        m_legend->adjustSize();
        m_legend->move(qMax(0, rect.left() + rect.width() - m_legend->width()),
                       qMax(0, rect.top() - overlayOffsetPx));
        m_legend->raise();
    }
}

void StatisticsChartWidget::positionMaxTickLabel()
{
    if (!m_maxTickLabel || !m_plot)
        return;
    m_maxTickLabel->setText(formatTimeTickLabel(m_window, m_window));
    m_maxTickLabel->adjustSize();
    const QRect rect = m_plot->axisRect(0)->rect();
    if (rect.isEmpty() || m_plot->width() <= 0 || m_plot->height() <= 0) {
        // Placed again after the plot's next layout, or at the next show or
        // resize; nothing spins while the chart is hidden.
        m_placedAxisRect = QRect();
        return;
    }
    const int x = qMax(0, rect.left() + rect.width() - m_maxTickLabel->width());
    // The 2 px repeat labelGap in setupPlot, so this label lines up with the tick labels.
    const int below = rect.bottom() + 2 + m_plot->xAxis->tickLengthOut();
    // A label too tall for the room below the axis moves up: in a plot 300 px high, with the axis
    // rectangle ending at 279 and no outward ticks, a 16 px label stays at 281 and a 24 px one
    // goes to 276.
    const int y = qMax(0, qMin(qMax(0, m_plot->height() - m_maxTickLabel->height()), below));
    m_maxTickLabel->move(x, y);
    m_maxTickLabel->show();
    m_maxTickLabel->raise();
    // Remembered for onPlotReplotted, which places the overlays again only after a change.
    m_placedAxisRect = rect;
}

// Runs after every replot, so comparing rectangles spares the measuring and moving of overlays
// while only the data change.
void StatisticsChartWidget::onPlotReplotted()
{
    if (m_destroying.load())
        return;
    if (m_plot->axisRect(0)->rect() != m_placedAxisRect)
        positionOverlays();
}

void StatisticsChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The axis rectangle may still be that of the last layout; onPlotReplotted corrects the places
    // once the plot has laid itself out anew.
    positionOverlays();
}

void StatisticsChartWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred to the event loop, so the show is finished first. Passing this as context drops the
    // call if the widget is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        if (m_destroying.load())
            return;
        positionOverlays();
        // positionMaxTickLabel returns before showing the label while the axis rectangle is empty,
        // so it is shown here in either case.
        if (m_maxTickLabel) {
            m_maxTickLabel->show();
            m_maxTickLabel->raise();
        }
    });
}

} // namespace Internal
} // namespace Continuous
