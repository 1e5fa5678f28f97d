/*
 * Opens a library by its full path, looks up its exports by name and closes it again with the
 * object.
 */
#include "platform/folderlibrary.h"

#include <QFile>
#include <dlfcn.h>

std::unique_ptr<FolderLibrary> FolderLibrary::Open(const QString &folder, const char *file)
{
    const QString path = folder + QLatin1String(file);
    if (folder.isEmpty() || !QFile::exists(path))
        return nullptr;
    // RTLD_NOW makes an unresolved function fail here rather than at a later call.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return std::unique_ptr<FolderLibrary>(new FolderLibrary(handle));
}

FolderLibrary::~FolderLibrary()
{
    ::dlclose(m_handle);
}

void *FolderLibrary::address(const char *name) const
{
    return ::dlsym(m_handle, name);
}
