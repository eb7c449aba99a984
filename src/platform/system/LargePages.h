#pragma once

#include <cstddef>

// Asks the system to back a large buffer about to be filled with large pages where it can, so
// that filling it takes far fewer page faults. A hint only: the contents stay as they are, and
// where the system has no such pages nothing changes.
void preferLargePages(void* data, std::size_t bytes) noexcept;
