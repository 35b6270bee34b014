#pragma once

// The column of touch controls beside the continuous page: frequency, level
// offset, averaging window, gate, power unit, relative mode, zeroing, the
// reference and the statistics chart. It keeps the window never shorter than
// the gate, shows the window in us, ms, s or min, and pages its items when it
// is too short to show them all. It holds no settings of its own: the page
// turns its signals into settings-hub calls and feeds the values back.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QTimer;

namespace Profile {
class TabletLabelButton;
} // namespace Profile

namespace Continuous {
namespace Internal {

struct Ui_ContinuousSettingsWidget;

// Milliseconds per window unit: "us", "s", "min"; any other text counts as ms.
double windowUnitFactor(const QString &unit);

// The unit a window of windowMs is shown in: "ms" below 1 s, "s" below
// 1 min, else "min".
QString windowUnitFor(int windowMs);

class ContinuousSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int columnWidth = 130;
    static constexpr int itemHeight = 75;
    static constexpr int itemSpacing = 3;
    static constexpr int itemsPerPage = 5;

    explicit ContinuousSettingsWidget(QWidget *parent = nullptr);
    ~ContinuousSettingsWidget() override;

    // None of the setters emits a signal, except where the window and gate
    // coupling moves the other value.
    void setFrequency(double value, const QString &unit);
    // Ignored unless 0 < minHz <= maxHz.
    void setFrequencyRange(double minHz, double maxHz);
    void setOffset(double value, const QString &unit);
    // Ignored when minDb > maxDb.
    void setOffsetRange(double minDb, double maxDb);
    void setWindowMs(int windowMs);
    void setGate(int gateMs);
    // The meter's averaging counts limit the window to count x gate.
    void setAvgCountRange(int minCount, int maxCount);
    void setWindowRange(int minMs, int maxMs);
    void setUnit(const QString &unit);
    void setRelativeState(bool relative);
    void setSetToRefVisible(bool visible);
    void setGraphButtonVisible(bool visible);
    void setStatisticsState(bool enabled);

    double frequency() const { return m_frequency; }
    QString frequencyUnit() const { return m_frequencyUnit; }
    double offset() const { return m_offset; }
    int windowMs() const { return m_windowMs; }
    int gateMs() const { return m_gateMs; }
    int minAvgCount() const { return m_minAvgCount; }
    int maxAvgCount() const { return m_maxAvgCount; }
    QString unit() const { return m_unit; }
    bool relativeState() const { return m_relative; }
    int page() const { return m_page; }

    // The items that take part in paging, in layout order.
    QList<QWidget *> visibleItems() const;
    // Shows the wanted buttons and, when the column is too short for all of
    // them, the current page of five with Previous and Next.
    void updatePaging();

signals:
    void frequencyChanged(double freq);
    void frequencyUnitChanged(const QString &unit);
    void offsetChanged(double offset);
    // Carries the window in ms, like the windowMsChanged just before it.
    void avgCountChanged(int count);
    void windowMsChanged(int windowMs);
    void gateChanged(int gateMs);
    void unitChanged(const QString &unit);
    void relativeToggled(bool enabled);
    void setToRefClicked();
    void zeroClicked();
    void calibrateClicked();
    void statisticsToggled(bool enabled);
    void graphClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void configureControls();
    void styleItem(QWidget *item);
    // Set to Ref is a plain button: a text too long for its card, as the
    // names of the touch buttons, goes onto a second line.
    void fitSetToRefText();
    void connectControls();
    void onWindowTyped(double value);
    void onGateTyped(double value);
    void showWindow();
    void showGate();
    // A window shorter than the gate takes the gate down with it.
    void lowerGateToWindow();
    void limitWindowByGate();
    void showPrevious();
    void showNext();

    std::unique_ptr<Ui_ContinuousSettingsWidget> m_form;
    double m_frequency = 1.0;
    double m_offset = 0.0;
    int m_windowMs = 500;
    int m_gateMs = 5;
    int m_minAvgCount = 1;
    int m_maxAvgCount = 2147483647;
    QString m_unit = QStringLiteral("dBm");
    QString m_frequencyUnit = QStringLiteral("GHz");
    QString m_offsetUnit = QStringLiteral("dB");
    bool m_relative = false;
    Profile::TabletLabelButton *m_prevBtn = nullptr;
    Profile::TabletLabelButton *m_nextBtn = nullptr;
    int m_page = 0;
    bool m_setToRefVisible = true;
    QString m_setToRefText;
    bool m_graphVisible = false;
    // Nothing in the application asks for the Calibrate button.
    bool m_calibrateVisible = false;
    QTimer *m_relayoutTimer = nullptr;
};

} // namespace Internal
} // namespace Continuous
