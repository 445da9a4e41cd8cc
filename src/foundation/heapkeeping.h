#pragma once
// How much freed memory the C library's heap keeps for reuse.
#include <cstddef>

// Laying out and painting a score allocate and free many objects, a relayout
// as much as the layout it replaces. The heap keeps up to keptBytes of what
// was freed for the next one instead of handing it back to the system and
// taking each page afresh (a page fault apiece); blocks up to 32 MB come from
// the heap too. Nothing where the C library is not glibc.
void KeepFreedHeap(size_t keptBytes);

// What the program keeps: a spacing change on a large score lays out and frees
// tens of megabytes at a time.
constexpr size_t ProgramKeptHeap = size_t(128) << 20;
