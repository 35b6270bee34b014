// Text from a peer shown as it stands: control and format characters marked,
// everything else left as it is.

#include "visibletext.h"

#include <QtTest>

class TestVisibleText : public QObject
{
    Q_OBJECT

private slots:
    void marksWhatWouldHide_data();
    void marksWhatWouldHide();
};

void TestVisibleText::marksWhatWouldHide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // "#" stands for the mark, U+FFFD.
    const auto marked = [](const char *text) {
        return QString::fromUtf8(text).replace(QLatin1Char('#'), QChar::ReplacementCharacter);
    };

    QTest::newRow("plain") << "KESTRIN,PM-40,SN1,1.0"
                           << "KESTRIN,PM-40,SN1,1.0";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks and punctuation") << " a  b & <c> \"d\" "
                                            << " a  b & <c> \"d\" ";
    QTest::newRow("other scripts and signs")
        << QString::fromUtf8("Измеритель 序列号 Ü µW −3 dBm ±0.5 \xF0\x9F\x93\xA1")
        << QString::fromUtf8("Измеритель 序列号 Ü µW −3 dBm ±0.5 \xF0\x9F\x93\xA1");
    // A right-to-left override and its pop: drawn, this reads "SN1234-X".
    QTest::newRow("direction override")
        << QString::fromUtf8("SN\u202E4321\u202C-X") << marked("SN#4321#-X");
    QTest::newRow("direction isolates and marks")
        << QString::fromUtf8("a\u2066b\u2069\u200Fc") << marked("a#b##c");
    QTest::newRow("escape, bell, backspace")
        << QStringLiteral("SN\x1B[2J\x07\x08Z") << marked("SN#[2J##Z");
    QTest::newRow("line ends and tab") << QStringLiteral("a\r\nb\tc") << marked("a##b#c");
    QTest::newRow("null and delete") << QString(QLatin1String("a\0b\x7F", 4)) << marked("a#b#");
    QTest::newRow("C1 controls") << QString::fromUtf8("a\u0085b\u009Bc") << marked("a#b#c");
    QTest::newRow("zero-width and invisible")
        << QString::fromUtf8("S\u200BN\u200D1\uFEFF2\u00AD3") << marked("S#N#1#2#3");
    // Beyond the first plane, a tag character is one mark, not two.
    QTest::newRow("format character beyond the first plane")
        << QString::fromUtf8("a\U000E0001b") << marked("a#b");
    QTest::newRow("a lone surrogate")
        << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") << marked("a#b");
    QTest::newRow("the mark itself") << marked("a#b") << marked("a#b");
}

void TestVisibleText::marksWhatWouldHide()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(visibleText(text), shown);
}

QTEST_APPLESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
