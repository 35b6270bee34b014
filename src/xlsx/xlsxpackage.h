#pragma once

// The zip container of a workbook, read into memory and unpacked part by part
// within fixed budgets, so a damaged or hostile file costs bounded memory.

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>

class KZip;

namespace Xlsx {

class Package
{
public:
    // A workbook file larger than this is refused unread.
    static constexpr qint64 maxPackageBytes = 64 * 1024 * 1024;
    // One unpacked part (workbook, sheet, shared strings) at most.
    static constexpr qint64 maxPartBytes = 32 * 1024 * 1024;
    // All parts of one workbook together at most.
    static constexpr qint64 maxUnpackedBytes = 256 * 1024 * 1024;

    Package();
    ~Package();
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // Reads the whole device (from its start when it can seek) and opens the
    // zip directory. The device must be open for reading.
    bool open(QIODevice *device);

    bool hasPart(const QString &name) const;
    // Unpacks a part; false with errorString() when it is missing, declares or
    // unpacks to more than the budget, or does not unpack to its declared size.
    bool readPart(const QString &name, QByteArray *data);

    QString errorString() const { return m_error; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<KZip> m_zip;
    qint64 m_unpackedBytes = 0;
    QString m_error;
};

} // namespace Xlsx
