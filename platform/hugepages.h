#pragma once
#include <cstddef>

// Asks the kernel to back a large block of memory with huge pages where it can, so that writing it the
// first time costs one fault per two megabytes instead of one per page. Whole huge pages inside the
// block only; a smaller block, or a system without them, is left as it is.
void AdviseHugePages(void *block, std::size_t bytes);

template <class Vector> void AdviseHugePagesFor(Vector &rows)
{
    AdviseHugePages(rows.data(), rows.capacity() * sizeof(typename Vector::value_type));
}
