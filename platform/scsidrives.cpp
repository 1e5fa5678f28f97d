/*
 * Lists CD-ROM drives by their device names and sends them SCSI commands through the SG_IO ioctl.
 * A name from the list goes to Open, which returns an object owning the descriptor; each Execute
 * on it is one blocking request, and destroying it closes the device.
 */
#include "platform/scsidrives.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class SgioDrive : public ScsiDrive
{
public:
    explicit SgioDrive(int fd) : m_fd(fd) {}
    ~SgioDrive() override { ::close(m_fd); }

    bool Execute(const ScsiCommand &c) override
    {
        // The request header takes a non-const pointer to the command bytes, while the command is
        // const here, hence the copy.
        std::array<std::uint8_t, 10> cdb = c.cdb;
        std::array<std::uint8_t, 32> sense{};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        // A zero length means no data phase, whatever the direction says; otherwise data must
        // point to at least length bytes.
        io.dxfer_direction = c.length == 0                            ? SG_DXFER_NONE
                             : c.direction == ScsiDirection::ToDevice ? SG_DXFER_TO_DEV
                                                                      : SG_DXFER_FROM_DEV;
        io.cmd_len = static_cast<unsigned char>(cdb.size());
        io.cmdp = cdb.data();
        io.dxfer_len = c.length;
        io.dxferp = c.data;
        io.mx_sb_len = static_cast<unsigned char>(sense.size());
        io.sbp = sense.data();
        io.timeout = c.timeoutMs;
        if (::ioctl(m_fd, SG_IO, &io) != 0)
            return false;
        // A successful ioctl only means that the request was carried out; an error of the drive
        // shows in the info flags.
        return (io.info & SG_INFO_OK_MASK) == SG_INFO_OK;
    }

private:
    int m_fd;
};

} // namespace

SgioDrives::SgioDrives(QString deviceFolder) : m_folder(std::move(deviceFolder))
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QStringList SgioDrives::ListCdromDrives()
{
    static const QRegularExpression name(QStringLiteral("^sr[0-9]+$"));
    QStringList drives;
    // QDir lists device nodes only with System. The order is that of the text: sr10 comes before
    // sr2.
    const QStringList entries = QDir(m_folder).entryList(QDir::System | QDir::Files, QDir::Name);
    for (const QString &entry : entries)
        if (name.match(entry).hasMatch())
            drives << entry;
    return drives;
}

std::unique_ptr<ScsiDrive> SgioDrives::Open(const QString &drive)
{
    // Only the drive names the list gives: a name never walks out of the device folder.
    static const QRegularExpression name(QStringLiteral("^sr[0-9]+$"));
    if (!name.match(drive).hasMatch())
        return nullptr;
    // Non-blocking, so that a drive without a medium opens at all.
    const int fd = ::open(QFile::encodeName(m_folder + drive).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<SgioDrive>(fd);
}
