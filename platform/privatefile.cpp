#include "platform/privatefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CreatePrivateFile(const QString &path, bool truncate, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a link planted under a private file's name is refused, never written through.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0), 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (truncate)
        ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}
