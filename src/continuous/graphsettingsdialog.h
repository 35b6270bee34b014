#pragma once

// The small frameless "Graph" pop-up of the statistics chart: cards for the
// scale per division, the offset at the top of the y axis, a reset to the
// default scale and the longest time range. Tapping a value card opens the
// numeric keypad on it. Every change is reported through one callback; the
// dialog itself writes no settings and never touches the chart. It closes
// when it loses activation unless pinned or the keypad is open, and drags by
// its title bar; a window manager that takes the activation while it runs
// such a drag does not close it.

#include "graphconfig.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPoint>

#include <functional>
#include <memory>

namespace Continuous {
namespace Internal {

class GraphCardButton;
class GraphNumAdapter;
class GraphNumProfile;
struct Ui_GraphSettingsDialog;

class GraphSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    using ChangeCallback = std::function<void()>;

    static constexpr int minTimeRangeMs = 200;
    static constexpr int maxTimeRangeMs = 86400000;

    // The parent is the application's main window, or else the top-level
    // window of `parent`.
    explicit GraphSettingsDialog(QWidget *parent = nullptr);
    ~GraphSettingsDialog() override;

    // Binds the dialog to a configuration owned elsewhere, which must outlive
    // the binding, and to the callback that hears every change; the cards
    // show the configuration's current mode.
    void setGraphConfig(const GraphConfig *config, ChangeCallback changed);
    // Shows the bound configuration's current mode again.
    void refreshFromConfig();

    // The current mode's values as the cards hold them.
    int range() const { return m_range; }
    double scale() const { return m_scale; }
    double offset() const { return m_offset; }
    bool isPinned() const { return m_pinned; }

    // True where a press may drag the dialog: the title bar, except its
    // buttons.
    bool isDragArea(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct BoundCard
    {
        GraphCardButton *card = nullptr;
        GraphNumProfile *profile = nullptr;
        GraphNumAdapter *adapter = nullptr;
    };

    void setupCards();
    void bindNumberCard(GraphCardButton *card, double *target, const QString &unit, double min,
                        double max, double step, std::function<void()> callback);
    void bindTimeCard(GraphCardButton *card, double *target, double min, double max,
                      std::function<void()> callback);
    void bind(GraphCardButton *card, GraphNumAdapter *adapter);
    void openKeyboard(const BoundCard &bound);
    void resetScale();
    void onPinToggled(bool on);
    void updateCards();
    // The card shows `shown`; its keypad value is set from `edited`.
    void updateCard(GraphCardButton *card, const QString &shown, const QString &edited);
    const BoundCard *boundCard(const GraphCardButton *card) const;
    void copyCurrentMode();
    void notifyChanged();

    // Drag steps shared by mouse and touch; true when the event belongs to
    // a drag.
    bool beginDrag(const QPoint &pos, const QPoint &globalPos);
    bool continueDrag(const QPoint &globalPos);
    bool endDrag();

    std::unique_ptr<Ui_GraphSettingsDialog> m_form;
    const GraphConfig *m_config = nullptr;
    int m_range = 60000;
    double m_scale = 10.0;
    double m_offset = 30.0;
    double m_timeValue = 60000.0;
    ChangeCallback m_changed;
    bool m_pinned = false;
    bool m_pressed = false;
    bool m_dragging = false;
    // The window system moves the dialog for the drag under way.
    bool m_systemMove = false;
    QPoint m_pressScreenPos;
    QPoint m_pressWindowPos;

    GraphCardButton *m_scaleCard = nullptr;
    GraphCardButton *m_offsetCard = nullptr;
    GraphCardButton *m_resetCard = nullptr;
    GraphCardButton *m_timeCard = nullptr;
    QList<BoundCard> m_bound;
};

} // namespace Internal
} // namespace Continuous
