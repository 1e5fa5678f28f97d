#include "updater/filecheck.h"

#include <QtGlobal>

#include <cstring>
#include <elf.h>
#include <zip.h>
#include <zlib.h>

namespace {
// A record of the file at offset, read only when it lies whole inside the file.
template <typename T> bool ReadRecord(const QByteArray &bytes, quint64 offset, T *out)
{
    const quint64 size = quint64(bytes.size());
    if (offset > size || sizeof(T) > size - offset)
        return false;
    std::memcpy(out, bytes.constData() + offset, sizeof(T));
    return true;
}

bool Inside(const QByteArray &bytes, quint64 offset, quint64 length)
{
    const quint64 size = quint64(bytes.size());
    return offset <= size && length <= size - offset;
}

// True when one of the ranges the header and its tables name runs past the end of the file.
template <typename Ehdr, typename Phdr, typename Shdr> bool ElfReachesPastEnd(const QByteArray &bytes)
{
    Ehdr header;
    if (!ReadRecord(bytes, 0, &header))
        return true;
    quint64 sections = header.e_shnum;
    quint64 segments = header.e_phnum;
    if (header.e_shoff != 0) {
        Shdr first;
        if (header.e_shentsize < sizeof(Shdr) || !ReadRecord(bytes, header.e_shoff, &first))
            return true;
        // More than 0xff00 sections or 0xffff segments: the real counts stand in the first section header.
        if (sections == 0)
            sections = first.sh_size;
        if (segments == PN_XNUM)
            segments = first.sh_info;
        if (sections > quint64(bytes.size()) / header.e_shentsize
            || !Inside(bytes, header.e_shoff, sections * header.e_shentsize))
            return true;
        for (quint64 i = 0; i < sections; ++i) {
            Shdr section;
            ReadRecord(bytes, header.e_shoff + i * header.e_shentsize, &section);
            if (section.sh_type != SHT_NULL && section.sh_type != SHT_NOBITS
                && !Inside(bytes, section.sh_offset, section.sh_size))
                return true;
        }
    }
    if (segments > 0) {
        if (header.e_phentsize < sizeof(Phdr) || segments > quint64(bytes.size()) / header.e_phentsize
            || !Inside(bytes, header.e_phoff, segments * header.e_phentsize))
            return true;
        for (quint64 i = 0; i < segments; ++i) {
            Phdr segment;
            ReadRecord(bytes, header.e_phoff + i * header.e_phentsize, &segment);
            if (segment.p_type != PT_NULL && !Inside(bytes, segment.p_offset, segment.p_filesz))
                return true;
        }
    }
    return false;
}

bool ElfIsIncomplete(const QByteArray &bytes)
{
    if (bytes.size() <= EI_DATA)
        return true;
    // Only a file of this computer's byte order is read; another one says nothing we can use.
    constexpr unsigned char ownOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    if (static_cast<unsigned char>(bytes[EI_DATA]) != ownOrder)
        return false;
    switch (static_cast<unsigned char>(bytes[EI_CLASS])) {
    case ELFCLASS64: return ElfReachesPastEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(bytes);
    case ELFCLASS32: return ElfReachesPastEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(bytes);
    default: return false;
    }
}

// True when the archive cannot be opened (its central directory at the end is cut off or damaged) or
// an entry does not give back its recorded size and CRC.
bool ZipIsIncomplete(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return true;
    }
    bool incomplete = false;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && !incomplete; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0
            || (stat.valid & ZIP_STAT_CRC) == 0) {
            incomplete = true;
            break;
        }
        zip_file_t *entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!entry) {
            // An entry we cannot decode (encrypted, an unknown method) says nothing about the length.
            const int code = zip_error_code_zip(zip_get_error(zip));
            incomplete = code != ZIP_ER_NOPASSWD && code != ZIP_ER_COMPNOTSUPP && code != ZIP_ER_ENCRNOTSUPP;
            zip_error_clear(zip);
            continue;
        }
        uLong crc = crc32(0, nullptr, 0);
        zip_uint64_t length = 0;
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer), uInt(n));
            length += zip_uint64_t(n);
        }
        zip_fclose(entry);
        incomplete = n < 0 || length != stat.size || crc != stat.crc;
    }
    zip_discard(zip);
    return incomplete;
}
} // namespace

bool IsIncompleteFile(const QByteArray &bytes)
{
    if (bytes.startsWith(ELFMAG))
        return ElfIsIncomplete(bytes);
    // A local entry first, or the end record of an empty archive.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06"))
        return ZipIsIncomplete(bytes);
    return false;
}
