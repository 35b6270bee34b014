/*
 * Shows an on-screen keyboard whose clicks become key events for an input field. The constructor
 * builds the keys from the rows() table and connects them once; attachTo() then chooses the field
 * and ties the panel to its window, and showEvent() places the panel. A click passes through
 * sendKeyEvent() to m_target, or to the focus widget when no field is attached. A filter on the
 * application hides the panel on a press outside both panel and field, and hiding clears m_target.
 */
#include "keyboard.h"

#include "guicontext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace Controls {

namespace {

// Whether the keyboard may take the activation from the field's window when
// it shows; it does, so that its keys are never blocked by a modal dialog.
constexpr bool keyboardWithoutActivation = false;
constexpr bool canActivateWindow = true;

// A null caption marks a key whose text comes from retranslate().
struct KeyDef
{
    const char *name;
    const char *caption;
};

struct RowDef
{
    const char *outerLayout;
    // Null when the keys sit directly in the outer layout.
    const char *innerLayout;
    // Preferred width of the gap at both ends of the row. The two gaps expand alike, which keeps
    // the keys centred.
    int spacerWidth;
    QVector<KeyDef> keys;
};

// The object names are also lookup keys: buildForm() fetches several keys by name through key()
// and uses the result directly, so a name changed here must be changed there as well.
const QVector<RowDef> &rows()
{
    static const QVector<RowDef> table = {
        {"horizontalLayout",
         nullptr,
         40,
         {{"button_1_", "1"},
          {"button_2_", "2"},
          {"button_3_", "3"},
          {"button_4_", "4"},
          {"button_5_", "5"},
          {"button_6_", "6"},
          {"button_7_", "7"},
          {"button_8_", "8"},
          {"button_9_", "9"},
          {"button_0_", "0"},
          {"button_minus_", "-"},
          {"button_back_", nullptr}}},
        {"horizontalLayout_6",
         "horizontalLayout_2",
         24,
         {{"button_q_", "Q"},
          {"button_w_", "W"},
          {"button_e_", "E"},
          {"button_r_", "R"},
          {"button_t_", "T"},
          {"button_y_", "Y"},
          {"button_u_", "U"},
          {"button_i_", "I"},
          {"button_o_", "O"},
          {"button_p_", "P"},
          {"button_left_square_", "["},
          {"button_right_square_", "]"}}},
        {"horizontalLayout_7",
         "horizontalLayout_3",
         40,
         {{"button_a_", "A"},
          {"button_s_", "S"},
          {"button_d_", "D"},
          {"button_f_", "F"},
          {"button_g_", "G"},
          {"button_h_", "H"},
          {"button_j_", "J"},
          {"button_k_", "K"},
          {"button_L_", "L"},
          {"button_caps_", nullptr}}},
        {"horizontalLayout_8",
         "horizontalLayout_4",
         40,
         {{"button_z_", "Z"},
          {"button_x_", "X"},
          {"button_c_", "C"},
          {"button_v_", "V"},
          {"button_b_", "B"},
          {"button_n_", "N"},
          {"button_m_", "M"},
          {"button_semicolon_", ";"},
          {"button_quote_", "'"},
          {"button_equal_", "="}}},
        {"horizontalLayout_9",
         "horizontalLayout_5",
         40,
         {{"button_dot_", "."},
          {"button_comma_", ","},
          {"button_space_", nullptr},
          {"button_slash_", "/"},
          {"button_backslash_", "\\"}}},
    };
    return table;
}

QSpacerItem *rowSpacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Tells the keys that follow Caps Lock from the rest: Q passes, while 1, [ and an empty caption do
// not.
bool isLetterCaption(const QString &caption)
{
    if (caption.size() != 1)
        return false;
    const QChar c = caption.at(0).toLower();
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

} // namespace

Keyboard *Keyboard::instance()
{
    // Never deleted: a widget must not be torn down after the application
    // object at exit.
    static Keyboard *keyboard = new Keyboard;
    return keyboard;
}

Keyboard::Keyboard()
    : QWidget(nullptr)
{
    buildForm();
    // The theme sheets paint the panel.
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // A filter on the application object sees the events of its other objects too, which is how
    // presses outside the panel are noticed.
    qApp->installEventFilter(this);
    // Searches the children for keys and compares them with the three special ones, so the form
    // must be built before this.
    connectKeys();
}

void Keyboard::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KeyboardPanelForm"));
    resize(860, 322);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    QFont keyFont = font();
    keyFont.setPointSize(12);
    keyFont.setWeight(75);

    for (const RowDef &row : rows()) {
        auto *outer = new QHBoxLayout;
        outer->setObjectName(QString::fromLatin1(row.outerLayout));
        outer->addItem(rowSpacer(row.spacerWidth));
        QHBoxLayout *keys = outer;
        if (row.innerLayout) {
            keys = new QHBoxLayout;
            keys->setObjectName(QString::fromLatin1(row.innerLayout));
            outer->addLayout(keys);
        }
        keys->setSpacing(6);
        for (const KeyDef &def : row.keys) {
            auto *key = new QPushButton(this);
            key->setObjectName(QString::fromLatin1(def.name));
            key->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            key->setFont(keyFont);
            // A key that took the focus would become the receiver itself whenever sendKeyEvent()
            // falls back to the focus widget.
            key->setFocusPolicy(Qt::NoFocus);
            key->setMinimumSize(60, 56);
            if (def.caption)
                key->setText(QString::fromLatin1(def.caption));
            keys->addWidget(key);
        }
        outer->addItem(rowSpacer(row.spacerWidth));
        verticalLayout->addLayout(outer);
    }

    key(QStringLiteral("button_minus_"))->setProperty("keyValue", 0);

    m_backKey = key(QStringLiteral("button_back_"));
    m_backKey->setMinimumSize(120, 56);

    m_capsKey = key(QStringLiteral("button_caps_"));
    m_capsKey->setMinimumSize(120, 56);
    m_capsKey->setCheckable(true);
    m_capsKey->setChecked(false);
    // The button picks the picture by its checked state, so nothing has to swap icons when Caps
    // Lock changes.
    QIcon capsIcon;
    capsIcon.addFile(QStringLiteral(":/Controls/Image/capslockoff"), QSize(), QIcon::Normal,
                     QIcon::Off);
    capsIcon.addFile(QStringLiteral(":/Controls/Image/capslock"), QSize(), QIcon::Normal,
                     QIcon::On);
    m_capsKey->setIcon(capsIcon);
    m_capsKey->setIconSize(QSize(32, 32));

    m_spaceKey = key(QStringLiteral("button_space_"));
    m_spaceKey->setMinimumSize(300, 56);
    // Writes through the three special key pointers, so it has to come after they are set.
    retranslate();

    // A disabled button emits no clicked(), so these three are shown but send nothing.
    for (const char *name : {"button_semicolon_", "button_slash_", "button_backslash_"})
        key(QString::fromLatin1(name))->setEnabled(false);
}

// These captions are not used as text to send, so a change of language leaves what the keys type
// as it is.
void Keyboard::retranslate()
{
    setWindowTitle(QCoreApplication::translate("KeyboardPanelForm", "Form"));
    m_backKey->setText(QCoreApplication::translate("KeyboardPanelForm", "Backspace"));
    m_capsKey->setText(QCoreApplication::translate("KeyboardPanelForm", "Caps\nLock"));
    m_spaceKey->setText(QCoreApplication::translate("KeyboardPanelForm", "Space"));
}

void Keyboard::changeEvent(QEvent *event)
{
    // The one keyboard outlives a change of the translator.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

QPushButton *Keyboard::key(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void Keyboard::connectKeys()
{
    const QList<QPushButton *> keys = findChildren<QPushButton *>();
    for (QPushButton *key : keys) {
        // The captions of these keys are words, not input, so each gets its own handler below.
        if (key == m_backKey || key == m_capsKey || key == m_spaceKey)
            continue;
        if (isLetterCaption(key->text()))
            m_letterKeys << key;
        // The caption at the time of the click: letters change case.
        connect(key, &QPushButton::clicked, this, [this, key] { sendKeyEvent(key->text(), -1); });
    }
    connect(m_backKey, &QPushButton::clicked, this,
            [this] { sendKeyEvent(QString(), Qt::Key_Backspace); });
    connect(m_spaceKey, &QPushButton::clicked, this,
            [this] { sendKeyEvent(QStringLiteral(" "), -1); });
    // A checkable button changes its state before it emits clicked(), so updateText() reads the
    // new state.
    connect(m_capsKey, &QPushButton::clicked, this, &Keyboard::updateText);
}

// The captions are also the text that gets sent, so changing their case changes the input: with
// Caps Lock off, Q becomes q and a click sends q. The table holds capitals, which is why
// attachTo() calls this before showing the panel.
void Keyboard::updateText()
{
    const bool upper = m_capsKey->isChecked();
    for (QPushButton *key : qAsConst(m_letterKeys))
        key->setText(upper ? key->text().toUpper() : key->text().toLower());
}

// Characters travel as text with -1 for the key code, Backspace as a key code with empty text.
void Keyboard::sendKeyEvent(const QString &text, int key)
{
    // The attached field comes first, because activating the panel can take the focus away from
    // it.
    QWidget *receiver = m_target ? m_target.data() : QApplication::focusWidget();
    if (!receiver)
        return;
    const Qt::KeyboardModifiers modifiers
        = m_capsKey->isChecked() ? Qt::ShiftModifier : Qt::NoModifier;
    // sendEvent() delivers before it returns, so both events can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, false, 1);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, false, 1);
    // Handling the press may delete the receiver; the guard then turns null and the release is
    // dropped.
    QPointer<QWidget> guard(receiver);
    QCoreApplication::sendEvent(receiver, &press);
    if (guard)
        QCoreApplication::sendEvent(receiver, &release);
}

void Keyboard::attachTo(QWidget *input)
{
    detachHost();
    // A panel that was given a parent becomes a top-level window again. This hides it, as new
    // flags do.
    if (parentWidget())
        setParent(nullptr);
    setAttribute(Qt::WA_ShowWithoutActivating, keyboardWithoutActivation);
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // New flags hide a visible window, which would end this attachment.
    if (windowFlags() != flags)
        setWindowFlags(flags);

    // Assigned only after the calls that can hide the panel, because hideEvent() clears m_target.
    // With a null input the panel still shows, and its keys go to the focus widget.
    m_target = input;
    m_host = input ? input->window() : nullptr;

    if (m_host) {
        // The panel is no child of the field's window, so it has to learn of that window's end
        // through the signal.
        m_hostConnection = connect(m_host, &QObject::destroyed, this, [this] {
            hide();
            m_target = nullptr;
            detachHost();
        });
        // winId() makes both native windows exist; until then windowHandle() can be null and there
        // is nothing to link. The transient parent ties the panel to the field's window for the
        // window system.
        m_host->winId();
        winId();
        if (windowHandle())
            windowHandle()->setTransientParent(m_host->windowHandle());
    }

    if (m_target)
        m_target->setFocus(Qt::OtherFocusReason);

    updateText();
    // A panel that is already visible gets no new showEvent() from this, so it keeps its position
    // when it moves on to another field.
    show();
    raise();
}

void Keyboard::detach()
{
    hide();
    // hideEvent() does this only if the panel was visible, so it is repeated here.
    m_target = nullptr;
    detachHost();
}

void Keyboard::detachHost()
{
    // Without this, the end of an earlier window would hide the panel while it serves a field in
    // another one. With nothing attached, disconnecting the empty connection has no effect.
    disconnect(m_hostConnection);
    m_hostConnection = QMetaObject::Connection();
    m_host = nullptr;
    if (windowHandle())
        windowHandle()->setTransientParent(nullptr);
}

void Keyboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *mainWindow = Utils::GUIContext::instance()->mainWindow();
    // Starts out invalid; with neither a main window nor a screen the panel is not moved.
    QRect frame;
    if (mainWindow) {
        frame = mainWindow->frameGeometry();
    } else if (QScreen *screen = this->screen()) {
        frame = screen->availableGeometry();
    }
    if (frame.isValid()) {
        // Centres the panel on the frame with the bottom edges level. QRect::bottom() is the last
        // row inside, hence the + 1: for a 1024 x 768 frame at 0, 0 and a panel of 860 x 322, x =
        // 511 - 430 = 81 and y = 767 - 322 + 1 = 446, so the panel covers rows 446 to 767.
        const QPoint pos(frame.center().x() - width() / 2, frame.bottom() - height() + 1);
        move(adjustedPosition(this, pos, mainWindow));
    }
    raise();
    if (canActivateWindow && !keyboardWithoutActivation)
        activateWindow();
}

void Keyboard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // However the panel gets hidden, the field is let go. The link to its window stays until
    // detachHost() runs.
    m_target = nullptr;
}

bool Keyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (isVisible()) {
        if (event->type() == QEvent::MouseButtonPress) {
            hideForOutsidePress(static_cast<QMouseEvent *>(event)->globalPos());
        } else if (event->type() == QEvent::TouchBegin) {
            const auto points = static_cast<QTouchEvent *>(event)->touchPoints();
            if (!points.isEmpty())
                hideForOutsidePress(points.first().screenPos().toPoint());
        }
    }
    // The press is not consumed, so one that hides the panel still reaches the widget under it.
    return QWidget::eventFilter(watched, event);
}

void Keyboard::hideForOutsidePress(const QPoint &globalPos)
{
    if (frameGeometry().contains(globalPos))
        return;
    if (m_target) {
        // The press comes in screen coordinates, so the field's rectangle is moved into them; a
        // press on the field keeps the panel open.
        const QRect targetArea(m_target->mapToGlobal(QPoint(0, 0)), m_target->size());
        if (targetArea.contains(globalPos))
            return;
        // A press on something that takes no focus would otherwise leave the field focused after
        // the panel is gone.
        m_target->clearFocus();
    }
    m_target = nullptr;
    hide();
}

} // namespace Controls
