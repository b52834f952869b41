#pragma once
// Memory for a large picture that is written right after it is had. Fresh memory costs a page
// fault per small page on first touch, and on a virtual machine with shadow page tables that costs
// more than writing the picture: where the system offers them, the memory comes in huge pages.

#include <cstddef>

namespace cv {

// `bytes` of uninitialised memory, or null when there are none to have (or `bytes` is 0). Give it
// back with freeLargeMemory.
void* largeMemory(std::size_t bytes);
void freeLargeMemory(void* memory);

} // namespace cv
