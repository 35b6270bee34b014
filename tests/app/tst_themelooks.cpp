// Looks the theme sheets give, held as rules in both themes: what a user
// must be able to read and where things must keep clear of an edge.

#include "shelltestsupport.h"

#include "colourcontrast.h"
#include "contextwindow.h"

#include "applicationfont.h"
#include "continuoussettingswidget.h"
#include "guicontext.h"
#include "languagemanager.h"
#include "minibar.h"
#include "namelabel.h"
#include "notificationmessage.h"
#include "numkeyboard.h"
#include "profileresources.h"
#include "settingsmanager.h"
#include "tabletcombobox.h"
#include "tabletnumedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace {

const char *themeName(bool light)
{
    return light ? "light" : "dark";
}

// A column "light" with a row for each theme.
void addThemeRows()
{
    QTest::addColumn<bool>("light");
    for (const bool light : {false, true})
        QTest::newRow(themeName(light)) << light;
}

// The inside of the card a button draws, as the style lays it out under the
// theme sheet: its margins, border and padding taken off.
QRect cardInside(const QPushButton *card)
{
    QStyleOptionButton option;
    option.initFrom(card);
    return card->style()->subElementRect(QStyle::SE_PushButtonContents, &option, card);
}

// What a card says and where: the lines of its name, centred on `centreX`
// (card coordinates) in `font`, in a place `height` pixels high.
struct CardText
{
    QPushButton *card;
    QStringList lines;
    QFont font;
    int centreX;
    int height;
};

// The texts of the touch cards among `host`'s children: the names of the
// touch buttons and the text of a plain button among them.
QVector<CardText> cardTexts(QWidget *host)
{
    QVector<CardText> texts;
    for (QPushButton *card : host->findChildren<QPushButton *>()) {
        if (!card->isVisible())
            continue;
        if (auto *name
            = card->findChild<Profile::NameLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect place = name->contentsRect().translated(name->pos());
            texts.append({card, name->text().split(QLatin1Char('\n')), name->font(),
                          place.center().x(), place.height()});
        } else if (card->objectName() == QLatin1String("setToRefBtn")) {
            const QRect place = cardInside(card);
            texts.append({card, card->text().split(QLatin1Char('\n')), card->font(),
                          place.center().x(), place.height()});
        }
    }
    return texts;
}

// Names the widgets' placeholder texts would leave unseen.
void useLanguage(const QString &language)
{
    LanguageManager *languages = LanguageManager::instance();
    if (!languages->isWorkbookLoaded())
        languages->loadLanguageFile(QStringLiteral(CORVALIS_CONFIG_DIR "/Language.xlsx"));
    languages->setLanguage(language);
}

} // namespace

class TestThemeLooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fileDialogListsAreReadable_data();
    void fileDialogListsAreReadable();
    void fileDialogChoosersAreReadable_data();
    void fileDialogChoosersAreReadable();
    void cardTextsKeepClearOfTheirCards_data();
    void cardTextsKeepClearOfTheirCards();
    void settingsColumnKeepsClearOfTheWindowEdge_data();
    void settingsColumnKeepsClearOfTheWindowEdge();
    void keypadFieldKeepsItsTextClearOfTheBorder_data();
    void keypadFieldKeepsItsTextClearOfTheBorder();
    void untitledToastTextIsLevelWithItsCross_data();
    void untitledToastTextIsLevelWithItsCross();

private:
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestThemeLooks::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
    Profile::initResources();
    // The program's own font, on which the widths of the names depend.
    loadApplicationFonts(false);
    substituteApplicationFontFamily();
    QApplication::setFont(applicationFont());
}

void TestThemeLooks::cleanup()
{
    Profile::NumKeyboard::instance()->hide();
    useLanguage(QStringLiteral("English"));
    useTheme(false);
}

void TestThemeLooks::fileDialogListsAreReadable_data()
{
    addThemeRows();
}

// Save State and Recall State ask through Qt's own file dialog where the
// platform has none; its folder list, file list and details must not show
// the theme's text on the platform's page.
void TestThemeLooks::fileDialogListsAreReadable()
{
    QFETCH(bool, light);
    useTheme(light);
    QFileDialog dialog(nullptr, QStringLiteral("Save State"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QList<QAbstractItemView *> views = dialog.findChildren<QAbstractItemView *>();
    QVERIFY(views.size() >= 3);
    for (QAbstractItemView *view : views) {
        const QPalette palette = view->palette();
        const double ratio
            = contrastRatio(palette.color(QPalette::Text), palette.color(QPalette::Base));
        QVERIFY2(ratio >= readableContrast,
                 qPrintable(QStringLiteral("%1: text %2 on %3, contrast %4")
                                .arg(view->objectName(), palette.color(QPalette::Text).name(),
                                     palette.color(QPalette::Base).name())
                                .arg(ratio, 0, 'f', 2)));
    }
}

void TestThemeLooks::fileDialogChoosersAreReadable_data()
{
    addThemeRows();
}

// Above and below the lists stand the folder chooser, the name field and
// the file-type chooser: each shows its text in the theme's ink on its own
// field, whichever colours the platform gives a field.
void TestThemeLooks::fileDialogChoosersAreReadable()
{
    QFETCH(bool, light);
    useTheme(light);
    QFileDialog dialog(nullptr, QStringLiteral("Save State"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("xml(*.xml)"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QList<QComboBox *> choosers = dialog.findChildren<QComboBox *>();
    QVERIFY(choosers.size() >= 2);
    QList<QWidget *> fields;
    for (QComboBox *chooser : choosers) {
        if (chooser->isVisible())
            fields << chooser;
    }
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
        // The editable choosers' own edits are judged with their chooser.
        if (edit->isVisible() && !qobject_cast<QComboBox *>(edit->parentWidget()))
            fields << edit;
    }
    for (QWidget *field : qAsConst(fields)) {
        // A chooser that takes no typing is drawn as a button.
        const auto *chooser = qobject_cast<QComboBox *>(field);
        const bool button = chooser && !chooser->isEditable();
        const QPalette palette = field->palette();
        const QColor ink = palette.color(button ? QPalette::ButtonText : QPalette::Text);
        const QColor page = palette.color(button ? QPalette::Button : QPalette::Base);
        const double ratio = contrastRatio(ink, page);
        QVERIFY2(ratio >= readableContrast,
                 qPrintable(QStringLiteral("%1: text %2 on %3, contrast %4")
                                .arg(field->objectName(), ink.name(), page.name())
                                .arg(ratio, 0, 'f', 2)));
    }
}

void TestThemeLooks::cardTextsKeepClearOfTheirCards_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("light");
    for (const char *host : {"settings column", "minibar", "touch widgets"}) {
        for (const char *language : {"ru", "zh_CN", "English"}) {
            for (const bool light : {false, true})
                QTest::addRow("%s, %s, %s", host, language, themeName(light))
                    << host << language << light;
        }
    }
}

// Whether a card stands in the settings column, in the minibar or on its
// own, its text keeps the same gap to the card's border: a long name takes a
// second line rather than running from border to border, and no line is cut.
void TestThemeLooks::cardTextsKeepClearOfTheirCards()
{
    QFETCH(QString, host);
    QFETCH(QString, language);
    QFETCH(bool, light);
    useTheme(light);
    useLanguage(language);

    std::unique_ptr<QWidget> shown;
    std::unique_ptr<Minibar> minibar;
    Continuous::Internal::ContinuousSettingsWidget *column = nullptr;
    if (host == QLatin1String("settings column")) {
        shown = std::make_unique<Continuous::Internal::ContinuousSettingsWidget>();
        column = static_cast<Continuous::Internal::ContinuousSettingsWidget *>(shown.get());
        column->setSetToRefVisible(true);
        column->setGraphButtonVisible(true);
        // Tall enough for every card at once.
        column->resize(Continuous::Internal::ContinuousSettingsWidget::columnWidth, 900);
    } else if (host == QLatin1String("minibar")) {
        minibar = std::make_unique<Minibar>();
        SettingsManager::instance()->setRelative(true);
    } else {
        shown = std::make_unique<QWidget>();
        shown->resize(300, 100);
        // As the screenshots set them up: the column's item size, no owner
        // to change their form.
        auto *unit = new Profile::TabletComboBox(shown.get());
        unit->setName(QCoreApplication::translate("ContinuousSettingsWidget", "Power Unit"));
        unit->setGeometry(0, 0, 130, 75);
        auto *offset = new Profile::TabletNumEdit(shown.get());
        offset->setName(QCoreApplication::translate("ContinuousSettingsWidget", "Level Offset"));
        offset->setGeometry(140, 0, 130, 75);
    }
    QWidget *widget = minibar ? minibar.get() : shown.get();
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    // Now, not when the column's own relayout after its resize comes round:
    // until then it shows only its first page of cards.
    if (column)
        column->updatePaging();
    if (minibar) {
        QTest::mouseClick(minibar->findChild<QPushButton *>(QStringLiteral("minibarExpandBtn")),
                          Qt::LeftButton);
        QVERIFY(minibar->isExpanded());
    }

    constexpr int gap = 4;
    const QVector<CardText> texts = cardTexts(widget);
    QVERIFY(texts.size() >= 2);
    for (const CardText &text : texts) {
        const QRect inside = cardInside(text.card);
        const QFontMetrics metrics(text.font);
        const QString where = text.card->objectName() + QStringLiteral(" \"")
            + text.lines.join(QLatin1Char('|')) + QStringLiteral("\"");
        for (const QString &line : text.lines) {
            const int width = metrics.horizontalAdvance(line);
            const int left = text.centreX - width / 2;
            const int right = left + width;
            QVERIFY2(
                left - inside.left() >= gap && inside.right() + 1 - right >= gap,
                qPrintable(QStringLiteral("%1: the line spans %2..%3, the card's inside %4..%5")
                               .arg(where)
                               .arg(left)
                               .arg(right)
                               .arg(inside.left())
                               .arg(inside.right() + 1)));
            QVERIFY2(!line.endsWith(QChar(0x2026)), qPrintable(where + QStringLiteral(": cut")));
        }
        QVERIFY2(metrics.lineSpacing() * text.lines.size() <= text.height + 1,
                 qPrintable(where
                            + QStringLiteral(": %1 lines in %2 pixels")
                                  .arg(text.lines.size())
                                  .arg(text.height)));
    }
    if (minibar) {
        minibar->closeForShutdown();
        SettingsManager::instance()->setRelative(false);
    }
}

void TestThemeLooks::settingsColumnKeepsClearOfTheWindowEdge_data()
{
    addThemeRows();
}

// The column stands at the window's right edge: the cards' right border is
// drawn inside it, not on the window's last pixels.
void TestThemeLooks::settingsColumnKeepsClearOfTheWindowEdge()
{
    QFETCH(bool, light);
    useTheme(light);
    Continuous::Internal::ContinuousSettingsWidget column;
    column.resize(Continuous::Internal::ContinuousSettingsWidget::columnWidth, 900);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    column.updatePaging();

    const QImage shot = column.grab().toImage();
    const QList<QWidget *> items = column.visibleItems();
    QVERIFY(items.size() >= 2);
    // Between the first two items, where only the column shows.
    const int between = (items.at(0)->geometry().bottom() + items.at(1)->geometry().top()) / 2 + 1;
    const QColor columnBackground = shot.pixelColor(shot.width() / 2, between);
    for (QWidget *item : items) {
        const int y = item->geometry().center().y();
        for (const int fromEdge : {1, 2}) {
            const QColor seen = shot.pixelColor(shot.width() - fromEdge, y);
            QVERIFY2(seen == columnBackground,
                     qPrintable(QStringLiteral("%1: %2 at %3 px from the edge, column %4")
                                    .arg(item->objectName(), seen.name())
                                    .arg(fromEdge)
                                    .arg(columnBackground.name())));
        }
    }
}

void TestThemeLooks::keypadFieldKeepsItsTextClearOfTheBorder_data()
{
    addThemeRows();
}

// The keypad's field shows the value at its lower right: the text, its
// selection and the cursor keep a few pixels from the field's border.
void TestThemeLooks::keypadFieldKeepsItsTextClearOfTheBorder()
{
    QFETCH(bool, light);
    useTheme(light);
    Profile::TabletNumEdit source;
    source.setName(QStringLiteral("Frequency"));
    source.setUnits({QStringLiteral("GHz"), QStringLiteral("MHz")});
    source.setUnit(QStringLiteral("GHz"));
    source.setValue(2.45);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    source.click();
    Profile::NumKeyboard *keypad = Profile::NumKeyboard::instance();
    QVERIFY(QTest::qWaitForWindowExposed(keypad));
    auto *field = keypad->findChild<QLineEdit *>(QStringLiteral("edit"));
    QVERIFY(field);
    field->deselect();
    field->end(false);

    const QImage shot = keypad->grab().toImage();
    const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle)
                             .toRect()
                             .translated(field->mapTo(keypad, QPoint(0, 0)));
    // The border is the first change of colour met coming in from outside
    // the field, below and right of the cursor.
    const QPoint outsideBelow(cursor.center().x(),
                              field->mapTo(keypad, field->rect().bottomLeft()).y());
    int border = outsideBelow.y();
    while (border > cursor.bottom()
           && shot.pixel(outsideBelow.x(), border) == shot.pixel(outsideBelow))
        --border;
    QVERIFY2(border - cursor.bottom() > 4,
             qPrintable(QStringLiteral("the cursor ends at %1, the border at %2")
                            .arg(cursor.bottom())
                            .arg(border)));
    const QPoint outsideRight(keypad->width() - 1, cursor.center().y());
    int rightBorder = field->mapTo(keypad, field->rect().topRight()).x();
    while (rightBorder > cursor.right()
           && shot.pixel(rightBorder, outsideRight.y())
               == shot.pixel(rightBorder + 1, outsideRight.y()))
        --rightBorder;
    QVERIFY2(rightBorder - cursor.right() > 4,
             qPrintable(QStringLiteral("the cursor ends at %1, the border at %2")
                            .arg(cursor.right())
                            .arg(rightBorder)));
    keypad->hide();
}

void TestThemeLooks::untitledToastTextIsLevelWithItsCross_data()
{
    addThemeRows();
}

// A toast without a title is one line beside its close button: the line
// and the cross stand level, as the title and the cross of a titled toast.
void TestThemeLooks::untitledToastTextIsLevelWithItsCross()
{
    QFETCH(bool, light);
    useTheme(light);
    ContextWindow context;
    QMainWindow &window = context.window;
    QVERIFY(context.waitForExposed());

    Controls::NotificationMessage::show(QStringLiteral("Insufficient Disk Capacity!"), 4, &window,
                                        QString());
    QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("NotificationMsgWithoutTitle")));
    auto *form = window.findChild<QWidget *>(QStringLiteral("NotificationMsgWithoutTitle"));
    auto *text = form->findChild<QLabel *>(QStringLiteral("contentLabel"));
    auto *close = form->findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification"));
    QVERIFY(text && close);
    QTRY_VERIFY(text->isVisible());

    const QRect lines = text->contentsRect().translated(text->mapTo(form, QPoint(0, 0)));
    const int lineMiddle = lines.top() + text->fontMetrics().height() / 2;
    const int crossMiddle = close->mapTo(form, close->rect().center()).y();
    QVERIFY2(qAbs(lineMiddle - crossMiddle) <= 2,
             qPrintable(QStringLiteral("the line's middle at %1, the cross's at %2")
                            .arg(lineMiddle)
                            .arg(crossMiddle)));
}

QTEST_MAIN(TestThemeLooks)
#include "tst_themelooks.moc"
