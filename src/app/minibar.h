#pragma once

// The floating minibar: a small frameless window that stays on top of the
// others and stands in for the main window when only a read-out is wanted.
// It shows the current power, starts and stops the measurement and folds out
// a panel with the measurement settings, which it writes to the settings hub
// directly. The user drags it by any part that is not a control, with the
// mouse or a finger; it keeps itself on the screen.
//
// Sources, one per concern:
//   minibar.cpp            the form and its buttons, the panel folding out
//   minibar_readout.cpp    the read-out of the last reading
//   minibar_settings.cpp   the settings panel against the settings hub
//   minibar_drag.cpp       dragging with the mouse, stored where it rests
//   minibar_touch.cpp      dragging with a finger
//   minibar_placement.cpp  clamping to a screen, the check after showing, the
//                          keypad under the read-out

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScreen;
class QTimer;
class QTouchEvent;

namespace Profile {
class DetectLabel;
class FreshStartPacer;
class TabletComboBox;
class TabletNumEdit;
class TabletSwitchButton;
} // namespace Profile

class Minibar : public QWidget
{
    Q_OBJECT

public:
    explicit Minibar(QWidget *parent = nullptr);
    ~Minibar() override;

    // Where `widget` may go near `target`: inside the available area of the
    // screen under `cursorGlobal` (else the widget's screen, else the
    // primary one), shrunk by `edgeInset` on every side when there is room.
    static QPoint clampToAvailableGeometry(QWidget *widget, QPoint target, QPoint cursorGlobal,
                                           int edgeInset);
    // Hands the move of `widget`'s window to the window system; false (and a
    // "[MINIBAR-MOVE] startSystemMove" line) when it refuses.
    static bool startSystemMove(QWidget *widget);
    static bool isWayland();

    // Milliseconds per unit of the averaging window's units ("us", "s",
    // "min"; 1 for any other text), compared without regard to case.
    static double windowUnitFactor(const QString &unit);
    // A window typed in `unit` as whole milliseconds within 5 .. 5000.
    static int windowToMs(double value, const QString &unit);

    // What the read-out shows: the number and the unit.
    QString displayText() const;
    QString displayUnit() const;
    bool isExpanded() const { return m_expanded; }

signals:
    void startStopClicked();
    void zeroClicked();
    void setToRefClicked();
    void closeRequested();
    void exitRequested();
    // Part of the interface for listeners that want them; the panel writes
    // to the settings hub itself and emits none of these.
    void frequencyRequested(double value);
    void frequencyUnitRequested(const QString &unit);
    void offsetRequested(double value);
    void avgCountRequested(int value);
    void windowMsRequested(int value);
    void gateRequested(int value);
    void unitRequested(const QString &unit);
    void relativeRequested(bool enabled);

public slots:
    void setRunning(bool running);
    void setPower(double dbm);
    void setDeviceAvailable(bool available);
    void zeroFinished(bool ok);
    void collapseSettingPanel();
    void setFrequencyState(double value, const QString &unit);
    void setOffsetRange(double minDb, double maxDb);
    void setOffsetState(double value);
    void setAvgCountState(int value);
    void setWindowMsState(int value);
    void setGateState(int value);
    void setUnitState(const QString &unit);
    void setRelativeState(bool enabled, double referenceValue);
    // Closes for good, without asking the main window to take over.
    void closeForShutdown();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    // Where a refresh of the read-out comes from: a reading, or a setting.
    enum class ReadoutCause { Reading, Setting };
    void updateDisplay(ReadoutCause cause = ReadoutCause::Setting);
    void toggleSettingPanel();
    void updateExpandIcon();
    void bindSettings();
    void applySettings();
    void refit();
    void closeKeypadOfPanel();
    void onRelativeChanged(bool enabled);
    void onZeroButtonClicked();
    void onSetToRefClicked();
    void showReferenceText(double dbm);
    bool isOnControl(const QWidget *widget) const;
    void beginDrag(const QPoint &globalPos);
    void dragTo(const QPoint &globalPos, const QString &source);
    void moveBy(const QPoint &delta, const QPoint &globalPos, const QString &source);
    void onSystemMoveSettled();
    // `event` names the end of the move in the trace.
    void storePosition(const QString &event);
    void resetDrag();
    // A touch that drags the minibar; false leaves the event to the base.
    bool touchDragEvent(QTouchEvent *event);
    void placeKeyboard();
    void clampXWaylandPosition();
    // Pulls the minibar back into the available area of the screen at
    // `standsAt` (else its own) when part of it is off every screen: a screen
    // unplugged, a work area shrunk, the panel unfolded near an edge.
    void keepOnScreen(const QPoint &standsAt);
    void keepOnScreenSoon();
    void watchScreen(QScreen *screen);

    // Form.
    QWidget *m_display = nullptr;
    QPushButton *m_controlButton = nullptr;
    // Kept, so that a start or stop adds no pixmaps to the pixmap cache.
    const QIcon m_startIcon {QStringLiteral(":/App/Image/startButton")};
    const QIcon m_stopIcon {QStringLiteral(":/App/Image/stopButton")};
    Profile::DetectLabel *m_valueLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
    QPushButton *m_expandButton = nullptr;
    QWidget *m_settingPanel = nullptr;
    Profile::TabletNumEdit *m_frequencyEdit = nullptr;
    Profile::TabletNumEdit *m_offsetEdit = nullptr;
    Profile::TabletNumEdit *m_windowEdit = nullptr;
    Profile::TabletNumEdit *m_gateEdit = nullptr;
    Profile::TabletComboBox *m_unitCombo = nullptr;
    Profile::TabletSwitchButton *m_relativeSwitch = nullptr;
    Profile::TabletNumEdit *m_referenceEdit = nullptr;
    QPushButton *m_zeroButton = nullptr;
    QPushButton *m_restoreButton = nullptr;

    // State.
    bool m_running = false;
    bool m_expanded = false;
    double m_lastPower = 0.0;
    bool m_hasValue = false;
    QString m_unit;
    bool m_relative = false;
    double m_reference = 0.0;
    bool m_keyboardPlacementPending = false;
    bool m_deviceAvailable = false;
    bool m_shuttingDown = false;
    // The unit and reference of the numbers the value label has buffered,
    // and whether it shows no number (as it does before the first reading).
    QString m_labelUnit;
    double m_labelReference = 0.0;
    bool m_labelNoReading = true;
    // Readings that start the value label afresh wait for it.
    Profile::FreshStartPacer *m_freshStarts = nullptr;
    // Counts zeroing runs, so a result's late reset leaves a newer run alone.
    int m_zeroRun = 0;

    // Drag.
    QPoint m_pressPoint;
    QPoint m_windowStart;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_systemMove = false;
    QTimer *m_systemMoveSettle = nullptr;
};
