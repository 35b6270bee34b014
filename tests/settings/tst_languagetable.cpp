// The generator of the application's language workbook: a good table becomes
// a workbook the translator reads, and each kind of malformed table fails
// with the line and the fault named and leaves no workbook behind.

#include "translator.h"
#include "xlsxdocument.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray header = "Remark\tsource\tEnglish\tzh_CN\tru\n";
const QByteArray localization = "LanguageManager\tLocalization\tEnglish\t中文\tРусский\n";

} // namespace

// Both tests go through generate(), which runs the real tool as a separate process on a table
// written into m_dir. The good table is then read back twice, as raw cells and through Translator.
// The malformed ones are judged by exit code, error text and the files left behind.
class TestLanguageTable : public QObject
{
    Q_OBJECT

private slots:
    void goodTableBecomesWorkbook();
    void malformedTableFails_data();
    void malformedTableFails();

private:
    // Returns the tool's exit code, or -1 if the table could not be written or the tool did not
    // end normally in time. The tests expect 0 or 1, so -1 fails either way.
    int generate(const QByteArray &table, QString *errors);
    QString workbookPath() const { return m_dir.filePath("Language.xlsx"); }

    QTemporaryDir m_dir;
};

int TestLanguageTable::generate(const QByteArray &table, QString *errors)
{
    const QString tablePath = m_dir.filePath("texts.tsv");
    QFile file(tablePath);
    // All rows reuse the same path, so truncating matters: a shorter table would otherwise keep
    // the tail of the previous one. A partial write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(table) != table.size())
        return -1;
    // Flushes the buffered text to disk before the tool opens the file.
    file.close();
    QProcess process;
    process.start(QStringLiteral(CORVALIS_LANGUAGE_TABLE_TOOL), {tablePath, workbookPath()});
    // On a timeout *errors is left as it was, and the QProcess destructor ends the tool.
    if (!process.waitForFinished(60000))
        return -1;
    *errors = QString::fromUtf8(process.readAllStandardError());
    // After a crash exitCode() has no meaning, so it is used for a normal exit alone.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestLanguageTable::goodTableBecomesWorkbook()
{
    const QByteArray table = "\xEF\xBB\xBF" + header + localization
        + "\n"
          "MainWindow\tLine one\\nLine two\tLine one\\nLine two\t第一行\\n第二行\tСтрока "
          "1\\nСтрока 2\n"
          "MainWindow\tPort: \tPort: \t端口：\tПорт: \n"
          "TitleBar\tPort: \tPort: \t端口：\tПорт: \n"
          "Main\tC:\\\\data\\tX\tC:\\\\data\\tX\tC:\\\\数据\\tX\tC:\\\\данные\\tX";
    QString errors;
    QCOMPARE(generate(table, &errors), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QVERIFY(!QFile::exists(workbookPath() + ".part"));

    QFile file(workbookPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Xlsx::Document document(&file);
    QCOMPARE(document.sheetNames(), QStringList("Language"));
    const Xlsx::Sheet *sheet = document.sheet("Language");
    // Six rows: header, Localization and four texts. The blank line gives no row, and the repeated
    // "Port: " keeps both of its rows.
    QCOMPARE(sheet->dimension().toString(), QString("A1:E6"));
    QStringList headers;
    for (int column = 1; column <= 5; ++column)
        headers << sheet->cellAt(1, column)->value().toString();
    QCOMPARE(headers, QStringList({"Remark", "source", "English", "zh_CN", "ru"}));
    QCOMPARE(sheet->cellAt(3, 1)->value().toString(), QString("MainWindow"));

    // The document has already read from this device, so it must be rewound before the translator
    // reads the same workbook.
    QVERIFY(file.seek(0));
    Translator translator;
    QVERIFY(translator.loadWorkbook(&file));
    QCOMPARE(translator.languages(), QStringList({"English", "zh_CN", "ru"}));
    translator.setLanguage("zh_CN");
    // The escapes must have become real characters in the workbook, since the program looks texts
    // up with a true line break or tab in them.
    QCOMPARE(translator.translate("", "Line one\nLine two"), QString("第一行\n第二行"));
    QCOMPARE(translator.translate("", "Port: "), QString("端口："));
    QCOMPARE(translator.translate("", "C:\\data\tX"), QString("C:\\数据\tX"));
    translator.setLanguage("Русский");
    QCOMPARE(translator.translate("", "Port: "), QString("Порт: "));
}

void TestLanguageTable::malformedTableFails_data()
{
    // The error column holds what follows the table's path in the message: the line number and at
    // least the start of the text.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty file") << QByteArray() << ":1: error: the table is empty";
    QTest::newRow("wrong header") << QByteArray("source\tEnglish\n") + localization
                                  << ":1: error: the header must be";
    QTest::newRow("language named twice")
        << QByteArray("Remark\tsource\tru\tru\n") << ":1: error: the column \"ru\" is twice";
    QTest::newRow("field missing") << header + localization + "MainWindow\tSave\tSave\t保存\n"
                                   << ":3: error: expected 5 tab-separated fields, found 4";
    QTest::newRow("field too many")
        << header + localization + "MainWindow\tSave\tSave\t保存\tСохранить\textra\n"
        << ":3: error: expected 5 tab-separated fields, found 6";
    QTest::newRow("translation empty")
        << header + localization + "\nMainWindow\tSave\tSave\t\tСохранить\n"
        << ":4: error: the zh_CN field is empty";
    QTest::newRow("remark empty") << header + localization + "\tSave\tSave\t保存\tСохранить\n"
                                  << ":3: error: the Remark field is empty";
    // In the file this is a backslash followed by the letter r, not a carriage return, which has a
    // case of its own below.
    QTest::newRow("unknown escape")
        << header + localization + "MainWindow\tSave\\r\tSave\t保存\tСохранить\n"
        << ":3: error: the source field has the unknown escape \"\\r\"";
    // The backslash is the last character of the line, so no character follows to complete the
    // escape.
    QTest::newRow("backslash at the end")
        << header + localization + "MainWindow\tSave\tSave\t保存\tСохранить\\\n"
        << ":3: error: the ru field has the unknown escape";
    // The workbook reads "_x000D_" as a carriage return, so the text the
    // program passes would never be found.
    QTest::newRow("coded character in a source")
        << header + localization + "MainWindow\tLine_x000D_end\tLine\t行\tСтрока\n"
        << ":3: error: the source field holds \"_x000D_\", which the workbook would read as a "
           "coded character";
    QTest::newRow("coded character in a translation, any case of hex")
        << header + localization + "MainWindow\tSave\tSave\t保存\tСо_x00aF_хранить\n"
        << ":3: error: the ru field holds \"_x00aF_\"";
    // Refuses tables saved with Windows line ends, where the \r would otherwise become part of the
    // last field.
    QTest::newRow("carriage return")
        << header + localization + "MainWindow\tSave\tSave\t保存\tСохранить\r\n"
        << ":3: error: carriage return";
    // 0xb1 can only continue a UTF-8 character, never begin one, so decoding fails at the first
    // byte of the field.
    QTest::newRow("not UTF-8") << header + localization
            + "MainWindow\tSave\tSave\t\xb1\xa3\xb4\xe6\tСохранить\n"
                               << ":3: error: the text is not valid UTF-8";
    // Lookup goes by source text without its context, so one source cannot have two translations.
    // The message names both lines, 4 and 3. Repeating a source with equal translations is
    // allowed, as the good table shows.
    QTest::newRow("conflicting translations")
        << header + localization + "MainWindow\tSave\tSave\t保存\tСохранить\n"
            + "TitleBar\tSave\tSave\t存储\tСохранить\n"
        << ":4: error: the source \"Save\" has another zh_CN text on line 3";
    QTest::newRow("no Localization row") << header + "MainWindow\tSave\tSave\t保存\tСохранить\n"
                                         << ":2: error: no \"Localization\" row";
}

void TestLanguageTable::malformedTableFails()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, error);

    // A workbook from an earlier good run must not survive a failed one.
    QFile old(workbookPath());
    // Stands in for the earlier workbook. Without it the check that no workbook exists would also
    // pass for a tool that merely wrote nothing.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier workbook");
    old.close();

    QString errors;
    // Exactly 1, so that a crash or a timeout, reported as -1, is not taken for a refused table.
    QCOMPARE(generate(table, &errors), 1);
    // The path comes directly before the line number, in the path:line: form that compilers use.
    QVERIFY2(errors.contains(m_dir.filePath("texts.tsv") + error), qPrintable(errors));
    QVERIFY(!QFile::exists(workbookPath()));
    QVERIFY(!QFile::exists(workbookPath() + ".part"));
}

QTEST_GUILESS_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
