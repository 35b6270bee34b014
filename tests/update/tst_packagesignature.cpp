/*
 * Checks the signature functions in Update against keys and packages generated for the run.
 * Table-driven tests cover verification of bytes in memory and the accepted forms of a signature
 * file; two further tests cover a package on disk and the key compiled into the program. The data
 * functions and the tests share one test object, so a signature made while filling a table still
 * fits the key used when its row runs.
 */
#include "packagesignature.h"
#include "testpackages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Update::SignatureCheck;

// Needed so that the enum can be a column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Update::SignatureCheck)

class TestPackageSignature : public QObject
{
    Q_OBJECT

private slots:
    void verification_data();
    void verification();
    void fileVerification();
    void signatureFileForms_data();
    void signatureFileForms();
    void builtInKeyIsTheConfiguredOne();

private:
    // Two independent key pairs: the second makes well-formed signatures that must fail against
    // the first one's public key.
    TestPackages::Signer m_signer;
    TestPackages::Signer m_otherSigner;
};

void TestPackageSignature::verification_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<SignatureCheck>("expected");

    const QByteArray package = TestPackages::standardPackage();
    const QByteArray signature = m_signer.sign(package);
    const QByteArray key = m_signer.publicKey();
    // These sizes are what give the shortened rows below their meaning: 63 bytes is one short of a
    // signature, 31 one short of a key.
    QVERIFY(!package.isEmpty());
    QCOMPARE(signature.size(), 64);
    QCOMPARE(key.size(), 32);

    QByteArray flippedPackage = package;
    // Flips the lowest bit of the middle byte and leaves the length unchanged.
    flippedPackage[flippedPackage.size() / 2]
        = char(flippedPackage.at(flippedPackage.size() / 2) ^ 0x01);
    QByteArray flippedSignature = signature;
    // The signature keeps its 64 bytes, so the expected result is Mismatch and not BadSignature.
    flippedSignature[10] = char(flippedSignature.at(10) ^ 0x80);

    QTest::newRow("valid") << package << signature << key << SignatureCheck::Valid;
    QTest::newRow("one package byte flipped")
        << flippedPackage << signature << key << SignatureCheck::Mismatch;
    QTest::newRow("one signature bit flipped")
        << package << flippedSignature << key << SignatureCheck::Mismatch;
    QTest::newRow("signed with another key")
        << package << m_otherSigner.sign(package) << key << SignatureCheck::Mismatch;
    // A wrong length is expected to be reported apart from a signature that has the right length
    // but does not verify.
    QTest::newRow("signature cut short")
        << package << signature.left(63) << key << SignatureCheck::BadSignature;
    QTest::newRow("no signature") << package << QByteArray() << key << SignatureCheck::BadSignature;
    // An absent key and a key of the wrong length have separate results, NoKey and BadKey.
    QTest::newRow("no key") << package << signature << QByteArray() << SignatureCheck::NoKey;
    QTest::newRow("key of 31 bytes")
        << package << signature << key.left(31) << SignatureCheck::BadKey;
    // Empty data still has a real 64-byte signature, so it must not be treated as a missing
    // package.
    QTest::newRow("empty package signed")
        << QByteArray() << m_signer.sign(QByteArray()) << key << SignatureCheck::Valid;
}

void TestPackageSignature::verification()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, key);
    QFETCH(SignatureCheck, expected);
    QCOMPARE(Update::verifyPackageSignature(data, signature, key), expected);
}

void TestPackageSignature::fileVerification()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray package = TestPackages::standardPackage();
    const QString path = dir.filePath(QStringLiteral("update.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(package);
    // Closing flushes buffered bytes to disk before the file is read back by its path.
    file.close();

    QString error;
    QCOMPARE(Update::verifyPackageFileSignature(path, m_signer.sign(package), m_signer.publicKey(),
                                                &error),
             SignatureCheck::Valid);
    QCOMPARE(Update::verifyPackageFileSignature(path, m_otherSigner.sign(package),
                                                m_signer.publicKey(), &error),
             SignatureCheck::Mismatch);
    // A signature that does not fit leaves the error text empty. The missing file below gives the
    // same Mismatch result, so the text is what tells the two cases apart.
    QVERIFY(error.isEmpty());

    // A missing file is refused with the reason.
    QCOMPARE(Update::verifyPackageFileSignature(dir.filePath(QStringLiteral("missing.zip")),
                                                m_signer.sign(package), m_signer.publicKey(),
                                                &error),
             SignatureCheck::Mismatch);
    QVERIFY(!error.isEmpty());
}

void TestPackageSignature::signatureFileForms_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("decodes");

    const QByteArray raw = m_signer.sign("package");
    QTest::newRow("64 raw bytes") << raw << true;
    // 64 bytes become 88 base64 characters, so length alone separates this form from the raw one.
    QTest::newRow("base64") << raw.toBase64() << true;
    QTest::newRow("base64 with a line end") << raw.toBase64() + "\n" << true;
    QTest::newRow("63 raw bytes") << raw.left(63) << false;
    // Well-formed base64, 84 characters long, that decodes to one byte too few.
    QTest::newRow("base64 of 63 bytes") << raw.left(63).toBase64() << false;
    // Has the 88 characters of a real encoded signature, so it has to be refused for its
    // characters and not for its length.
    QTest::newRow("not base64") << QByteArray(88, '!') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPackageSignature::signatureFileForms()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, decodes);
    const QByteArray decoded = Update::decodeSignatureFile(contents);
    if (decodes)
        QCOMPARE(decoded, m_signer.sign("package"));
    else
        QVERIFY(decoded.isEmpty());
}

// CONFIGURED_UPDATE_KEY has to be defined as a string literal when this is compiled. Which branch
// runs depends on that build setting, so one build exercises just one of them.
void TestPackageSignature::builtInKeyIsTheConfiguredOne()
{
    const QByteArray configured = QByteArrayLiteral(CONFIGURED_UPDATE_KEY);
    const QByteArray builtIn = Update::builtInUpdatePublicKey();
    if (configured.isEmpty()) {
        // No key configured: every package is refused.
        QVERIFY(builtIn.isEmpty());
        // No key is passed here, so the result shows what happens when nothing is built in.
        QCOMPARE(Update::verifyPackageSignature("package", m_signer.sign("package")),
                 SignatureCheck::NoKey);
    } else {
        QCOMPARE(builtIn.size(), 32);
        // The setting may be written as hex or as base64, and matching either decoding is enough.
        // For 32 bytes that is 64 hex digits or 44 base64 characters.
        QVERIFY(builtIn == QByteArray::fromHex(configured)
                || builtIn == QByteArray::fromBase64(configured));
    }
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestPackageSignature)
#include "tst_packagesignature.moc"
