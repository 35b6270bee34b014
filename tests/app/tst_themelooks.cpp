// Looks the theme sheets give, held as rules in both themes: what a user
// must be able to read and where things must keep clear of an edge.

#include "shelltestsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QtTest>

#include <cmath>

namespace {

// The contrast ratio of two colours as the accessibility guidelines define
// it: 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
            + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What body text needs against its background.
constexpr double readableContrast = 4.5;

const char *themeName(bool light)
{
    return light ? "light" : "dark";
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

private:
    std::unique_ptr<ShellTestFolder> m_folder;
};

void TestThemeLooks::initTestCase()
{
    m_folder = std::make_unique<ShellTestFolder>();
}

void TestThemeLooks::cleanup()
{
    useTheme(false);
}

void TestThemeLooks::fileDialogListsAreReadable_data()
{
    QTest::addColumn<bool>("light");
    for (const bool light : {false, true})
        QTest::newRow(themeName(light)) << light;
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

QTEST_MAIN(TestThemeLooks)
#include "tst_themelooks.moc"
