// The translator over language workbooks written by libxlsxwriter and over
// hand-made packages: which columns count, the "Localization" names, the
// fallbacks to the source text, the later sheet winning; and the
// application's own generated workbook.

#include "languageworkbookwriter.h"
#include "translator.h"

#include <KZip>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The header of the edge cases: two ignored columns between the languages.
const QStringList header {"source", "English", "中文", "Remark", "hide_x", "Русский"};

// Applies the rule Qt follows for translators: a null string means there is no translation and the
// source text is shown. The default context is arbitrary, because the lookup does not depend on
// it. Tests that must tell a missing translation from one equal to its source call translate()
// directly.
QString shown(const Translator &translator, const char *source, const char *context = "AnyContext")
{
    const QString text = translator.translate(context, source);
    return text.isNull() ? QString::fromUtf8(source) : text;
}

} // namespace

// Most tests describe a workbook as nested lists, pass it through load() to get a real file, and
// then query a Translator of their own, so no language or text carries over between tests. The
// last two cases go round load(): one builds its package by hand, the other opens the
// application's workbook.
class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void headerRules();
    void localizationRowGivesAliases();
    void resolveLanguage_data();
    void resolveLanguage();
    void fallsBackToSourceText();
    void laterSheetWinsAndChartSheetsAreSkipped();
    void workbookWithoutLanguagesFails();
    void vastDeclaredRangeStaysCheap();
    void applicationWorkbook_data();
    void applicationWorkbook();

private:
    bool load(Translator *translator, const QList<WorkbookSheet> &sheets);

    QTemporaryDir m_dir;
    // Numbers the workbook files, so that no test reuses the name of another.
    int m_files = 0;
};

// False means that writing, opening or loading failed. The file is gone once this returns while
// the translator is still queried, so loadWorkbook() must have taken all it needs by then.
bool TestTranslator::load(Translator *translator, const QList<WorkbookSheet> &sheets)
{
    // The increment comes first, so the names run from book1.xlsx upwards.
    const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_files));
    if (!writeLanguageWorkbook(path, sheets))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && translator->loadWorkbook(&file);
}

void TestTranslator::headerRules()
{
    Translator translator;
    // Ten columns. The first and the last are both headed "source" in some case, and the row holds
    // a different text in each, which shows which of them is used.
    QVERIFY(load(&translator,
                 {{"Texts",
                   {header + QStringList {"", "Hide", "Deutsch", "SOURCE"},
                    {"old source", "Hello", "你好", "a remark", "hidden", "Привет", "", "", "Hallo",
                     "Hello"}}}}));
    // Empty, "Remark" and "hide" headers are ignored in any case; the
    // rightmost "source" column is the source.
    QCOMPARE(translator.languages(), QStringList({"English", "中文", "Русский", "Deutsch"}));
    // No language has been chosen yet, so the first one in the workbook is current after loading.
    QCOMPARE(translator.currentLanguage(), QString("English"));

    translator.setLanguage("中文");
    QCOMPARE(shown(translator, "Hello"), QString("你好"));
    // The text from the left source column is not a key, so it comes back unchanged.
    QCOMPARE(shown(translator, "old source"), QString("old source"));
    translator.setLanguage("Русский");
    QCOMPARE(shown(translator, "Hello"), QString("Привет"));
    translator.setLanguage("Deutsch");
    QCOMPARE(shown(translator, "Hello"), QString("Hallo"));
    // Nothing from the ignored columns became a language.
    translator.setLanguage("hidden");
    QCOMPARE(translator.currentLanguage(), QString("Deutsch"));
    // "hidden" was a cell in an ignored column, while this is the header of one. Neither resolves,
    // so Deutsch stays.
    translator.setLanguage("Remark");
    QCOMPARE(translator.currentLanguage(), QString("Deutsch"));
}

void TestTranslator::localizationRowGivesAliases()
{
    Translator translator;
    // The headers are codes, and the "Localization" row gives the same columns readable names.
    QVERIFY(load(&translator,
                 {{"Texts",
                   {{"source", "English", "zh_CN", "Remark", "ru"},
                    {"Localization", "English", "中文", "names", "Русский"},
                    {"Error", "Error", "错误", "", "Ошибка"}}}}));
    // Lists the headers only; the aliases are accepted as input but are not languages themselves.
    QCOMPARE(translator.languages(), QStringList({"English", "zh_CN", "ru"}));

    translator.setLanguage("中文");
    // A language chosen by its alias is reported under its header.
    QCOMPARE(translator.currentLanguage(), QString("zh_CN"));
    QCOMPARE(shown(translator, "Error"), QString("错误"));
    // The row that supplies the aliases also remains an ordinary translation.
    QCOMPARE(shown(translator, "Localization"), QString("中文"));

    // Written with a small first letter: ignoring case works for Cyrillic too, not just for ASCII.
    translator.setLanguage("русский");
    QCOMPARE(translator.currentLanguage(), QString("ru"));
    QCOMPARE(shown(translator, "Localization"), QString("Русский"));

    // A name that resolves to nothing keeps the language.
    translator.setLanguage("Klingon");
    QCOMPARE(translator.currentLanguage(), QString("ru"));
}

// An empty expected language means that the name resolves to nothing.
void TestTranslator::resolveLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");

    QTest::newRow("header") << "English"
                            << "English";
    QTest::newRow("lower case header") << "english"
                                       << "English";
    QTest::newRow("blanks around") << "  english "
                                   << "English";
    QTest::newRow("upper case header") << "ENGLISH"
                                       << "English";
    QTest::newRow("own name") << "中文"
                              << "中文";
    // "Chinese" appears only in the "Localization" row, yet it has to lead to the header of that
    // column.
    QTest::newRow("localization name") << "Chinese"
                                       << "中文";
    QTest::newRow("localization name, lower case") << "chinese"
                                                   << "中文";
    QTest::newRow("ignored column") << "hide_x"
                                    << "";
    QTest::newRow("unknown") << "de"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTranslator::resolveLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, language);

    Translator translator;
    // The two blank cells sit under the ignored columns, which keeps "Russian" aligned with its
    // header.
    QVERIFY(load(&translator,
                 {{"Texts", {header, {"Localization", "English", "Chinese", "", "", "Russian"}}}}));
    QCOMPARE(translator.resolveLanguage(name), language);
}

void TestTranslator::fallsBackToSourceText()
{
    Translator translator;
    // The rows cover a missing Russian text, a source with a trailing blank and a row with no
    // source at all.
    QVERIFY(load(&translator,
                 {{"Texts",
                   {header,
                    {"Save", "Save", "保存", "", "", ""},
                    {"Open ", "Open", "打开", "", "", "Открыть"},
                    {"", "orphan", "孤儿", "", "", "сирота"}}}}));
    translator.setLanguage("中文");
    QCOMPARE(translator.translate("MainWindow", "Save"), QString("保存"));
    // Any context finds the text; a trailing blank makes another source.
    QCOMPARE(translator.translate("SomethingElse", "Save"), QString("保存"));
    QCOMPARE(translator.translate("MainWindow", "Open "), QString("打开"));
    // Source texts are compared exactly, unlike language names, which are found despite blanks
    // around them.
    QVERIFY(translator.translate("MainWindow", "Open").isNull());
    QVERIFY(translator.translate("MainWindow", "Unknown").isNull());
    // A null source pointer is accepted and counts as untranslated.
    QVERIFY(translator.translate("MainWindow", nullptr).isNull());

    // An empty cell leaves the text untranslated in that language only.
    translator.setLanguage("Русский");
    // Must be null and not merely empty, since shown() falls back to the source only on null.
    QVERIFY(translator.translate("MainWindow", "Save").isNull());
    QCOMPARE(translator.translate("MainWindow", "Open "), QString("Открыть"));
    // A row without a source text is no translation.
    QVERIFY(translator.translate("MainWindow", "orphan").isNull());
}

void TestTranslator::laterSheetWinsAndChartSheetsAreSkipped()
{
    Translator translator;
    // Four sheets merge into one table. The third value of "Plot" marks it as a chart sheet, which
    // has no rows to read.
    QVERIFY(load(&translator,
                 {{"First", {header, {"Close", "Close", "关闭", "", "", "Закрыть"}}},
                  {"Plot", {}, true},
                  {"Second", {{"source", "中文", "Deutsch"}, {"Close", "关掉", "Schließen"}}},
                  {"No source", {{"English", "Italiano"}, {"Close", "Chiudi"}}}}));
    // Languages appear in order of first sight: three from "First", then Deutsch from "Second" and
    // Italiano from the last sheet.
    QCOMPARE(translator.languages(),
             QStringList({"English", "中文", "Русский", "Deutsch", "Italiano"}));
    translator.setLanguage("中文");
    // "First" gave 关闭 for the same source, and "Second" replaced it.
    QCOMPARE(shown(translator, "Close"), QString("关掉"));
    translator.setLanguage("Русский");
    // "Second" has no Russian column, so the text from "First" survives: a later sheet overrides
    // single cells, not whole rows.
    QCOMPARE(shown(translator, "Close"), QString("Закрыть"));
    // A sheet without a source column names languages but translates nothing.
    translator.setLanguage("Italiano");
    QCOMPARE(translator.currentLanguage(), QString("Italiano"));
    QVERIFY(translator.translate("", "Close").isNull());
}

void TestTranslator::workbookWithoutLanguagesFails()
{
    Translator translator;
    // Loads a good workbook first, so that the failed load below has something to clear.
    QVERIFY(
        load(&translator, {{"Texts", {header, {"Close", "Close", "关闭", "", "", "Закрыть"}}}}));
    translator.setLanguage("中文");

    // Its only columns are the source and an ignored one, so no language is left and loading
    // fails.
    QVERIFY(!load(&translator, {{"Texts", {{"source", "Remark"}, {"Close", "remark"}}}}));
    // A failed load does not keep the earlier workbook: languages, choice and texts are all gone.
    QVERIFY(translator.languages().isEmpty());
    QVERIFY(translator.currentLanguage().isEmpty());
    QVERIFY(translator.translate("", "Close").isNull());

    // Plain text, not a zip package, so the failure comes earlier than in the case above.
    QBuffer notAWorkbook;
    notAWorkbook.setData("source\tEnglish\n");
    QVERIFY(notAWorkbook.open(QIODevice::ReadOnly));
    // Only the start of the warning is fixed, so a pattern is used. It has to be registered before
    // the load.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot read workbook: "));
    QVERIFY(!translator.loadWorkbook(&notAWorkbook));
}

void TestTranslator::vastDeclaredRangeStaysCheap()
{
    // A sheet may declare the whole grid as its used range; only its stored
    // cells may cost anything, or this would walk 17 billion cells.
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    // Maps the path of each part inside the package to its XML. These four parts are all that the
    // package contains.
    QMap<QString, QByteArray> parts;
    // The entry point: the package's own relationships lead to the workbook part.
    parts.insert("_rels/.rels",
                 "<Relationships xmlns=\"" + ns
                     + "package/2006/relationships\"><Relationship "
                       "Id=\"r1\" Type=\""
                     + ns
                     + "officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>");
    // The r:id of the sheet is looked up in the workbook's relationships below, which name the
    // file.
    parts.insert("xl/workbook.xml",
                 "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns
                     + "officeDocument/2006/relationships\"><sheets><sheet name=\"Texts\" "
                       "sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>");
    // The target is relative to the folder of the workbook, so "sheet.xml" means xl/sheet.xml.
    parts.insert("xl/_rels/workbook.xml.rels",
                 "<Relationships xmlns=\"" + ns
                     + "package/2006/relationships\"><Relationship "
                       "Id=\"r1\" Type=\""
                     + ns
                     + "officeDocument/2006/relationships/worksheet\" "
                       "Target=\"sheet.xml\"/></Relationships>");
    // Four cells in the corners of the grid. The declared range is 16384 columns by 1048576 rows,
    // which is 17179869184 cells. The strings are inline, so no shared string part is needed.
    parts.insert(
        "xl/sheet.xml",
        "<worksheet xmlns=\"" + ns
            + "spreadsheetml/2006/main\">"
              "<dimension ref=\"A1:XFD1048576\"/><sheetData>"
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>source</t></is></c>"
              "<c r=\"XFD1\" t=\"inlineStr\"><is><t>ru</t></is></c></row>"
              "<row r=\"1048576\"><c r=\"A1048576\" t=\"inlineStr\"><is><t>Yes</t></is></c>"
              "<c r=\"XFD1048576\" t=\"inlineStr\"><is><t>Да</t></is></c></row>"
              "</sheetData></worksheet>");
    // Filled inside the block below, so that the writing buffer and the archive are gone before
    // the bytes are read.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        KZip zip(&buffer);
        QVERIFY(zip.open(QIODevice::WriteOnly));
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            QVERIFY(zip.writeFile(it.key(), it.value()));
        // Closing writes the zip directory at the end; without it the bytes could not be read as
        // an archive.
        QVERIFY(zip.close());
    }
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Translator translator;
    QVERIFY(translator.loadWorkbook(&buffer));
    QCOMPARE(translator.languages(), QStringList("ru"));
    // Source and translation sit in the first and the last column of the last row, so this also
    // shows that distant cells are found.
    QCOMPARE(shown(translator, "Yes"), QString("Да"));
}

// Each row gives the name passed in, the header it must resolve to, and two texts expected in that
// language.
void TestTranslator::applicationWorkbook_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QString>("error");

    // The names start-up hands on, and the names of the "Localization" row.
    QTest::newRow("English") << "English"
                             << "English"
                             << "English"
                             << "Error";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN"
                           << "中文"
                           << "错误";
    QTest::newRow("ru") << "ru"
                        << "ru"
                        << "Русский"
                        << "Ошибка";
    QTest::newRow("中文") << "中文"
                          << "zh_CN"
                          << "中文"
                          << "错误";
    QTest::newRow("Русский") << "Русский"
                             << "ru"
                             << "Русский"
                             << "Ошибка";
}

void TestTranslator::applicationWorkbook()
{
    QFETCH(QString, language);
    QFETCH(QString, resolved);
    QFETCH(QString, ownName);
    QFETCH(QString, error);

    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
    QFile file(QStringLiteral(CORVALIS_LANGUAGE_WORKBOOK));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    Translator translator;
    QVERIFY(translator.loadWorkbook(&file));
    // Exact list and order, so adding a language to the workbook means changing this line.
    QCOMPARE(translator.languages(), QStringList({"English", "zh_CN", "ru"}));
    translator.setLanguage(language);
    QCOMPARE(translator.currentLanguage(), resolved);
    QCOMPARE(shown(translator, "Localization"), ownName);
    // Passes a context different from the default; the workbook's text is found all the same.
    QCOMPARE(shown(translator, "Error", "DeviceLogManager"), error);
}

// Only a QCoreApplication is created, as nothing here needs widgets or a display.
QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
