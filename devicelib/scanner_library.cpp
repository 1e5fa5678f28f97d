/*
 * Finds and loads the scanner library beside this one on first use and hands out one shared
 * function table, with a mutex guarding the load and the cached result; a failed load leaves
 * nothing cached.
 */
#include "devicelib/scanner_library.h"

#include "devicelib/debug_log.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace stlx {
namespace {

std::mutex loadMutex;
ScannerLibrary loaded;
bool isLoaded = false;

// The folder of the shared object that holds this function: the device library's own folder.
std::string OwnFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void *>(&OwnFolder), &info) || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    // The slash stays on so the file name can be appended. An empty result makes the loader give
    // up, because dlopen would search the system's paths for a name without a slash.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

const ScannerLibrary *LoadScannerLibrary()
{
    std::lock_guard lock(loadMutex);
    if (isLoaded)
        return &loaded;
    const std::string folder = OwnFolder();
    void *handle = folder.empty() ? nullptr : ::dlopen((folder + kScannerLibraryFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    void *process = handle ? ::dlsym(handle, "OrvProcess") : nullptr;
    if (!process) {
        STLX_ALM("OrvScanner.dll does not exist!");
        if (handle)
            ::dlclose(handle);
        return nullptr;
    }
    loaded.OrvProcess = reinterpret_cast<ScannerLibrary::ProcessFn>(process);
    isLoaded = true;
    return &loaded;
}

} // namespace stlx
