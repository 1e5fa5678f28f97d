#pragma once
// CD-ROM drives reached by SCSI pass-through. Terminals attached by USB show up as such a drive and
// are spoken to with vendor commands; on Linux the drives are /dev/sr* and the commands go through
// the SG_IO request of the SCSI generic driver (the program needs read and write access to the
// drive, usually through the group that owns it).
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

enum class ScsiDirection { ToDevice, FromDevice };

// One ten-byte command with its data phase.
struct ScsiCommand
{
    std::array<std::uint8_t, 10> cdb{};
    ScsiDirection direction = ScsiDirection::FromDevice;
    std::uint8_t *data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t timeoutMs = 2000;
};

class ScsiDrive
{
public:
    virtual ~ScsiDrive() = default;
    // True when the command went through and the drive reported no error.
    virtual bool Execute(const ScsiCommand &command) = 0;
};

class ScsiDrives
{
public:
    virtual ~ScsiDrives() = default;
    // The names of the CD-ROM drives present.
    virtual QStringList ListCdromDrives() = 0;
    // The drive opened for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<ScsiDrive> Open(const QString &drive) = 0;
};

// The drives of a device folder (/dev/ unless a test names another): every "sr<number>" in it.
class SgioDrives : public ScsiDrives
{
public:
    explicit SgioDrives(QString deviceFolder = QStringLiteral("/dev/"));
    QStringList ListCdromDrives() override;
    std::unique_ptr<ScsiDrive> Open(const QString &drive) override;

private:
    QString m_folder;
};
