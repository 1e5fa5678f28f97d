/*
 * Finds a named stream in a compound file and returns its bytes. ReadHeader must succeed first: it
 * sets the sector size and count and loads m_fat, which gives for each sector the next one in its
 * chain. ReadStream then follows the directory's chain, looks for the name, and collects the data
 * through m_fat or, for small streams, through the mini sector table. Each step returns false on
 * failure, and the reason reaches the caller through the shared error string.
 */
#include "platform/compoundfile.h"

#include <QList>

#include <cstring>

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFEu;
constexpr int HeaderFatEntries = 109;
constexpr int DirectoryEntryBytes = 128;
constexpr int MiniSectorBytes = 64;

// Numbers are put together byte by byte, low byte first, so neither alignment nor the host's byte
// order matters. The caller must make sure the bytes at this offset exist.
quint16 U16(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 U32(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

class CompoundFile
{
public:
    CompoundFile(const QByteArray &file, QString &error) : m_file(file), m_error(error) {}

    bool ReadHeader()
    {
        if (m_file.size() < 512 || std::memcmp(m_file.constData(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return Fail(QStringLiteral("not a compound file"));
        // The sector size is stored as a power of two: 9 gives 512 bytes, 12 gives 4096. The mini
        // sector shift must be 6, which is the 64 of MiniSectorBytes.
        const int shift = U16(m_file, 0x1E);
        if ((shift != 9 && shift != 12) || U16(m_file, 0x20) != 6)
            return Fail(QStringLiteral("a compound file with odd sector sizes"));
        m_sectorBytes = qsizetype(1) << shift;
        // A file of 5120 bytes with 512-byte sectors has 10 - 1 = 9 sectors. Sector n starts at (n
        // + 1) * m_sectorBytes, and a partial sector at the end is not counted, so a number below
        // m_sectors lies wholly in the file.
        m_sectors = m_file.size() / m_sectorBytes - 1; // the header takes the first sector's place
        if (m_sectors <= 0)
            return Fail(QStringLiteral("a compound file without sectors"));
        m_firstDirectory = U32(m_file, 0x30);
        m_miniCutoff = U32(m_file, 0x38);
        m_firstMiniFat = U32(m_file, 0x3C);
        return ReadFat(U32(m_file, 0x2C), U32(m_file, 0x44), U32(m_file, 0x48));
    }

    // The bytes of the chain from start, cut to size.
    bool ReadChain(quint32 start, quint64 size, qint64 maxBytes, QByteArray &out)
    {
        // Checked before the reserve below, so that a false size cannot ask for a huge allocation.
        if (qint64(size) > maxBytes || size > quint64(m_sectors) * quint64(m_sectorBytes))
            return Fail(QStringLiteral("a stream larger than the file"));
        out.clear();
        out.reserve(qsizetype(size));
        quint32 sector = start;
        // A chain without a loop visits no sector twice, so more than m_sectors steps means it
        // loops. A size of 1000 takes two sectors of 512 bytes, and the 1024 bytes are then cut to
        // 1000; a size of 0 never looks at start.
        for (qsizetype steps = 0; quint64(out.size()) < size; ++steps) {
            if (sector == EndOfChain || sector >= quint32(m_sectors) || steps >= m_sectors || sector >= quint32(m_fat.size()))
                return Fail(QStringLiteral("a broken sector chain"));
            out.append(m_file.constData() + (qsizetype(sector) + 1) * m_sectorBytes, m_sectorBytes);
            sector = m_fat.at(sector);
        }
        out.truncate(qsizetype(size));
        return true;
    }

    bool ReadStream(const QStringList &names, qint64 maxBytes, QByteArray &out)
    {
        QByteArray directory;
        if (!ReadWholeChain(m_firstDirectory, directory))
            return false;
        if (directory.size() < DirectoryEntryBytes)
            return Fail(QStringLiteral("a compound file without a directory"));
        // The first directory entry is the root, whose start and size describe the mini stream
        // that holds the small streams.
        const quint32 miniStreamStart = U32(directory, 116);
        const quint64 miniStreamSize = U32(directory, 120);
        for (qsizetype at = 0; at + DirectoryEntryBytes <= directory.size(); at += DirectoryEntryBytes) {
            if (directory.at(at + 66) != 2) // streams only
                continue;
            // The length counts bytes and includes the closing zero: "Book" is stored as 10, and
            // 10 / 2 - 1 gives 4 characters. The cap of 64 is the width of the name field.
            const int nameBytes = std::min<int>(U16(directory, at + 64), 64);
            if (nameBytes < 2)
                continue;
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(directory.constData() + at), nameBytes / 2 - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                continue;
            const quint32 start = U32(directory, at + 116);
            const quint64 size = U32(directory, at + 120);
            // The size alone decides where start points: into the file's sectors from the cutoff
            // up, into the mini stream below it. With a cutoff of 4096, a stream of 4095 bytes is
            // a mini one.
            if (size >= m_miniCutoff)
                return ReadChain(start, size, maxBytes, out);
            QByteArray miniStream;
            QByteArray miniFat;
            if (!ReadChain(miniStreamStart, miniStreamSize, maxBytes, miniStream) || !ReadWholeChain(m_firstMiniFat, miniFat))
                return false;
            return ReadMiniChain(miniStream, miniFat, start, size, out);
        }
        return Fail(QStringLiteral("no workbook stream in the file"));
    }

private:
    bool Fail(const QString &reason)
    {
        // The first reason is kept, so error must be empty on entry for a new one to be recorded.
        if (m_error.isEmpty())
            m_error = reason;
        return false;
    }

    bool ReadFat(quint32 fatSectors, quint32 firstDifat, quint32 difatSectors)
    {
        // Bounds the lists built below by the size of the file.
        if (fatSectors > quint32(m_sectors))
            return Fail(QStringLiteral("a broken sector table"));
        QList<quint32> fatSectorList;
        // The 109 entries from 0x4C end exactly at byte 512, the least size ReadHeader accepts.
        for (int i = 0; i < HeaderFatEntries && quint32(fatSectorList.size()) < fatSectors; ++i)
            fatSectorList << U32(m_file, 0x4C + 4 * i);
        quint32 difat = firstDifat;
        // The last slot of such a sector links to the next one: 512 bytes give 127 entries and a
        // link at byte 508.
        const int perDifat = int(m_sectorBytes / 4) - 1;
        // Each turn adds at least one entry, so the walk ends at fatSectors even when the links
        // form a loop.
        for (quint32 n = 0; n < difatSectors && quint32(fatSectorList.size()) < fatSectors; ++n) {
            if (difat >= quint32(m_sectors))
                return Fail(QStringLiteral("a broken sector table"));
            const qsizetype base = (qsizetype(difat) + 1) * m_sectorBytes;
            for (int i = 0; i < perDifat && quint32(fatSectorList.size()) < fatSectors; ++i)
                fatSectorList << U32(m_file, base + 4 * i);
            difat = U32(m_file, base + 4 * perDifat);
        }
        if (quint32(fatSectorList.size()) < fatSectors)
            return Fail(QStringLiteral("a broken sector table"));
        for (quint32 sector : fatSectorList) {
            if (sector >= quint32(m_sectors))
                return Fail(QStringLiteral("a broken sector table"));
            const qsizetype base = (qsizetype(sector) + 1) * m_sectorBytes;
            // The order of the list must be kept, because the position in m_fat is the sector
            // number: with 128 entries per sector, sector 130 is slot 2 of the second table
            // sector.
            for (qsizetype i = 0; i < m_sectorBytes / 4; ++i)
                m_fat << U32(m_file, base + 4 * i);
        }
        return true;
    }

    // A chain whose length only its end tells (the directory, the mini sector table).
    bool ReadWholeChain(quint32 start, QByteArray &out)
    {
        out.clear();
        quint32 sector = start;
        // Without a size to stop at, the end mark is the only regular way out, and the step count
        // ends a chain that loops.
        for (qsizetype steps = 0; sector != EndOfChain; ++steps) {
            if (sector >= quint32(m_sectors) || sector >= quint32(m_fat.size()) || steps >= m_sectors)
                return Fail(QStringLiteral("a broken sector chain"));
            out.append(m_file.constData() + (qsizetype(sector) + 1) * m_sectorBytes, m_sectorBytes);
            sector = m_fat.at(sector);
        }
        return true;
    }

    bool ReadMiniChain(const QByteArray &miniStream, const QByteArray &miniFat, quint32 start, quint64 size, QByteArray &out)
    {
        const qsizetype miniSectors = miniStream.size() / MiniSectorBytes;
        const qsizetype fatEntries = miniFat.size() / 4;
        out.clear();
        quint32 sector = start;
        for (qsizetype steps = 0; quint64(out.size()) < size; ++steps) {
            // The end mark is larger than any count here, so a chain that ends before size is
            // reached fails in this check too.
            if (sector >= quint32(miniSectors) || sector >= quint32(fatEntries) || steps >= miniSectors)
                return Fail(QStringLiteral("a broken mini sector chain"));
            // Mini sectors have no header before them, so number n starts at n * 64, without the +
            // 1 used for file sectors.
            out.append(miniStream.constData() + qsizetype(sector) * MiniSectorBytes, MiniSectorBytes);
            sector = U32(miniFat, qsizetype(sector) * 4);
        }
        out.truncate(qsizetype(size));
        return true;
    }

    // Both are references: the file's bytes and the error string must outlive this object.
    const QByteArray &m_file;
    QString &m_error;
    qsizetype m_sectorBytes = 512;
    qsizetype m_sectors = 0;
    quint32 m_firstDirectory = EndOfChain;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstMiniFat = EndOfChain;
    QList<quint32> m_fat;
};

} // namespace

QByteArray ReadCompoundStream(const QByteArray &file, const QStringList &names, qint64 maxBytes, QString &error)
{
    CompoundFile compound(file, error);
    QByteArray stream;
    // An empty result can also be a stream of size 0; only error tells the two apart.
    if (!compound.ReadHeader() || !compound.ReadStream(names, maxBytes, stream))
        return {};
    return stream;
}
