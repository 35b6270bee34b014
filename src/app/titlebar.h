#pragma once

// The main window's own title bar: logo, the application menus (those that
// do not fit fold behind an overflow button), the Preset, start/stop,
// screenshot and minibar buttons and the window buttons. Dragging it moves
// the window; a double-click maximises or restores it.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

class TitleBar : public QWidget
{
    Q_OBJECT

public:
    // With a parent, follows the parent window's state and size.
    explicit TitleBar(QWidget *parent = nullptr);
    ~TitleBar() override;

    // The logo, drawn within 170 x 30.
    void setIcon(const QIcon &icon);
    // Also the parent's window title.
    void setTitle(const QString &title);
    void setStartStopEnabled(bool enabled);
    void setRunning(bool running);

    QMenuBar *menuBar() const { return m_menuBar; }
    // The controls the frameless window support must leave to the title bar.
    QList<QWidget *> clientWidgets() const;

signals:
    void minimizeClicked();
    void maximizeClicked();
    void closeClicked();
    void presetClicked();
    void startClicked();
    void stopClicked();
    void menuPanelToggled(bool visible);
    void screenshotClicked();
    void minibarClicked();

public slots:
    void onMinimizeClicked();
    void onMaximizeClicked();
    void onCloseClicked();
    void onStartStopClicked();
    // Moves the menus that do not fit behind the overflow button and brings
    // back those that fit again; run after the menus are built.
    void updateMenuOverflow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void applyTheme();
    void showRunState();
    void closeOpenMenus();
    void repolishMaximizeButton();
    QWidget *targetWindow() const;
    void beginMove();
    // A drag from the maximised state: the window is placed under the
    // pointer once it has its restored size.
    bool isRestored() const;
    void finishRestoreWhenDone();
    void finishRestore();
    // Hands the move to the window system, or moves by hand where refused.
    void handOverMove();

    QWidget *m_leftArea = nullptr;
    QHBoxLayout *m_leftLayout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QPixmap m_logo;
    QMenuBar *m_menuBar = nullptr;
    QToolButton *m_overflowButton = nullptr;
    QMenu *m_overflowMenu = nullptr;
    QList<QAction *> m_hiddenActions;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_rightArea = nullptr;
    QPushButton *m_minimizeButton = nullptr;
    QPushButton *m_maximizeButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_presetButton = nullptr;
    QPushButton *m_startStopButton = nullptr;
    // One icon per face for the window's life: every new icon has pixmaps of
    // its own in the application's pixmap cache, which would otherwise gain
    // a set with each start and stop.
    const QIcon m_startIcon {QStringLiteral(":/App/Image/startButton")};
    const QIcon m_stopIcon {QStringLiteral(":/App/Image/stopButton")};
    QWidget *m_menuEndSeparator = nullptr;
    QWidget *m_menuSeparator = nullptr;
    QPushButton *m_screenshotButton = nullptr;
    QPushButton *m_minibarButton = nullptr;
    QPushButton *m_menuToggleButton = nullptr;

    QPoint m_dragStart;
    QPoint m_windowStart;
    // The pointer as last seen while the button is held.
    QPoint m_lastGlobal;
    int m_pressLocalY = 0;
    // Restoring from the maximised state for a drag: the width it comes
    // back at (0 when not known) and the size it had maximised.
    bool m_restoring = false;
    int m_restoredWidth = 0;
    QSize m_maximisedSize;
    bool m_startStopEnabled = false;
    bool m_running = false;
    // A press that may become a drag; the move starts past the drag distance.
    bool m_pressed = false;
    bool m_dragging = false;
};
