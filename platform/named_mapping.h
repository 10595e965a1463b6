#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Named shared memory for one process. The table lives in this process only: no other
// process can see, create or plant a mapping, so a name can be trusted once found.
// A mapping lives while at least one handle to it is open, like its system namesake.
struct MappingHandle;

// Creates a zero-filled mapping of `size` bytes. Returns null when the name exists already
// (the caller then opens it) or when `size` is 0.
MappingHandle* CreateFileMapping(const std::string& name, std::size_t size);
// Opens an existing mapping; null when there is none.
MappingHandle* OpenFileMapping(const std::string& name);
// The mapping's memory; valid while any handle to it is open.
void* MapViewOfFile(MappingHandle* handle);
std::size_t MappingSize(MappingHandle* handle);
// Closes one handle; the memory is freed with the last one.
void CloseMapping(MappingHandle* handle);

}  // namespace platform
