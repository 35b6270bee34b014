// Writes the application's language workbook from the text table.
//
//   corvalis_language_table <texts.tsv> <Language.xlsx>
//
// The table is UTF-8 with LF line ends, one row per line, fields separated by
// tabs. The first line is the header: "Remark", "source", then one column per
// language. Every other non-empty line has exactly as many fields, none empty.
// Inside a field "\n" stands for a line feed, "\t" for a tab and "\\" for a
// backslash; any other backslash is an error. Blanks are kept as written. No
// field may hold "_xHHHH_" (H a hex digit): the workbook's cells read that as
// a coded character. A
// source text may appear on several lines (under different remarks) only
// with the same translations, because the translator looks texts up without
// their context. One row must have the source "Localization".
//
// Any fault is reported as "file:line: message" and exits with 1; the
// workbook is then neither written nor left half-written.

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One data line after splitting and unescaping. parseTable lets a row through only with as many
// fields as the header, so fields[1] is its source and fields[i] belongs to header[i].
struct Row
{
    // Counted from 1 in the text file, header and empty lines included, so messages point at the
    // right place even when the fault shows up only in the second pass or while the workbook is
    // written.
    int line = 0;
    std::vector<std::string> fields;
};

// The whole table once it has passed the checks. The workbook writer relies on the header having
// at least three columns and does not look again.
struct Table
{
    // The names as split from the first line; unlike the row fields they do not go through
    // unescape.
    std::vector<std::string> header;
    std::vector<Row> rows;
};

// Ends the parse at the first fault. It knows only the line; main puts the file name in front when
// it prints the message.
class TableError
{
public:
    TableError(int line, std::string message)
        : line(line)
        , message(std::move(message))
    {
    }
    int line;
    std::string message;
};

// The longest text a workbook cell holds, in characters.
constexpr std::size_t maxCellCharacters = 32767;

// Offset of the first byte that is not well-formed UTF-8, or npos.
std::size_t invalidUtf8Offset(const std::string &text)
{
    // Walks from lead byte to lead byte. The lead byte gives the length and the first bits of the
    // code, and each following byte adds six more. For C3 A9 the code starts as 3 and becomes 3 *
    // 64 + 41 = 233, which is above the minimum of 0x80 for two bytes.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned int min = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            code = c & 0x07;
        } else {
            // A continuation byte, or a byte from 0xF8 up, cannot begin a character.
            return i;
        }
        // The text ends inside the character. Testing this first keeps the loop below from reading
        // past the end.
        if (i + length > n)
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (d & 0x3F);
        }
        // Refuses codes written with more bytes than they need (C0 80 gives 0, below the minimum
        // of 0x80), codes past the end of Unicode, and the surrogate range, which UTF-8 must not
        // encode.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string::npos;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Offset of the first "_xHHHH_" (H a hex digit), or npos. A workbook reader
// decodes such a sequence into the character it codes, so a cell holding one
// would never read back as the text written.
std::size_t codedCharacterOffset(const std::string &text)
{
    // The sequence is seven bytes long: "_x" at 0 and 1, four digits at 2 to 5, "_" at 6. Adding
    // to i instead of subtracting 7 from the size matters for shorter texts, where the unsigned
    // difference would wrap round to a huge number.
    for (std::size_t i = 0; i + 7 <= text.size(); ++i) {
        if (text[i] == '_' && text[i + 1] == 'x' && text[i + 6] == '_'
            && std::all_of(text.begin() + long(i) + 2, text.begin() + long(i) + 6, isHexDigit))
            return i;
    }
    return std::string::npos;
}

// Counts the bytes that start a character, so a letter of two bytes or a sign of four counts once.
// This holds only for well-formed UTF-8, which parseTable checks before it gets here.
std::size_t characterCount(const std::string &utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Gives one field more than there are tabs and keeps empty ones, so "a", tab, tab, "b" yields
// three fields with an empty one in the middle. Even an empty line yields one field.
std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Reads left to right and takes a backslash together with the character after it. Two backslashes
// followed by "n" therefore become one backslash and an "n", not a line feed. The line and column
// serve only the error message.
std::string unescape(const std::string &field, int line, const std::string &column)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A backslash at the very end of the field has no partner; the zero sends it to the
        // default case, where the message shows the backslash alone.
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        switch (next) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            throw TableError(line,
                             "the " + column + " field has the unknown escape \"\\"
                                 + std::string(next ? 1 : 0, next) + "\" (use \\n, \\t or \\\\)");
        }
        // Steps over the second character of the escape; the loop itself steps over the backslash.
        ++i;
    }
    return text;
}

// Folds only A to Z. Bytes of other letters must match exactly, so the result does not depend on
// the locale.
bool equalsIgnoringAsciiCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Line feeds and tabs become blanks so that a message stays on one line.
std::string quoted(const std::string &text)
{
    std::string shown = text.size() > 60 ? text.substr(0, 57) + "..." : text;
    for (char &c : shown) {
        if (c == '\n' || c == '\t')
            c = ' ';
    }
    return "\"" + shown + "\"";
}

// Works in two passes: the first checks each line by itself and collects the rows, the second
// compares rows with each other. The content is taken by value because a byte order mark is cut
// from it.
Table parseTable(std::string content)
{
    // Without this the mark would stick to the first header name, and "Remark" would not be
    // recognised.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    const std::size_t bad = invalidUtf8Offset(content);
    if (bad != std::string::npos) {
        const int line = 1 + int(std::count(content.begin(), content.begin() + long(bad), '\n'));
        throw TableError(line, "the text is not valid UTF-8");
    }

    Table table;
    // Points into table.rows, so it may be filled only when no more rows are added; a growing
    // vector would move them and leave the pointers dangling.
    std::map<std::string, const Row *> firstBySource;
    bool hasLocalization = false;
    int lineNumber = 0;
    std::size_t start = 0;
    // A line feed at the end of the file does not start another line, and a last line without one
    // is still read: end is then the content size and start moves beyond it.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        if (line.find('\r') != std::string::npos)
            throw TableError(lineNumber, "carriage return found; save the table with LF line ends");
        if (lineNumber == 1) {
            table.header = splitTabs(line);
            if (table.header.size() < 3 || table.header[0] != "Remark"
                || table.header[1] != "source")
                throw TableError(lineNumber,
                                 "the header must be \"Remark\", \"source\" and at "
                                 "least one language, separated by tabs");
            for (std::size_t i = 2; i < table.header.size(); ++i) {
                if (table.header[i].empty())
                    throw TableError(lineNumber, "a language column has no name");
                // Starts at 0, so a language can be named neither like another one nor "Remark" or
                // "source".
                for (std::size_t k = 0; k < i; ++k) {
                    if (table.header[k] == table.header[i])
                        throw TableError(lineNumber,
                                         "the column " + quoted(table.header[i]) + " is twice");
                }
            }
            continue;
        }
        // The line has been counted already, so later numbers stay right. A line holding only
        // blanks is not empty and fails the field count below.
        if (line.empty())
            continue;

        Row row;
        row.line = lineNumber;
        const std::vector<std::string> raw = splitTabs(line);
        if (raw.size() != table.header.size())
            throw TableError(lineNumber,
                             "expected " + std::to_string(table.header.size())
                                 + " tab-separated fields, found " + std::to_string(raw.size()));
        // The checks look at the unescaped text, since that is what the cell will hold: a field
        // consisting of the escape for a line feed is not empty and counts as one character.
        for (std::size_t i = 0; i < raw.size(); ++i) {
            std::string text = unescape(raw[i], lineNumber, table.header[i]);
            if (text.empty())
                throw TableError(lineNumber, "the " + table.header[i] + " field is empty");
            const std::size_t coded = codedCharacterOffset(text);
            if (coded != std::string::npos)
                throw TableError(lineNumber,
                                 "the " + table.header[i] + " field holds "
                                     + quoted(text.substr(coded, 7))
                                     + ", which the workbook would read as a coded character");
            if (characterCount(text) > maxCellCharacters)
                throw TableError(lineNumber,
                                 "the " + table.header[i] + " field is longer than a cell holds");
            row.fields.push_back(std::move(text));
        }
        table.rows.push_back(std::move(row));
    }
    // Reached only when there was no line at all, because splitTabs gives even an empty first line
    // one field.
    if (table.header.empty())
        throw TableError(1, "the table is empty; it needs its header line");

    for (const Row &row : table.rows) {
        const std::string &source = row.fields[1];
        if (equalsIgnoringAsciiCase(source, "Localization"))
            hasLocalization = true;
        // The first row with a source is the reference for all later ones. Comparing with it alone
        // is enough: rows that equal the same row equal each other.
        const auto found = firstBySource.find(source);
        if (found == firstBySource.end()) {
            firstBySource.emplace(source, &row);
            continue;
        }
        const Row &first = *found->second;
        // Starts at the first language, as the remarks of repeated sources may differ.
        for (std::size_t i = 2; i < row.fields.size(); ++i) {
            if (row.fields[i] != first.fields[i])
                throw TableError(row.line,
                                 "the source " + quoted(source) + " has another " + table.header[i]
                                     + " text on line " + std::to_string(first.line)
                                     + "; the translator finds a text by its "
                                       "source alone, so both must agree");
        }
    }
    if (!hasLocalization)
        throw TableError(lineNumber,
                         "no \"Localization\" row naming each language in its "
                         "own script");
    return table;
}

// Reports the failure and hands it on as false, so the steps of writeWorkbook can be chained and
// stop at the first error.
bool check(lxw_error error, const std::string &what)
{
    if (error == LXW_NO_ERROR)
        return true;
    std::cerr << "corvalis_language_table: " << what << ": " << lxw_strerror(error) << "\n";
    return false;
}

// Once the workbook exists, every path runs through workbook_close, which writes the file and
// frees the workbook with its sheet and formats. The result is true only if all steps and the
// closing succeeded.
bool writeWorkbook(const Table &table, const std::string &path)
{
    lxw_workbook *workbook = workbook_new(path.c_str());
    if (!workbook) {
        std::cerr << "corvalis_language_table: cannot create " << path << "\n";
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Language");
    lxw_format *headerFormat = workbook_add_format(workbook);
    format_set_bold(headerFormat);
    lxw_format *textFormat = workbook_add_format(workbook);
    format_set_text_wrap(textFormat);
    format_set_align(textFormat, LXW_ALIGN_VERTICAL_TOP);

    // A missing sheet makes ok false, and every later use of the sheet is skipped through it.
    bool ok = sheet != nullptr;
    const auto lastColumn = lxw_col_t(table.header.size() - 1);
    ok = ok && check(worksheet_set_column(sheet, 0, 0, 24, textFormat), "column widths");
    ok = ok && check(worksheet_set_column(sheet, 1, lastColumn, 48, textFormat), "column widths");
    for (std::size_t c = 0; ok && c < table.header.size(); ++c)
        ok = check(
            worksheet_write_string(sheet, 0, lxw_col_t(c), table.header[c].c_str(), headerFormat),
            "header");
    // Data row r goes to sheet row r + 1, below the header. The cells carry no format of their own
    // and so take the one set for their column.
    for (std::size_t r = 0; ok && r < table.rows.size(); ++r) {
        const Row &row = table.rows[r];
        for (std::size_t c = 0; ok && c < row.fields.size(); ++c)
            ok = check(worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                              row.fields[c].c_str(), nullptr),
                       "line " + std::to_string(row.line));
    }
    if (ok) {
        // Keeps the header row and the first two columns, remark and source, in view while
        // scrolling.
        worksheet_freeze_panes(sheet, 1, 2);
        // The last row index equals the number of rows, because the header takes index 0: ten rows
        // end at index 10.
        ok = check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(table.rows.size()), lastColumn),
                   "filter");
    }
    const lxw_error closed = workbook_close(workbook);
    // The closing error is checked first so that it is printed even when an earlier step has
    // already failed.
    return check(closed, "writing " + path) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: corvalis_language_table <texts.tsv> <Language.xlsx>\n";
        return 2;
    }
    const std::string tablePath = argv[1];
    const std::string workbookPath = argv[2];
    // In the same directory as the target, so the final rename stays within one file system.
    const std::string partialPath = workbookPath + ".part";

    // Binary mode keeps carriage returns from being translated away before parseTable can report
    // them.
    std::ifstream in(tablePath, std::ios::binary);
    if (!in) {
        std::cerr << tablePath << ": cannot be read\n";
        return 1;
    }
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());

    Table table;
    try {
        table = parseTable(content);
    } catch (const TableError &error) {
        std::cerr << tablePath << ":" << error.line << ": error: " << error.message << "\n";
        // An older workbook goes too, so that it is not taken for the result of this table.
        std::remove(workbookPath.c_str());
        return 1;
    }

    // Written beside the target and moved over it only when whole, so a
    // failed run never leaves a workbook the application would half read.
    std::remove(partialPath.c_str());
    if (!writeWorkbook(table, partialPath)) {
        std::remove(partialPath.c_str());
        std::remove(workbookPath.c_str());
        return 1;
    }
    if (std::rename(partialPath.c_str(), workbookPath.c_str()) != 0) {
        std::cerr << "corvalis_language_table: cannot move " << partialPath << " to "
                  << workbookPath << "\n";
        std::remove(partialPath.c_str());
        return 1;
    }
    return 0;
}
