#pragma once
// Counts the heap calls (malloc, calloc, realloc, free and the aligned forms)
// that the calling thread makes between begin and end. The counting file
// replaces the C allocator's entry points for the whole program, so link it
// only into tools. Sanitizer builds keep their own allocator and count
// nothing (heap_calls_counted() is false there).
#include <cstddef>

namespace norva::tools {

bool heap_calls_counted();
void heap_calls_begin();
size_t heap_calls_end();

} // namespace norva::tools
