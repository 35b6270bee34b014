#pragma once

// What the allocator holds, as against what the kernel counts as resident:
// memory that is freed but kept by malloc for reuse (or split into pieces too
// small to give back) raises the resident figure without being a leak.

#include "processstats.h"

#include <malloc.h>

namespace bench {

// Bytes handed out by malloc and not yet freed, over all arenas: small blocks
// and those mapped on their own.
inline double heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Bytes malloc holds free for reuse, over all arenas.
inline double heapFreeBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.fordblks);
}

// Resident memory in MB once the allocator has given back to the system what
// it can.
inline double trimmedRssMb()
{
    malloc_trim(0);
    return statusKb("VmRSS") / 1024.0;
}

} // namespace bench
