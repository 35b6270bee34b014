// Contact sheet of the application's look: every embedded image on the dark
// and on the light background at a few sizes, and sample widgets under both
// theme style sheets, rendered into one PNG.
//
// Usage: corvalis_contact_sheet [output.png [configuration-folder]]
// Runs without a display (QT_QPA_PLATFORM=offscreen) or under xvfb-run.

#include "corvalisresources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

// Stands in for the main window's title bar, whose class name the style
// sheets address.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    // The meta-object supplies the class name that style sheet selectors match, so both Q_OBJECT
    // and the name TitleBar have to stay.
    explicit TitleBar(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // A QWidget subclass does not paint a style sheet background by itself; without this
        // attribute the bar would lack the theme's background.
        setAttribute(Qt::WA_StyledBackground);
    }
};

namespace {

const QColor darkBackground(0x00, 0x00, 0x00);
const QColor lightBackground(0xF4, 0xF4, 0xF4);
// A mid grey between the two theme backgrounds keeps the edges of black and of light tiles
// visible.
const QColor sheetBackground(0x80, 0x80, 0x80);
// Serves both as the distance between stacked parts and as the default margin around them.
const int gap = 16;

QFont captionFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps captions the same height whatever the screen resolution.
    font.setPixelSize(13);
    return font;
}

// The width is a minimum: a longer text widens the image to its own length plus 8 pixels, so
// captions are never cut. Measuring fonts needs a running QApplication.
QImage caption(const QString &text, const QColor &colour, int width)
{
    const QFontMetrics metrics(captionFont());
    QImage image(qMax(width, metrics.horizontalAdvance(text) + 8), metrics.height() + 6,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. Clearing it to transparent also lets the fill colour of
    // the enclosing stack show behind the text.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(captionFont());
    painter.setPen(colour);
    painter.drawText(image.rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// Lays images out left to right (or top to bottom) with a gap between them.
QImage stack(const std::vector<QImage> &parts, Qt::Orientation orientation, const QColor &fill,
             int margin = gap)
{
    int along = 0;
    int across = 0;
    for (const QImage &part : parts) {
        const bool horizontal = orientation == Qt::Horizontal;
        // Each part adds a gap, one more than needed, which is taken off after the loop. Widths of
        // 100 and 50 give 100 + 16 + 50 + 16 - 16 = 166. With no parts the sum would be -16, so it
        // is held at 0.
        along += (horizontal ? part.width() : part.height()) + gap;
        across = std::max(across, horizontal ? part.height() : part.width());
    }
    along = std::max(0, along - gap);
    const QSize size = orientation == Qt::Horizontal ? QSize(along, across) : QSize(across, along);
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter painter(&image);
    // Parts start at the margin on both axes and are not centred, so a smaller part leaves the
    // fill colour visible below or to the right of it.
    int pos = margin;
    for (const QImage &part : parts) {
        if (orientation == Qt::Horizontal) {
            painter.drawImage(pos, margin, part);
            pos += part.width() + gap;
        } else {
            painter.drawImage(margin, pos, part);
            pos += part.height() + gap;
        }
    }
    return image;
}

QStringList imagePaths()
{
    QStringList paths;
    for (const QString &root :
         {QStringLiteral(":/App/Image"), QStringLiteral(":/Controls/Image")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    // Sorting gives the same order on every run, so two contact sheets can be compared.
    paths.sort();
    return paths;
}

// One image drawn through QIcon, the way the application loads it, at its own
// size, twice that and, for small images, four times.
QImage imageTile(const QString &path, const QColor &background)
{
    // Reads the size from the image header without a full decode. An unreadable image gives an
    // invalid size of -1 x -1, which the caption in imageTable() then shows.
    const QSize natural = QImageReader(path).size();
    const QIcon icon(path);
    std::vector<QImage> renders;
    std::vector<int> scales = {1, 2};
    // Height alone decides: an icon 24 pixels high is drawn at 24, 48 and 96, while one of 25
    // stops at twice its size.
    if (natural.height() <= 24)
        scales.push_back(4);
    for (int scale : scales) {
        // QIcon does not enlarge bitmap images, so a bitmap may come back smaller than asked for,
        // while scalable images are rendered at the full size.
        const QPixmap pixmap = icon.pixmap(natural * scale);
        // A failed image leaves a red mark in its tile, so it stands out and does not silently
        // vanish.
        renders.push_back(pixmap.isNull() ? caption(QStringLiteral("(null)"), Qt::red, 60)
                                          : pixmap.toImage());
    }
    return stack(renders, Qt::Horizontal, background, 10);
}

QImage imageTable()
{
    std::vector<QImage> rows;
    rows.push_back(caption(
        QStringLiteral("Embedded images, drawn through QIcon at 1x, 2x (and 4x)"), Qt::white, 400));
    for (const QString &path : imagePaths()) {
        const QSize natural = QImageReader(path).size();
        const QString text
            = QStringLiteral("%1  (%2 x %3)").arg(path).arg(natural.width()).arg(natural.height());
        // The minimum caption width lines the tiles up in a column, except where a long path
        // pushes them to the right.
        rows.push_back(stack({caption(text, Qt::white, 340), imageTile(path, darkBackground),
                              imageTile(path, lightBackground)},
                             Qt::Horizontal, sheetBackground, 0));
    }
    return stack(rows, Qt::Vertical, sheetBackground, 0);
}

// The program never enters exec(), so layout, style and paint events have to be delivered by hand
// before a grab. Handling one event can post others, hence several passes.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The button is returned without a parent; the layout it is added to hands it to a widget. Its
// object name is what style sheet selectors can address.
QPushButton *flatButton(const QString &name, const QString &text = QString())
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    return button;
}

// Returns an unparented bar that the caller has to give an owner. The flags pick the logo and the
// menu colour only; the remaining look comes from the application style sheet.
TitleBar *titleBar(bool light, bool chinese)
{
    auto *bar = new TitleBar;
    bar->setFixedHeight(50);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFixedSize(170, 50);
    iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString logo = chinese ? (light ? QStringLiteral(":/App/Image/chineseLogoSVG_light")
                                          : QStringLiteral(":/App/Image/chineseLogoPNG_dark"))
                                 : (light ? QStringLiteral(":/App/Image/logo_light")
                                          : QStringLiteral(":/App/Image/logo_dark"));
    // The icon may deliver less than 170 x 30, so the result is scaled to fit that box with its
    // proportions kept.
    iconLabel->setPixmap(
        QIcon(logo).pixmap(170, 30).scaled(170, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(iconLabel);

    auto *menuBar = new QMenuBar;
    menuBar->setObjectName(QStringLiteral("titleMenuBar"));
    // The menu bar carries its own rules in addition to the application style sheet, which is why
    // its text colour has to follow the theme here.
    menuBar->setStyleSheet(QStringLiteral("QMenuBar#titleMenuBar { background: transparent; "
                                          "min-height: 50px; max-height: 50px; font-size: 14pt; "
                                          "font-weight: bold; color: %1; }"
                                          "QMenuBar#titleMenuBar::item { padding: 0px 7px; }")
                               .arg(light ? QStringLiteral("#523b2f") : QStringLiteral("#adc4d0")));
    for (const char *title : {"File", "Connect", "System", "Help"})
        menuBar->addMenu(QString::fromLatin1(title));
    layout->addWidget(menuBar);
    layout->addSpacing(15);

    layout->addWidget(flatButton(QStringLiteral("presetButton"), QStringLiteral("Preset")));
    layout->addStretch(1);
    layout->addWidget(flatButton(QStringLiteral("minimizeButton")));
    layout->addWidget(flatButton(QStringLiteral("maximizeButton")));
    auto *restore = flatButton(QStringLiteral("maximizeButton"));
    // Set before the first show, so selectors on this property apply when the style is first
    // worked out. A later change would need the button to be polished again. Both buttons share an
    // object name, which puts the two states side by side.
    restore->setProperty("windowMaximized", true);
    restore->setToolTip(QStringLiteral("maximised"));
    layout->addWidget(restore);
    layout->addWidget(flatButton(QStringLiteral("closeButton")));
    return bar;
}

QWidget *sampleWidgets()
{
    auto *panel = new QWidget;
    auto *grid = new QVBoxLayout(panel);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setSpacing(10);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Normal")));
    auto *checked = new QPushButton(QStringLiteral("Checked"));
    checked->setCheckable(true);
    checked->setChecked(true);
    buttons->addWidget(checked);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(flatButton(QStringLiteral("sampleFlat"), QStringLiteral("Flat")));
    buttons->addStretch(1);
    grid->addLayout(buttons);

    auto *edits = new QHBoxLayout;
    edits->addWidget(new QLineEdit(QStringLiteral("192.168.1.1")));
    auto *disabledEdit = new QLineEdit(QStringLiteral("4001"));
    disabledEdit->setEnabled(false);
    edits->addWidget(disabledEdit);
    auto *scrollBar = new QScrollBar(Qt::Horizontal);
    scrollBar->setRange(0, 100);
    // The handle covers page step over range plus page step, 30 of 130, so the picture shows
    // groove on both sides of it.
    scrollBar->setPageStep(30);
    scrollBar->setValue(20);
    scrollBar->setFixedWidth(160);
    edits->addWidget(scrollBar);
    grid->addLayout(edits);

    auto *label = new QLabel(QStringLiteral("Label text: Continuous - Stopped"));
    grid->addWidget(label);
    auto *disabledLabel = new QLabel(QStringLiteral("Disabled label"));
    disabledLabel->setEnabled(false);
    grid->addWidget(disabledLabel);
    // Takes up the spare height, so the rows above keep their natural spacing.
    grid->addStretch(1);
    return panel;
}

// The application style sheet must be set before this call. The window lives on the stack and owns
// the title bar and the sample widgets, so all of them are gone once the image is returned.
QImage grabWindow(bool light, bool chinese)
{
    QMainWindow window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setMenuWidget(titleBar(light, chinese));
    window.setCentralWidget(sampleWidgets());
    window.resize(860, 230);
    // Showing the window and letting events run applies style and layout, so the grab has the
    // final geometry.
    window.show();
    settle();
    return window.grab().toImage();
}

QImage grabDialog()
{
    QDialog dialog;
    // This name and those given to the header, close button and container below are hooks for
    // style sheet selectors, so changing one detaches the rules that use it.
    dialog.setObjectName(QStringLiteral("background"));
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setFixedWidth(520);
    dialog.setMinimumHeight(180);
    auto *main = new QVBoxLayout(&dialog);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("m_pHeaderWidget"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(30);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 5, 0);
    headerLayout->addSpacing(8);
    headerLayout->addWidget(new QLabel(QStringLiteral("Info")));
    headerLayout->addStretch(1);
    auto *close = new QPushButton;
    close->setObjectName(QStringLiteral("m_pCloseButton"));
    close->setFixedSize(20, 20);
    headerLayout->addWidget(close, 0, Qt::AlignVCenter);
    main->addWidget(header);

    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("contentWidgetContainer"));
    container->setAttribute(Qt::WA_StyledBackground);
    auto *containerLayout = new QHBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    containerLayout->addWidget(content);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(50, 0, 20, 20);
    auto *text = new QLabel(QStringLiteral("Whether to exit the application?"));
    text->setWordWrap(true);
    contentLayout->addWidget(text, 1);
    auto *row = new QHBoxLayout;
    for (const char *name : {"Cancel", "OK"}) {
        auto *button = new QPushButton(QString::fromLatin1(name));
        button->setFixedSize(100, 25);
        row->addWidget(button);
    }
    // Made outside the loop because it is the one button shown disabled.
    auto *disabled = new QPushButton(QStringLiteral("Apply"));
    disabled->setFixedSize(100, 25);
    disabled->setEnabled(false);
    row->addWidget(disabled);
    contentLayout->addLayout(row);
    main->addWidget(container, 1);

    dialog.show();
    settle();
    return dialog.grab().toImage();
}

QImage grabMenu()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Save State"));
    menu.addAction(QStringLiteral("Recall State"));
    menu.addSeparator();
    QAction *simulation = menu.addAction(QStringLiteral("Simulation"));
    simulation->setCheckable(true);
    simulation->setChecked(true);
    QAction *unchecked = menu.addAction(QStringLiteral("Record Device History"));
    unchecked->setCheckable(true);
    QAction *disconnect = menu.addAction(QStringLiteral("Disconnect"));
    disconnect->setEnabled(false);
    QMenu *sub = menu.addMenu(QStringLiteral("Power On State"));
    // Gives the submenu an entry. The submenu is not opened, so the picture has just its line in
    // the parent menu.
    sub->addAction(QStringLiteral("Default"));
    menu.setActiveAction(menu.actions().constFirst());
    // popup() returns at once, whereas exec() would wait for a choice and the grab would never be
    // reached.
    menu.popup(QPoint(0, 0));
    settle();
    const QImage image = menu.grab().toImage();
    menu.hide();
    return image;
}

// The light flag is not derived from the file, so the caller has to pass the one that suits the
// sheet. An unreadable file gives a red caption in place of the preview, and the contact sheet is
// still produced.
QImage themePreview(const QString &sheetPath, bool light)
{
    QFile file(sheetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << sheetPath << "\n";
        return caption(QStringLiteral("missing ") + sheetPath, Qt::red, 400);
    }
    // Applies to the whole application and therefore comes before the widgets are built and
    // grabbed.
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    const QColor background = light ? lightBackground : darkBackground;
    const QColor text = light ? QColor(0x2c, 0x3a, 0x45) : QColor(0xae, 0xc4, 0xd0);
    std::vector<QImage> parts;
    // Keeps the part after the last slash, so the caption shows the file name without its folder.
    parts.push_back(caption(sheetPath.section(QLatin1Char('/'), -1), text, 400));
    parts.push_back(grabWindow(light, false));
    parts.push_back(grabWindow(light, true));
    parts.push_back(stack({grabDialog(), grabMenu()}, Qt::Horizontal, background, 0));
    // Clears the style again, so that one theme does not carry over into what is drawn next.
    qApp->setStyleSheet(QString());
    return stack(parts, Qt::Vertical, background);
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts, pixmaps and widgets all need the application object, so it is created first.
    QApplication app(argc, argv);
    // Precedes imageTable() and the logos, which read from resource paths.
    initCorvalisResources();
    const QStringList args = QApplication::arguments();
    // value() falls back to the path compiled in when the argument is missing. QApplication has
    // already removed the options it handles itself, such as -platform, so positions count only
    // what is left.
    const QString output = args.value(1, QStringLiteral(CONTACT_SHEET_OUTPUT));
    const QString configDir = args.value(2, QStringLiteral(CONTACT_SHEET_CONFIG_DIR));

    // Braced lists are evaluated from left to right, so the image table is drawn before any style
    // sheet is set, followed by the dark and then the light theme.
    const QImage sheet = stack({imageTable(),
                                stack({themePreview(configDir + "/theme-tablet.css", false),
                                       themePreview(configDir + "/theme-tablet-light.css", true)},
                                      Qt::Horizontal, sheetBackground, 0)},
                               Qt::Vertical, sheetBackground);
    // The file format follows from the suffix of the output name, so an unknown suffix fails here
    // just as an unwritable path does.
    if (!sheet.save(output)) {
        QTextStream(stderr) << "cannot write " << output << "\n";
        return 1;
    }
    // Prints the path on standard output, apart from the errors, so a calling script can pick it
    // up.
    QTextStream(stdout) << output << "\n";
    return 0;
}

#include "main.moc"
