// The About box: the identity table of the meter, the program's versions,
// the rows it shows and its themed look.

#include "aboutdialog.h"
#include "shelltestsupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {

// Searches the whole tree of children by object name and gives null when none matches. The callers
// here use the result at once, so a name passed in must be one the dialog gives to a QLabel.
QLabel *label(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QLabel *>(name);
}

// Order matters: the list follows the rows UID, Serial Number and Revision, as the "shown" column
// does, not the order of the reply. "modelValue" is the UID row, so
// "KESTRIN,PM-40,SN2024001,FW2.1.0" reads back as FW2.1.0, PM-40, SN2024001.
QStringList identityShown(QWidget *dialog)
{
    return {label(dialog, "modelValue")->text(), label(dialog, "serialNumberValue")->text(),
            label(dialog, "firmwareRevisionValue")->text()};
}

// The captions and values of the rows the user sees, top to bottom.
QStringList visibleRows(AboutDialog *dialog)
{
    auto *grid = dialog->contentWidget()->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QStringList rows;
    // The grid is tested in the loop condition, so a dialog without that layout yields an empty
    // list, which then fails the comparison instead of crashing.
    for (int row = 0; grid && row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 2; ++column) {
            // A grid position may be empty or hold something other than a label; both end as a
            // null cell and are passed over.
            QLayoutItem *item = grid->itemAtPosition(row, column);
            auto *cell = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            // Asks whether the label would show if the dialog did. Plain isVisible() would be
            // false for every label here, as the caller never shows the dialog.
            if (cell && cell->isVisibleTo(dialog))
                cells << cell->text();
        }
        // A row whose labels are all hidden leaves no entry, so hidden rows can stay in the layout
        // without being counted.
        if (!cells.isEmpty())
            rows << cells.join(QStringLiteral(" = "));
    }
    return rows;
}

} // namespace

// Qt Test runs initTestCase() once, then init() before every test function and again before each
// of its data rows, so each row starts from the same theme and version properties.
class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void identityTable_data();
    void identityTable();
    void identityIsPlainText();
    void guiVersion_data();
    void guiVersion();
    void showsOnlyItsFiveRows();
    void themedLook_data();
    void themedLook();

private:
    // Held for the whole run; its destructor takes the application folder override back.
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestAboutDialog::initTestCase()
{
    // Has to come before the first init(), whose useTheme() call already reaches the theme
    // manager.
    m_folder = std::make_unique<ShellTestFolder>();
}

void TestAboutDialog::init()
{
    useTheme(false);
    // Reset for every row, because guiVersion() overwrites or removes this property and the
    // application object outlives the test function.
    qApp->setProperty("GuiVersion", QStringLiteral("1.0.8"));
    qApp->setProperty("ApiVersion", QStringLiteral("1.0.0"));
}

void TestAboutDialog::identityTable_data()
{
    // Shown under UID, Serial Number and Revision: fields 3, 1 and 2.
    QTest::addColumn<QString>("idn");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("four fields") << "KESTRIN,PM-40,SN2024001,FW2.1.0"
                                 << QStringList {"FW2.1.0", "PM-40", "SN2024001"};
    QTest::newRow("the emulator's") << "KESTRIN,Meter Emulator,EMU000001,1.0.0"
                                    << QStringList {"1.0.0", "Meter Emulator", "EMU000001"};
    // A field the reply lacks shows as "-". Field 0 is never shown, which is why a lone "KESTRIN"
    // gives three dashes and "KESTRIN,PM-40" fills only the Serial Number row.
    QTest::newRow("no identity") << "" << QStringList {"-", "-", "-"};
    QTest::newRow("one field") << "KESTRIN" << QStringList {"-", "-", "-"};
    QTest::newRow("two fields") << "KESTRIN,PM-40" << QStringList {"-", "PM-40", "-"};
    QTest::newRow("three fields") << "KESTRIN,PM-40,SN1" << QStringList {"-", "PM-40", "SN1"};
    QTest::newRow("more than four") << "A,B,C,D,E,F" << QStringList {"D", "B", "C"};
    QTest::newRow("empty fields") << "A,,,D" << QStringList {"D", "-", "-"};
    // Blank fields and the word "null" in any case count as missing, but only when "null" is the
    // entire field: "Nullmodem" in a later row is kept.
    QTest::newRow("blank and null") << "A,   ,null,NULL" << QStringList {"-", "-", "-"};
    QTest::newRow("null in mixed case") << "A,NuLl,nULL,x" << QStringList {"x", "-", "-"};
    QTest::newRow("null inside a word") << "A,Nullmodem,B,C" << QStringList {"C", "Nullmodem", "B"};
    QTest::newRow("blanks around")
        << "A,  PM-40 ,\tSN1\t, 2.0  " << QStringList {"2.0", "PM-40", "SN1"};
    QTest::newRow("blanks inside kept")
        << "A,PM 40 B,SN 1,Rev  2" << QStringList {"Rev  2", "PM 40 B", "SN 1"};
    // White space is trimmed at the ends of a field, line ends included, while blanks inside it
    // stay as sent.
    QTest::newRow("line end of the reply") << "A,B,C,D\r\n" << QStringList {"D", "B", "C"};
    // Only commas separate. The whole text becomes field 0 here, so nothing is left for the three
    // rows.
    QTest::newRow("semicolons") << "A;B;C;D" << QStringList {"-", "-", "-"};
    QTest::newRow("tabs") << "A\tB\tC\tD" << QStringList {"-", "-", "-"};
    QTest::newRow("comma and blank") << "A, B, C, D" << QStringList {"D", "B", "C"};
    QTest::newRow("commas only") << ",,," << QStringList {"-", "-", "-"};
    QTest::newRow("markup") << "A,<b>PM</b>,<i>SN</i>,<a href=\"x\">U</a>"
                            << QStringList {"<a href=\"x\">U</a>", "<b>PM</b>", "<i>SN</i>"};
    QTest::newRow("other scripts")
        << "A,Измеритель,序列号,Ü" << QStringList {"Ü", "Измеритель", "序列号"};
    // Shown as sent, not reordered or drawn as boxes (U+FFFD marks them).
    QTest::newRow("direction override")
        << QString::fromUtf8("A,SN\u202E4321\u202C-X,B,C")
        << QStringList {"C", QString::fromUtf8("SN\uFFFD4321\uFFFD-X"), "B"};
    // Control characters that are not white space are replaced one for one rather than trimmed,
    // even at the edge of a field: the leading backspace of "\x08R" becomes U+FFFD, and "[2J"
    // after the escape stays as text.
    QTest::newRow("escape, bell, backspace")
        << "A,M\x1B[2J\x07,\x08R,U\x1B"
        << QStringList {QString::fromUtf8("U\uFFFD"), QString::fromUtf8("M\uFFFD[2J\uFFFD"),
                        QString::fromUtf8("\uFFFDR")};
}

void TestAboutDialog::identityTable()
{
    QFETCH(QString, idn);
    QFETCH(QStringList, shown);

    AboutDialog dialog;
    QCOMPARE(identityShown(&dialog), (QStringList {"-", "-", "-"}));
    // Every row is written again, so nothing of an earlier meter remains.
    dialog.setDeviceInfo(QStringLiteral("OLD,old model,old serial,old uid"));
    dialog.setDeviceInfo(idn);
    QCOMPARE(identityShown(&dialog), shown);
    // The free function must agree with the labels. The list maps a position in "shown" to its
    // field in the reply: position 0 is field 3, position 1 field 1, position 2 field 2.
    for (int field = 0; field < 3; ++field)
        QCOMPARE(identityFieldText(idn, QList<int> {3, 1, 2}.at(field)), shown.at(field));
}

void TestAboutDialog::identityIsPlainText()
{
    AboutDialog dialog;
    dialog.setDeviceInfo(QStringLiteral("A,<b>PM</b>,<font size=7>SN</font>,<img src=x>"));
    for (const char *name : {"modelValue", "serialNumberValue", "firmwareRevisionValue"}) {
        QLabel *value = label(&dialog, QLatin1String(name));
        // The format alone is not enough proof, so the size the label asks for is checked as well.
        QCOMPARE(value->textFormat(), Qt::PlainText);
        // As large as the characters themselves: markup would be drawn
        // narrower (bold "PM") or taller (a large font, an image).
        value->ensurePolished();
        // Taken after polishing, since a style sheet may change the font and the metrics must be
        // those the size hint uses.
        const QFontMetrics metrics(value->font());
        const QSize hint = value->sizeHint();
        QVERIFY2(qAbs(hint.width() - metrics.horizontalAdvance(value->text())) <= 2,
                 qPrintable(name));
        QVERIFY2(qAbs(hint.height() - metrics.height()) <= 2, qPrintable(name));
    }
}

void TestAboutDialog::guiVersion_data()
{
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<QString>("shown");

    QTest::newRow("set") << QVariant(QStringLiteral("2.3.4")) << "2.3.4";
    QTest::newRow("empty") << QVariant(QString()) << "1.0.8";
    // Setting an invalid QVariant removes a dynamic property, so the "1.0.8" expected here is the
    // dialog's own fallback and not the value init() had set.
    QTest::newRow("unset") << QVariant() << "1.0.8";
}

void TestAboutDialog::guiVersion()
{
    QFETCH(QVariant, property);
    QFETCH(QString, shown);

    // Set before the dialog is built: the label is read straight after construction, so the
    // version must already be in place by then.
    qApp->setProperty("GuiVersion", property);
    AboutDialog dialog;
    QCOMPARE(label(&dialog, "gui")->text(), shown);
    QCOMPARE(label(&dialog, "api")->text(), QStringLiteral("1.0.0"));
}

void TestAboutDialog::showsOnlyItsFiveRows()
{
    AboutDialog dialog;
    dialog.setDeviceInfo(QStringLiteral("KESTRIN,PM-40,SN1,U1"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    // Comparing the full list catches an extra visible row, a changed caption and a changed order
    // alike.
    QCOMPARE(visibleRows(&dialog),
             (QStringList {"GUI = 1.0.8", "API = 1.0.0", "UID = U1", "Serial Number = PM-40",
                           "Revision = SN1"}));
}

void TestAboutDialog::themedLook_data()
{
    QTest::addColumn<bool>("light");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");
    // One of the 256 opacity steps is about 0.004, so the tolerance of 0.005 in themedLook()
    // allows for rounding by one step but not by two.
    QTest::addColumn<double>("opacity");

    QTest::newRow("dark") << false << "#1b2026"
                          << "#1b2026"
                          << "#f0f0f0" << 0.98;
    QTest::newRow("light") << true << "#e2ddd7"
                           << "#bab4af"
                           << "#0f0f0f" << 0.90;
}

void TestAboutDialog::themedLook()
{
    QFETCH(bool, light);
    QFETCH(QString, body);
    QFETCH(QString, header);
    QFETCH(QString, text);
    QFETCH(double, opacity);

    useTheme(light);
    AboutDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Kept in 256 steps.
    QVERIFY2(qAbs(dialog.windowOpacity() - opacity) < 0.005,
             qPrintable(QString::number(dialog.windowOpacity())));
    QVERIFY(dialog.width() >= 320);

    // The dialog's own sheet wins over the theme's dialog rules.
    auto *headerWidget = dialog.findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    QCOMPARE(headerWidget->geometry(), QRect(0, 0, dialog.width(), 35));
    const QImage shot = dialog.grab().toImage();
    // Both probes sit two pixels in from the left edge, one halfway down the header and one near
    // the bottom, to meet plain background. Only the light theme gives header and body different
    // colors.
    QCOMPARE(shot.pixelColor(2, headerWidget->height() / 2).name(), header);
    QCOMPARE(shot.pixelColor(2, dialog.height() - 3).name(), body);
    // Read from the palette because the edges of drawn glyphs blend with the background and have
    // no single color.
    QCOMPARE(label(&dialog, "gui")->palette().color(QPalette::WindowText).name(), text);

    // The close button fits its title bar.
    auto *close = dialog.findChild<QToolButton *>(QStringLiteral("aboutCloseButton"));
    QVERIFY(close);
    QVERIFY(headerWidget->rect().contains(close->geometry()));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
