/*
 * Holds a whole zip file in memory and unpacks single parts from it on request. open() must
 * succeed before any part can be read; it fills m_bytes, over which m_buffer serves as the device
 * that m_zip reads. Sizes are checked before and during unpacking, and the total over all
 * successful reads is kept until the next open().
 */
#include "xlsxpackage.h"

// KZip first: the entry headers expect KArchive to be declared already.
#include <KZip>

#include <KArchiveDirectory>
#include <KArchiveFile>

namespace Xlsx {

namespace {

constexpr qint64 chunkBytes = 64 * 1024;

} // namespace

Package::Package() = default;

// The zip reads through m_buffer, which reads m_bytes. Members are destroyed in reverse order of
// declaration, so m_zip must stay declared after those two.
Package::~Package()
{
    if (m_zip)
        m_zip->close();
}

bool Package::open(QIODevice *device)
{
    // The old zip goes first, while the buffer and bytes it reads from still exist.
    m_zip.reset();
    m_bytes.clear();
    m_unpackedBytes = 0;
    m_error.clear();

    if (!device || !device->isReadable()) {
        m_error = QStringLiteral("the device is not open for reading");
        return false;
    }
    // A sequential device cannot go back and is read from where it stands.
    if (!device->isSequential() && device->pos() != 0 && !device->seek(0)) {
        m_error = QStringLiteral("the device cannot seek to its start");
        return false;
    }
    // Read at most one byte beyond the limit: enough to know the file is too
    // large without holding all of it.
    while (m_bytes.size() <= maxPackageBytes) {
        // The size is tested between chunks, so the bytes held can pass the limit by one chunk at
        // most.
        const QByteArray chunk = device->read(chunkBytes);
        if (chunk.isEmpty())
            break;
        m_bytes.append(chunk);
    }
    if (m_bytes.size() > maxPackageBytes) {
        m_bytes.clear();
        m_error = QStringLiteral("the file is larger than %1 bytes").arg(maxPackageBytes);
        return false;
    }
    if (m_bytes.isEmpty()) {
        m_error = QStringLiteral("the file is empty");
        return false;
    }

    // QBuffer ignores setBuffer() while it is open, which it still is when open() is called a
    // second time.
    m_buffer.close();
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    auto zip = std::make_unique<KZip>(&m_buffer);
    if (!zip->open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("not a zip package (%1)").arg(zip->errorString());
        return false;
    }
    // Set only after the directory was read, so a non-null m_zip means an open package.
    m_zip = std::move(zip);
    return true;
}

bool Package::hasPart(const QString &name) const
{
    if (!m_zip)
        return false;
    const KArchiveEntry *entry = m_zip->directory()->entry(name);
    return entry && entry->isFile();
}

bool Package::readPart(const QString &name, QByteArray *data)
{
    data->clear();
    if (!m_zip) {
        m_error = QStringLiteral("the package is not open");
        return false;
    }
    const KArchiveEntry *entry = m_zip->directory()->entry(name);
    if (!entry || !entry->isFile()) {
        m_error = QStringLiteral("the part %1 is missing").arg(name);
        return false;
    }
    const auto *file = static_cast<const KArchiveFile *>(entry);
    const qint64 declared = file->size();
    if (declared < 0 || declared > maxPartBytes) {
        m_error = QStringLiteral("the part %1 declares %2 bytes, more than %3")
                      .arg(name)
                      .arg(declared)
                      .arg(maxPartBytes);
        return false;
    }
    // Tested before unpacking, so a part that would break the total costs no work. Eight parts of
    // the full 32 MiB use up the 256 MiB.
    if (m_unpackedBytes + declared > maxUnpackedBytes) {
        m_error = QStringLiteral("the parts unpack to more than %1 bytes").arg(maxUnpackedBytes);
        return false;
    }

    // Never trust the declared size for the allocation: a lying header may
    // hide a far larger stream, so unpack in chunks and stop past it.
    std::unique_ptr<QIODevice> device(file->createDevice());
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) {
        m_error = QStringLiteral("the part %1 cannot be unpacked").arg(name);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(int(qMin(declared, chunkBytes)));
    char chunk[chunkBytes];
    for (;;) {
        const qint64 n = device->read(chunk, chunkBytes);
        if (n < 0) {
            m_error = QStringLiteral("the part %1 is damaged").arg(name);
            return false;
        }
        if (n == 0)
            break;
        // Checked before the append, so the result never grows past the declared size.
        if (bytes.size() + n > declared) {
            m_error = QStringLiteral("the part %1 unpacks to more than its declared %2 bytes")
                          .arg(name)
                          .arg(declared);
            return false;
        }
        bytes.append(chunk, int(n));
    }
    if (bytes.size() != declared) {
        m_error = QStringLiteral("the part %1 is truncated (%2 of %3 bytes)")
                      .arg(name)
                      .arg(bytes.size())
                      .arg(declared);
        return false;
    }
    // Only a complete part is charged, and reading the same part again charges it again.
    m_unpackedBytes += declared;
    *data = bytes;
    return true;
}

} // namespace Xlsx
