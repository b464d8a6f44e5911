#pragma once
// Advice to the operating system about large native buffers.
#include <cstddef>
#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace vuzad {

// Asks for huge pages under the `bytes` from `data` on, a buffer just
// reserved and about to be filled in one pass. Fresh memory is faulted in a
// page at a time on its first touch; for a store of a million bars (88 MB)
// 4 KiB faults cost more than writing the bars, 2 MiB ones a small part of
// it. Only whole huge pages inside the buffer are advised, so nothing
// outside it changes; where the system has no such advice this does nothing.
inline void advise_huge_pages(const void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    // Advice only: a refusal leaves ordinary pages, and nothing to report.
    if (end > begin) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE));
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

}  // namespace vuzad
