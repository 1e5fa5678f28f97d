#include "platform/hugepages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(void *block, std::size_t bytes)
{
    constexpr std::uintptr_t huge = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + huge - 1) & ~(huge - 1), to = (start + bytes) & ~(huge - 1);
    if (block == nullptr || to <= from)
        return;
#ifdef MADV_HUGEPAGE
    // Only advice: where the kernel has no huge pages to give, the memory works as before.
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
}
