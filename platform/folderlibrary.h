#pragma once
// A vendor library of the program folder, loaded by its path there and never through the library
// search path; unloaded when the object goes.
#include <QString>
#include <memory>

class FolderLibrary
{
public:
    // Null when the folder is unknown, the file is missing or cannot be loaded.
    static std::unique_ptr<FolderLibrary> Open(const QString &folder, const char *file);
    ~FolderLibrary();
    FolderLibrary(const FolderLibrary &) = delete;
    FolderLibrary &operator=(const FolderLibrary &) = delete;

    template <class F> F symbol(const char *name) const { return reinterpret_cast<F>(address(name)); }

private:
    explicit FolderLibrary(void *handle) : m_handle(handle) {}
    void *address(const char *name) const;
    void *m_handle;
};
