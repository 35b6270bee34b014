// Keeping Qt's xcb platform from loading OpenGL, and leaving the user's own
// choice of an integration alone.

#include "xcbopengl.h"

#include <QtTest>

#include <optional>

// Runs Platform::avoidOpenGlOnXcb() once per data row against a prepared QT_XCB_GL_INTEGRATION and
// checks what the variable holds afterwards. The variable belongs to the whole process, so the
// value found at construction stays in m_saved and cleanup() puts it back after each row.
class TestXcbOpenGl : public QObject
{
    Q_OBJECT

private slots:
    void integrationChoice_data();
    void integrationChoice();
    void cleanup();

private:
    // The optional keeps unset apart from set but empty, which compare equal as byte arrays.
    std::optional<QByteArray> m_saved = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")
        ? std::optional<QByteArray>(qgetenv("QT_XCB_GL_INTEGRATION"))
        : std::nullopt;
};

void TestXcbOpenGl::cleanup()
{
    if (m_saved)
        qputenv("QT_XCB_GL_INTEGRATION", *m_saved);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");
}

void TestXcbOpenGl::integrationChoice_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("unset") << false << QByteArray() << QByteArray("none");
    QTest::newRow("GLX chosen") << true << QByteArray("xcb_glx") << QByteArray("xcb_glx");
    QTest::newRow("EGL chosen") << true << QByteArray("xcb_egl") << QByteArray("xcb_egl");
    QTest::newRow("none chosen") << true << QByteArray("none") << QByteArray("none");
    // Set, but to nothing: Qt's own choice, which the user asked for.
    QTest::newRow("set empty") << true << QByteArray("") << QByteArray("");
}

void TestXcbOpenGl::integrationChoice()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    if (set)
        qputenv("QT_XCB_GL_INTEGRATION", before);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");

    Platform::avoidOpenGlOnXcb();
    // Checked apart from the value: an unset variable also reads as an empty array, so the "set
    // empty" row would pass the comparison below even with the variable gone.
    QVERIFY(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), after);
}

QTEST_GUILESS_MAIN(TestXcbOpenGl)
#include "tst_xcbopengl.moc"
