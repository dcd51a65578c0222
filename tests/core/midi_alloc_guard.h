#pragma once
// Counts heap allocations made by the calling thread between begin and end.
// The counting replaces the global operator new of the test executable
// (midi_alloc_guard.cpp), so every test can use it.
namespace midi_alloc_guard
{
void begin();
long end(); // allocations since begin on this thread
} // namespace midi_alloc_guard
