// What a server sends cannot grow the program: each case runs one
// preparation in a child process (this program, started again) against the
// test's server and reads the child's peak resident memory. The child may
// not map more than 1 GiB, so a download that buffers without bound ends it
// instead of the machine's memory.

#include "packetspec.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <zlib.h>

using Update::PacketSpec;
using Update::PreparationOptions;

Q_DECLARE_METATYPE(TestHttpServer::Response)

namespace {

const char childFlag[] = "--prepare-as-child";
constexpr qint64 peakLimitBytes = 64 * 1000 * 1000;
constexpr rlim_t childAddressSpace = rlim_t(1) << 30;

// The peak resident memory of this process ("VmHWM"), in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Prints the peak and the preparation's error once it has ended.
int prepareAsChild(const QString &url, const QString &workBase)
{
    PreparationOptions options;
    options.publicKey = QByteArray(32, '\x11'); // never reached: no signature is served
    options.workBase = workBase;
    PacketSpec spec(options);
    QEventLoop loop;
    QObject::connect(&spec, &QThread::finished, &loop, &QEventLoop::quit);
    spec.start(url);
    loop.exec();
    QTextStream(stdout) << "peak " << peakResidentBytes() << "\nerror " << spec.error() << '\n';
    return 0;
}

// A gzip stream of `mebibytes` MiB of zeros, about a thousandth of that in
// size: one MiB deflated and flushed so that it stands alone, repeated.
QByteArray gzipOfZeros(int mebibytes)
{
    const QByteArray mebibyte(1 << 20, '\0');
    QByteArray block(64 * 1024, '\0');
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(mebibyte.data()));
    stream.avail_in = uInt(mebibyte.size());
    stream.next_out = reinterpret_cast<Bytef *>(block.data());
    stream.avail_out = uInt(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - int(stream.avail_out));
    deflateEnd(&stream);

    const uLong mebibyteCrc
        = crc32(0, reinterpret_cast<const Bytef *>(mebibyte.constData()), uInt(mebibyte.size()));
    uLong crc = crc32(0, nullptr, 0);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (int i = 0; i < mebibytes; ++i) {
        gzip += block;
        crc = crc32_combine(crc, mebibyteCrc, mebibyte.size());
    }
    gzip += QByteArray("\x03\x00", 2); // the final, empty block
    const quint32 size = quint32(qint64(mebibytes) << 20);
    for (const quint32 value : {quint32(crc), size}) {
        for (int shift = 0; shift < 32; shift += 8)
            gzip += char((value >> shift) & 0xff);
    }
    return gzip;
}

// A child that may map no more than 1 GiB.
class AddressSpaceLimitedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        const struct rlimit limit = {childAddressSpace, childAddressSpace};
        setrlimit(RLIMIT_AS, &limit);
    }
};

} // namespace

class TestDownloadMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peakStaysBounded_data();
    void peakStaysBounded();
};

void TestDownloadMemory::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    qRegisterMetaType<QProcess::ExitStatus>();
    // The bomb must really inflate, or the case would prove nothing.
    const QByteArray bomb = gzipOfZeros(4);
    QByteArray inflated(5 << 20, '\x01');
    z_stream stream {};
    inflateInit2(&stream, 16 + 15);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bomb.data()));
    stream.avail_in = uInt(bomb.size());
    stream.next_out = reinterpret_cast<Bytef *>(inflated.data());
    stream.avail_out = uInt(inflated.size());
    QCOMPARE(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflateEnd(&stream);
    QCOMPARE(qint64(stream.total_out), qint64(4) << 20);
    QCOMPARE(inflated.left(4 << 20), QByteArray(4 << 20, '\0'));
}

void TestDownloadMemory::peakStaysBounded_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");
    // The package address redirects to the one that sends the response.
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<QString>("error");

    // 4 MiB on the wire that a decoding client inflates to 4 GiB.
    TestHttpServer::Response bomb;
    bomb.body = gzipOfZeros(4096);
    bomb.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    QVERIFY(bomb.body.size() < 5 << 20);
    // Kept as sent, it is just a package without a signature.
    const QString unsigned_
        = QStringLiteral("The update package signature could not be downloaded");
    QTest::newRow("gzip bomb") << bomb << false << unsigned_;
    QTest::newRow("gzip bomb after a redirect") << bomb << true << unsigned_;

    TestHttpServer::Response endless;
    endless.mode = TestHttpServer::Response::Endless;
    endless.sendLength = false;
    endless.body = QByteArray(256 * 1024, 'x');
    const QString tooLarge
        = QStringLiteral("The download is larger than the limit of 536870912 bytes.");
    QTest::newRow("endless body") << endless << false << tooLarge;
    QTest::newRow("endless body after a redirect") << endless << true << tooLarge;
}

void TestDownloadMemory::peakStaysBounded()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(bool, redirected);
    QFETCH(QString, error);

    TestHttpServer server;
    QVERIFY(server.start());
    if (redirected) {
        server.setResponse(QStringLiteral("/moved/Corvalis.zip"), response);
        server.redirect(QStringLiteral("/Corvalis.zip"),
                        server.url(QStringLiteral("/moved/Corvalis.zip")));
    } else {
        server.setResponse(QStringLiteral("/Corvalis.zip"), response);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    AddressSpaceLimitedProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    child.start(
        QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(childFlag), server.url(QStringLiteral("/Corvalis.zip")), dir.path()});
    // The server answers from this thread's event loop while the child reads.
    QVERIFY(finished.wait(110000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(1).contains(error), qPrintable(lines.at(1)));
    const qint64 peak = lines.at(0).mid(5).toLongLong();
    qInfo("peak resident memory: %.1f MB", peak / 1e6);
    QVERIFY(peak > 0);
    QVERIFY2(peak < peakLimitBytes, qPrintable(lines.at(0)));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], childFlag) == 0)
        return prepareAsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestDownloadMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadmemory.moc"
