// A mount namespace of the test's own, so the file systems a test mounts are seen by nobody else.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <sched.h>
#include <sys/mount.h>

namespace testsupport {

// Leaves the calling process in a private mount namespace in which `folder` may be mounted over.
// Making "/" private is the usual way; in a chroot "/" is no mount point and that is refused, so the
// folder is bound onto itself and made private instead. Returns an empty string or what failed.
inline std::string EnterPrivateMountSpace(const char *folder)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("a mount namespace of its own needs root: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return {};
    if (errno != EINVAL)
        return std::string("making / private: ") + std::strerror(errno);
    if (::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0)
        return std::string("binding the folder onto itself: ") + std::strerror(errno);
    if (::mount(nullptr, folder, nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the folder private: ") + std::strerror(errno);
    return {};
}

} // namespace testsupport
