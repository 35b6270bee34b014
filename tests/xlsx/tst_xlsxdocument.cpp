/*
 * Exercises the workbook reader with files written by libxlsxwriter and with packages built from
 * XML strings in memory. The string helpers produce single parts, minimalParts() joins them into a
 * loadable one-sheet package keyed by path, and zipParts() packs that map into bytes a QBuffer can
 * serve. Damaged cases start from the same good package and change a part, the packed bytes or a
 * declared size. Each test opens its device before it constructs a Document, then checks
 * isLoaded() before looking at sheets, because a refused file leaves only errorString() to
 * examine.
 */
#include "xlsxdocument.h"
#include "xlsxpackage.h"

#include <KZip>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <xlsxwriter.h>

#include <functional>

using Xlsx::CellRange;
using Xlsx::Document;
using Xlsx::Sheet;
using Xlsx::SheetType;

namespace {

const char mainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Inserts the sheet elements unescaped. The r prefix is declared here, so the r:id attributes that
// callers pass in resolve to the relationships namespace.
QByteArray workbookXml(const QByteArray &sheetsXml)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"") + mainNs
        + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets>"
        + sheetsXml + "</sheets></workbook>";
}

QByteArray relationshipsXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        + items + "</Relationships>";
}

// The kind completes the type URI, so "worksheet" ends it in "/relationships/worksheet". Id and
// target are pasted in without XML escaping and must not contain quotes or ampersands.
QByteArray relationship(const char *id, const char *kind, const QByteArray &target)
{
    return QByteArray("<Relationship Id=\"") + id
        + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind
        + "\" Target=\"" + target + "\"/>";
}

// Makes the spreadsheet namespace the default one, so unprefixed elements in the body belong to
// it. The prefixed-namespace row needs another root element and therefore builds its XML itself.
QByteArray worksheetXml(const QByteArray &body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"") + mainNs
        + "\">" + body + "</worksheet>";
}

QByteArray sharedStringsXml(const QByteArray &items)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"") + mainNs + "\">"
        + items + "</sst>";
}

using Parts = QMap<QString, QByteArray>;

// A one-sheet package as a minimal writer lays it out.
Parts minimalParts(const QByteArray &sheet, const QByteArray &sharedStrings = QByteArray(),
                   const QByteArray &sheetTarget = "worksheets/sheet1.xml")
{
    Parts parts;
    // The list of types is empty, so every test that loads such a package also shows that the
    // reader manages without declared content types.
    parts.insert(QStringLiteral("[Content_Types].xml"),
                 "<?xml version=\"1.0\"?><Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    parts.insert(QStringLiteral("_rels/.rels"),
                 relationshipsXml(relationship("rId1", "officeDocument", "xl/workbook.xml")));
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 workbookXml("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"));
    // rId1 links the sheet element in the workbook to this target. A relative target counts from
    // xl/, so the default one leads to xl/worksheets/sheet1.xml. Passing another sheetTarget
    // changes the link alone; the part stays at its usual path.
    QByteArray rels = relationship("rId1", "worksheet", sheetTarget);
    // Without shared strings neither the part nor its relationship is written. A relationship
    // whose part is absent is an error case of its own, tested under "shared strings missing".
    if (!sharedStrings.isEmpty()) {
        rels += relationship("rId2", "sharedStrings", "sharedStrings.xml");
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
    }
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsXml(rels));
    parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return parts;
}

// Entries go in by sorted name because Parts is a QMap, which puts [Content_Types].xml before
// _rels and xl. An archive that cannot be opened for writing gives an empty array.
QByteArray zipParts(const Parts &parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    KZip zip(&buffer);
    if (!zip.open(QIODevice::WriteOnly))
        return QByteArray();
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        zip.writeFile(it.key(), it.value());
    // Closing writes the central directory, which readers need to find the entries, so the bytes
    // are complete only after this call.
    zip.close();
    return bytes;
}

// Rewrites the uncompressed size a zip declares for one entry, in its local
// header and in the central directory.
bool patchDeclaredSize(QByteArray *zip, const QByteArray &name, quint32 size)
{
    // Reports whether a local header matched, which lets callers stop when the entry name is not
    // in the archive.
    bool patched = false;
    // In a local header the uncompressed size is at offset 22, the name length at 26 and the name
    // itself at 30. All numbers are little-endian whatever the host uses.
    for (int at = zip->indexOf("PK\x03\x04"); at >= 0; at = zip->indexOf("PK\x03\x04", at + 4)) {
        const int nameLength = qFromLittleEndian<quint16>(zip->constData() + at + 26);
        if (zip->mid(at + 30, nameLength) == name) {
            // The non-const data() detaches a shared array first, so patching a copy of goodZip
            // leaves goodZip itself as it was.
            qToLittleEndian<quint32>(size, zip->data() + at + 22);
            patched = true;
        }
    }
    // A central directory header has an extra version field near its start, which moves the size
    // to 24 and the name length to 28. Further fields put the name at 46. Both places must agree,
    // since a reader may take the size from either.
    for (int at = zip->indexOf("PK\x01\x02"); at >= 0; at = zip->indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = qFromLittleEndian<quint16>(zip->constData() + at + 28);
        if (zip->mid(at + 46, nameLength) == name)
            qToLittleEndian<quint32>(size, zip->data() + at + 24);
    }
    return patched;
}

// An entry of many zeros: a few kilobytes packed, tens of megabytes unpacked.
QByteArray zipWithLargeEntry(const Parts &parts, const QString &name, qint64 size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    KZip zip(&buffer);
    if (!zip.open(QIODevice::WriteOnly))
        return QByteArray();
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The original entry is left out, so the archive ends up with one entry of this name, the
        // large one appended below.
        if (it.key() != name)
            zip.writeFile(it.key(), it.value());
    }
    // One block of spaces is reused for each write, so the unpacked content never exists in memory
    // as a whole.
    const QByteArray zeros(1024 * 1024, ' ');
    // The last write is cut to what remains: a size of 2.5 MiB goes out as 1, 1 and 0.5 MiB. The
    // total given to finishWriting() has to equal the bytes written.
    zip.prepareWriting(name, QString(), QString(), size);
    for (qint64 written = 0; written < size; written += zeros.size())
        zip.writeData(zeros.constData(), qMin<qint64>(zeros.size(), size - written));
    zip.finishWriting(size);
    zip.close();
    return bytes;
}

// An unreadable file and an empty one both come back as an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps two failures apart: a reference that does not parse gives a marker text, while a cell that
// is not stored gives an empty string. A mistyped reference in a test therefore cannot pass for an
// empty cell. The sheet must not be null.
QString cellText(const Sheet *sheet, const QString &ref)
{
    int row = 0;
    int column = 0;
    if (!Xlsx::parseCellReference(ref, &row, &column))
        return QStringLiteral("<bad reference>");
    const Xlsx::Cell *cell = sheet->cellAt(row, column);
    return cell ? cell->value().toString() : QString();
}

} // namespace

// QtTest runs the private slots as tests and calls a slot ending in _data first to fill the table
// for its namesake. writeWorkbook() is an ordinary method so that it is not run as a test.
class TestXlsxDocument : public QObject
{
    Q_OBJECT

private slots:
    void cellReferences_data();
    void cellReferences();
    void readsWorkbookOfIndependentWriter();
    void readsInlineStringsOfIndependentWriter();
    void readsHandMadeSheets_data();
    void readsHandMadeSheets();
    void readsPartsNamedFromPackageRoot();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();

private:
    QString writeWorkbook(const QString &name, bool constantMemory,
                          const std::function<void(lxw_workbook *)> &fill);

    // Holds the files from writeWorkbook() and deletes them when the test object goes. Tests share
    // the directory, so each needs its own file name.
    QTemporaryDir m_dir;
};

// Creates the workbook, lets the callback add sheets and cells, then closes it. Nothing may be
// read before the close, which writes the file and frees the workbook along with its sheets and
// formats; the callback must not keep those pointers. Any failure gives an empty path, which
// callers check.
QString TestXlsxDocument::writeWorkbook(const QString &name, bool constantMemory,
                                        const std::function<void(lxw_workbook *)> &fill)
{
    const QByteArray path = m_dir.filePath(name).toLocal8Bit();
    lxw_workbook_options options {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return QString();
    fill(workbook);
    return workbook_close(workbook) == LXW_NO_ERROR ? QString::fromLocal8Bit(path) : QString();
}

void TestXlsxDocument::cellReferences_data()
{
    QTest::addColumn<QString>("ref");
    // Row 0 marks a reference that has to be refused, since valid rows start at 1.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    QTest::newRow("A1") << "A1" << 1 << 1;
    QTest::newRow("lower case") << "b3" << 3 << 2;
    // Columns count in base 26 with A as 1, so AB is 1 * 26 + 2 = 28.
    QTest::newRow("two letters") << "AB12" << 12 << 28;
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column, and 1048576 is the last row. The next
    // two rows step one past each limit.
    QTest::newRow("last cell") << "XFD1048576" << 1048576 << 16384;
    QTest::newRow("column past the last") << "XFE1" << 0 << 0;
    QTest::newRow("row past the last") << "A1048577" << 0 << 0;
    QTest::newRow("row 0") << "A0" << 0 << 0;
    QTest::newRow("digits first") << "1A" << 0 << 0;
    QTest::newRow("no row") << "A" << 0 << 0;
    QTest::newRow("absolute mark") << "$A$1" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void TestXlsxDocument::cellReferences()
{
    QFETCH(QString, ref);
    QFETCH(int, row);
    QFETCH(int, column);

    int r = 0;
    int c = 0;
    QCOMPARE(Xlsx::parseCellReference(ref, &r, &c), row > 0);
    if (row > 0) {
        QCOMPARE(r, row);
        QCOMPARE(c, column);
        // Converting back must give the reference again, in capitals: "b3" parses to row 3 and
        // column 2 and returns as "B3".
        QCOMPARE(Xlsx::columnName(c) + QString::number(r), ref.toUpper());
        // A single reference is also a valid range whose corners are the same cell.
        QCOMPARE(CellRange::fromString(ref), CellRange(row, column, row, column));
    } else {
        QVERIFY(!CellRange::fromString(ref).isValid());
    }
}

void TestXlsxDocument::readsWorkbookOfIndependentWriter()
{
    // libxlsxwriter counts rows and columns from 0 while the reader counts from 1, so a write to
    // (3, 27) is looked up as AB4. The chart sheet sits between the worksheets to show that sheets
    // of different kinds keep their order and their names.
    const QString path = writeWorkbook("mixed.xlsx", false, [](lxw_workbook *workbook) {
        lxw_worksheet *texts = workbook_add_worksheet(workbook, "Texts");
        lxw_chartsheet *chartSheet = workbook_add_chartsheet(workbook, "Chart");
        lxw_worksheet *numbers = workbook_add_worksheet(workbook, "Numbers");
        lxw_format *bold = workbook_add_format(workbook);
        format_set_bold(bold);

        worksheet_write_string(texts, 0, 0, "source", nullptr);
        worksheet_write_string(texts, 0, 1, "中文", nullptr);
        char hel[] = "Hel";
        char lo[] = "lo";
        lxw_rich_string_tuple first {bold, hel};
        lxw_rich_string_tuple second {nullptr, lo};
        // The list of runs ends with a null pointer, and a null format means an unformatted run.
        // The reader is expected to join the bold "Hel" and the plain "lo" into "Hello".
        lxw_rich_string_tuple *rich[] = {&first, &second, nullptr};
        worksheet_write_rich_string(texts, 0, 2, rich, nullptr);
        worksheet_write_string(texts, 1, 0, "  padded  ", nullptr);
        worksheet_write_string(texts, 1, 1, "two\nlines", nullptr);
        // The format is needed here, as libxlsxwriter writes no cell for a blank without one.
        worksheet_write_blank(texts, 1, 2, bold);
        worksheet_write_boolean(texts, 2, 0, 1, nullptr);
        worksheet_write_boolean(texts, 2, 1, 0, nullptr);
        worksheet_write_string(texts, 3, 27, "far", nullptr);
        // The same text twice is one shared string, referred to twice.
        worksheet_write_string(texts, 4, 0, "source", nullptr);

        worksheet_write_number(numbers, 0, 0, 1, nullptr);
        worksheet_write_number(numbers, 1, 0, 2.5, nullptr);
        worksheet_write_number(numbers, 2, 0, -3, nullptr);
        worksheet_write_number(numbers, 3, 0, 1e20, nullptr);
        worksheet_write_number(numbers, 4, 0, 0.1, nullptr);

        lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_COLUMN);
        chart_add_series(chart, nullptr, "=Numbers!$A$1:$A$3");
        chartsheet_set_chart(chartSheet, chart);
    });
    QVERIFY(!path.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Document document(&file);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    // Loading must leave the caller's device open.
    QVERIFY(file.isOpen());
    QCOMPARE(document.sheetNames(), QStringList({"Texts", "Chart", "Numbers"}));

    const Sheet *chart = document.sheet("Chart");
    QVERIFY(chart);
    QCOMPARE(chart->type(), SheetType::Chartsheet);
    QCOMPARE(chart->cellCount(), 0);
    QVERIFY(!document.sheet("Missing"));

    const Sheet *texts = document.sheet("Texts");
    QVERIFY(texts);
    QCOMPARE(texts->type(), SheetType::Worksheet);
    // The far text in AB4 sets the last column and the repeated one in A5 sets the last row.
    QCOMPARE(texts->dimension(), CellRange::fromString("A1:AB5"));
    QCOMPARE(cellText(texts, "A1"), QString("source"));
    QCOMPARE(cellText(texts, "B1"), QString("中文"));
    QCOMPARE(cellText(texts, "C1"), QString("Hello"));
    QCOMPARE(cellText(texts, "A2"), QString("  padded  "));
    QCOMPARE(cellText(texts, "B2"), QString("two\nlines"));
    // A styled blank holds no value and is not stored.
    QVERIFY(!texts->cellAt(2, 3));
    // Booleans are stored as such, not as the digits in the XML, and turn into "true" or "false"
    // as text.
    QCOMPARE(texts->cellAt(3, 1)->value(), QVariant(true));
    QCOMPARE(cellText(texts, "B3"), QString("false"));
    // Row 4 holds nothing but AB4. The gap before it produces no cells, which columnNumbers(4)
    // confirms below.
    QVERIFY(!texts->cellAt(4, 1));
    QCOMPARE(cellText(texts, "AB4"), QString("far"));
    QCOMPARE(cellText(texts, "A5"), QString("source"));
    QCOMPARE(texts->rowNumbers(), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(texts->columnNumbers(4), QList<int>({28}));

    const Sheet *numbers = document.sheet("Numbers");
    QVERIFY(numbers);
    // Whole numbers are doubles too; they merely print without a decimal point.
    QCOMPARE(numbers->cellAt(1, 1)->value().userType(), int(QMetaType::Double));
    QCOMPARE(cellText(numbers, "A1"), QString("1"));
    QCOMPARE(cellText(numbers, "A2"), QString("2.5"));
    QCOMPARE(cellText(numbers, "A3"), QString("-3"));
    QCOMPARE(cellText(numbers, "A4"), QString("1e+20"));
    QCOMPARE(cellText(numbers, "A5"), QString("0.1"));
}

void TestXlsxDocument::readsInlineStringsOfIndependentWriter()
{
    // In its constant-memory mode the writer puts every text inline.
    const QString path = writeWorkbook("inline.xlsx", true, [](lxw_workbook *workbook) {
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Inline");
        worksheet_write_string(sheet, 0, 0, "source", nullptr);
        worksheet_write_string(sheet, 0, 1, "Русский", nullptr);
        worksheet_write_string(sheet, 1, 0, " lead", nullptr);
        worksheet_write_number(sheet, 1, 1, 42, nullptr);
    });
    QVERIFY(!path.isEmpty());
    QBuffer buffer;
    buffer.setData(readFile(path));
    KZip zip(&buffer);
    // Looks into the package first to prove that the writer used inline strings. Had it used
    // shared ones, the checks below would pass without touching the inline path.
    QVERIFY(zip.open(QIODevice::ReadOnly));
    const KArchiveFile *sheetPart = zip.directory()->file("xl/worksheets/sheet1.xml");
    QVERIFY(sheetPart);
    QVERIFY(sheetPart->data().contains("t=\"inlineStr\""));
    zip.close();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Document document(&file);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    const Sheet *sheet = document.sheet("Inline");
    QVERIFY(sheet);
    QCOMPARE(cellText(sheet, "A1"), QString("source"));
    QCOMPARE(cellText(sheet, "B1"), QString("Русский"));
    QCOMPARE(cellText(sheet, "A2"), QString(" lead"));
    QCOMPARE(cellText(sheet, "B2"), QString("42"));
}

void TestXlsxDocument::readsHandMadeSheets_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<QString>("dimension");
    // "A1=text" per stored cell, in row and column order.
    QTest::addColumn<QStringList>("cells");

    // A row or cell without a reference follows the one before it. C2 is empty and not stored, yet
    // it moves the position on, so the 4 lands in D2. With no declared range, the dimension is
    // worked out from the stored cells.
    QTest::newRow("cells and rows without references")
        << worksheetXml("<sheetData>"
                        "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>3</v></c></row>"
                        "<row><c r=\"C2\"/><c><v>4</v></c></row>"
                        "<row r=\"5\"><c><v>5</v></c></row>"
                        "</sheetData>")
        << QByteArray() << "A1:D5" << QStringList({"A1=a", "B1=3", "D2=4", "A5=5"});
    // The declared range wins over the extent of the cells, here C4 alone.
    QTest::newRow("declared range wider than the cells")
        << worksheetXml("<dimension ref=\"B3:F9\"/><sheetData><row r=\"4\">"
                        "<c r=\"C4\" t=\"s\"><v>0</v></c></row></sheetData>")
        << sharedStringsXml("<si><t>x</t></si>") << "B3:F9" << QStringList({"C4=x"});
    // The range spans 2^20 * 2^14 = 2^34 cells but holds one, so the reader must not reserve or
    // visit cells by range.
    QTest::newRow("range of the whole sheet")
        << worksheetXml("<dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"1\">"
                        "<c r=\"A1\"><v>1</v></c></row></sheetData>")
        << QByteArray() << "A1:XFD1048576" << QStringList({"A1=1"});
    // Index 1 selects the second item. Its two runs are joined with the trailing space kept, and
    // the phonetic text is left out.
    QTest::newRow("rich text with phonetic run")
        << worksheetXml(
               "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row></sheetData>")
        << sharedStringsXml(
               "<si><t>zero</t></si><si><r><rPr><b/></rPr><t>東</t></r>"
               "<r><t xml:space=\"preserve\">京 </t></r>"
               "<rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh><phoneticPr fontId=\"1\"/></si>")
        << "A1" << QStringList({"A1=東京 "});
    // _x0009_ stands for a tab. _x005F_ is an escaped underscore, so the text decodes once to
    // _x0041_ and must not go on to become "A". ZZ41 is not hexadecimal and stays as written.
    QTest::newRow("escaped characters")
        << worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                        "<c r=\"B1\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>"
                        "<c r=\"C1\" t=\"inlineStr\"><is><t>_xZZ41_</t></is></c></row></sheetData>")
        << sharedStringsXml("<si><t>a_x0009_b</t></si>") << "A1:C1"
        << QStringList({"A1=a\tb", "B1=_x0041_", "C1=_xZZ41_"});
    // Formula cells give their cached result, not the formula. F1 has a formula but no result, so
    // it is not stored and the dimension ends at E1.
    QTest::newRow("formula, error, boolean and date cells")
        << worksheetXml("<sheetData><row r=\"1\">"
                        "<c r=\"A1\" t=\"str\"><f>B1</f><v>text</v></c>"
                        "<c r=\"B1\" t=\"e\"><v>#N/A</v></c>"
                        "<c r=\"C1\" t=\"b\"><v>0</v></c>"
                        "<c r=\"D1\" t=\"d\"><v>2024-05-01T08:09:10</v></c>"
                        "<c r=\"E1\"><f>1+1</f><v>2</v></c>"
                        "<c r=\"F1\"><f>1/0</f></c></row></sheetData>")
        << QByteArray() << "A1:E1"
        << QStringList({"A1=text", "B1=#N/A", "C1=false", "D1=2024-05-01T08:09:10", "E1=2"});
    // The prefix is bound to the same namespace, so elements have to be matched by namespace and
    // local name, not by the tag as written.
    QTest::newRow("prefixed namespace")
        << QByteArray("<x:worksheet xmlns:x=\"") + mainNs
            + "\"><x:dimension ref=\"A1:B1\"/><x:sheetData><x:row r=\"1\">"
              "<x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\"><x:v>7</x:v></x:c>"
              "</x:row></x:sheetData></x:worksheet>"
        << QByteArray("<x:sst xmlns:x=\"") + mainNs + "\"><x:si><x:t>p</x:t></x:si></x:sst>"
        << "A1:B1" << QStringList({"A1=p", "B1=7"});
    QTest::newRow("empty sheet") << worksheetXml("<dimension ref=\"A1\"/><sheetData/>")
                                 << QByteArray() << "A1" << QStringList();
}

void TestXlsxDocument::readsHandMadeSheets()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(QString, dimension);
    QFETCH(QStringList, cells);

    QBuffer buffer;
    buffer.setData(zipParts(minimalParts(sheet, sharedStrings)));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const Document document(&buffer);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    const Sheet *read = document.sheet("Sheet1");
    QVERIFY(read);
    QCOMPARE(read->dimension().toString(), dimension);

    // Walking the reader's own row and column lists checks their order as well, and shows any cell
    // that should not have been stored.
    QStringList found;
    for (int row : read->rowNumbers()) {
        for (int column : read->columnNumbers(row))
            found << Xlsx::columnName(column) + QString::number(row) + QLatin1Char('=')
                    + read->cellAt(row, column)->value().toString();
    }
    QCOMPARE(found, cells);
}

void TestXlsxDocument::readsPartsNamedFromPackageRoot()
{
    QBuffer buffer;
    // A target with a leading slash counts from the package root. Joined to xl/ like a relative
    // one, it would name a part that does not exist.
    buffer.setData(zipParts(minimalParts(
        worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"),
        QByteArray(), "/xl/worksheets/sheet1.xml")));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const Document document(&buffer);
    QVERIFY2(document.isLoaded(), qPrintable(document.errorString()));
    QCOMPARE(cellText(document.sheet("Sheet1"), "A1"), QString("1"));
}

void TestXlsxDocument::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The reason is a regular expression searched for anywhere in the message, so a fragment is
    // enough.
    QTest::addColumn<QString>("reason");

    const QByteArray goodSheet = worksheetXml(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    const QByteArray goodStrings = sharedStringsXml("<si><t>source</t></si>");
    const Parts good = minimalParts(goodSheet, goodStrings);
    const QByteArray goodZip = zipParts(good);
    // Removes the part but keeps the relationship that refers to it, so the reference leads
    // nowhere.
    auto without = [&](const QString &name) {
        Parts parts = good;
        parts.remove(name);
        return zipParts(parts);
    };
    // Inserting under an existing key replaces that part and leaves the rest of the package good.
    auto with = [&](const QString &name, const QByteArray &content) {
        Parts parts = good;
        parts.insert(name, content);
        return zipParts(parts);
    };

    QTest::newRow("empty file") << QByteArray() << "empty";
    QTest::newRow("text file") << QByteArray("source\tEnglish\nHello\tHello\n") << "not a zip";
    QTest::newRow("cut in half") << goodZip.left(goodZip.size() / 2) << "not a zip";
    // Keeps 30 bytes of the last directory header, less than its fixed 46, and drops the end
    // record behind it.
    QTest::newRow("central directory cut")
        << goodZip.left(goodZip.lastIndexOf("PK\x01\x02") + 30) << "not a zip";
    QTest::newRow("workbook missing") << without("xl/workbook.xml") << "xl/workbook.xml is missing";
    QTest::newRow("workbook relationships missing")
        << without("xl/_rels/workbook.xml.rels") << "workbook.xml.rels is missing";
    QTest::newRow("sheet missing")
        << without("xl/worksheets/sheet1.xml") << "sheet1.xml is missing";
    QTest::newRow("shared strings missing")
        << without("xl/sharedStrings.xml") << "sharedStrings.xml is missing";
    QTest::newRow("sheet not well formed")
        << with("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row></sheetData></worksheet>")
        << "sheet1.xml: .*line 1";
    // The last 20 characters are the whole closing worksheet tag and part of the one before it, so
    // the text stops at "</sh".
    QTest::newRow("sheet cut off")
        << with("xl/worksheets/sheet1.xml", goodSheet.left(goodSheet.size() - 20)) << "sheet1.xml";
    QTest::newRow("workbook not XML") << with("xl/workbook.xml", "PK\x03\x04 binary") << "workbook";
    // The table has one string, so 0 is the only valid index.
    QTest::newRow("shared string out of range")
        << with("xl/worksheets/sheet1.xml",
                worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"
                             "</sheetData>"))
        << "shared string 5 of 1";
    QTest::newRow("cell beyond the sheet") << with(
        "xl/worksheets/sheet1.xml",
        worksheetXml("<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData>"))
                                           << "XFE1";
    QTest::newRow("row 0") << with(
        "xl/worksheets/sheet1.xml",
        worksheetXml("<sheetData><row r=\"0\"><c><v>1</v></c></row></sheetData>"))
                           << "row";
    QTest::newRow("bad number") << with(
        "xl/worksheets/sheet1.xml",
        worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row></sheetData>"))
                                << "bad number";
    // If expanded, b would give ten times ten characters. The expected message shows that the
    // document type declaration is itself the ground for refusal.
    QTest::newRow("entity expansion")
        << with("xl/sharedStrings.xml",
                "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                "<sst><si><t>&b;</t></si></sst>")
        << "document type";
    // The package defines rId1 and rId2, so rId9 leads to no part.
    QTest::newRow("sheet without relationship") << with(
        "xl/workbook.xml", workbookXml("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId9\"/>"))
                                                << "Sheet1";

    // Garbage in the middle of the packed sheet: the stream breaks off or
    // unpacks to something else than was declared.
    QByteArray broken = goodZip;
    // The first match is the name in the local header, and 24 is its length. The 32 bytes
    // overwritten below lie further on, while the central directory stays intact and the entry can
    // still be found.
    const int sheetData = broken.indexOf("xl/worksheets/sheet1.xml") + 24;
    for (int i = sheetData + 8; i < sheetData + 40; ++i)
        broken[i] = char(0xff);
    QTest::newRow("packed data damaged") << broken << "sheet1.xml";

    QByteArray huge = goodZip;
    // 0x7ffffff0 is the 2147483632 of the expected message. A failed QVERIFY leaves this function,
    // so the rows after it would not be added.
    QVERIFY(patchDeclaredSize(&huge, "xl/worksheets/sheet1.xml", 0x7ffffff0));
    QTest::newRow("huge declared size") << huge << "declares 2147483632 bytes";

    QByteArray lying = goodZip;
    // The sheet is longer than 16 bytes, so the mismatch shows only while unpacking.
    QVERIFY(patchDeclaredSize(&lying, "xl/worksheets/sheet1.xml", 16));
    QTest::newRow("declared size too small") << lying << "more than its declared 16 bytes";

    // One MiB above the limit for a part, and declared truthfully, so the declared size is enough
    // to refuse it.
    const qint64 bombSize = Xlsx::Package::maxPartBytes + 1024 * 1024;
    const QByteArray bomb = zipWithLargeEntry(good, "xl/worksheets/sheet1.xml", bombSize);
    QVERIFY(bomb.size() < 1024 * 1024);
    QTest::newRow("packed bomb") << bomb << QString("declares %1 bytes").arg(bombSize);

    QByteArray hiddenBomb = bomb;
    // The small declared size passes the limit, so unpacking itself has to stop once more than
    // 4096 bytes arrive.
    QVERIFY(patchDeclaredSize(&hiddenBomb, "xl/worksheets/sheet1.xml", 4096));
    QTest::newRow("packed bomb under a small declared size")
        << hiddenBomb << "more than its declared 4096 bytes";

    // The zeros alone fill the limit for a package, so the good archive in front of them takes the
    // file over it.
    QTest::newRow("file larger than a workbook may be")
        << goodZip + QByteArray(int(Xlsx::Package::maxPackageBytes), '\0') << "larger than";
}

void TestXlsxDocument::refusesDamagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // Must come before the Document is constructed, as loading emits the warning. QtTest also
    // fails the test if the expected warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot read workbook: "));
    const Document document(&buffer);
    QVERIFY(!document.isLoaded());
    // A refused file must expose no sheets, not even those read before the error.
    QVERIFY(document.sheetNames().isEmpty());
    QVERIFY(!document.sheet("Sheet1"));
    QVERIFY2(document.errorString().contains(QRegularExpression(reason)),
             qPrintable(document.errorString()));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestXlsxDocument)
#include "tst_xlsxdocument.moc"
