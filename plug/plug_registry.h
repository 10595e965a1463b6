#pragma once

#include <cstddef>
#include <cstdint>

#include "plug/i_plug.h"

// The per-process module registry. Its layout is a contract between separately built
// libraries and is fixed like a file format; on a 32-bit build every size equals the
// original's. A named mapping "<pid>Plug3.0" holds the address of the holder, whose second
// field points to the table.

constexpr const char* kPlugRegistrySuffix = "Plug3.0";
constexpr std::size_t kPlugNameSize = 32;  // 31 characters and the terminator
constexpr int kPlugMaxEntries = 256;

namespace platform {
struct MappingHandle;
}
namespace Plug {
struct PlugModuleManage;
}

#pragma pack(push, 4)
struct PlugModuleEntry {
  char name[kPlugNameSize];
  PlugFactory factory;
};

struct PlugRegistryHolder {
  platform::MappingHandle* mapping;  // owned; closed when the holder is freed
  Plug::PlugModuleManage* table;
};

namespace Plug {
struct PlugModuleManage {
  PlugModuleEntry entries[kPlugMaxEntries];
  std::int32_t count;  // entries 0..count-1 are in use, in order of registration
};
}  // namespace Plug
#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PlugModuleEntry) == 36);
static_assert(sizeof(PlugRegistryHolder) == 8);
static_assert(sizeof(Plug::PlugModuleManage) == 9220);
static_assert(offsetof(Plug::PlugModuleManage, count) == 9216);
#endif

// Writes "<pid><suffix>" into a zeroed 32-byte buffer. False when it would not fit.
bool BuildRegistryName(char (&buffer)[kPlugNameSize], const char* suffix);

Plug::PlugModuleManage* OpenModuleRegistry(const char* suffix);
PlugRegistryHolder* CreateModuleRegistry(const char* suffix);
PlugModuleEntry* FindModuleEntry(Plug::PlugModuleManage* table, const char* name);
// Appends an entry. Refused (false) for a missing name or factory, a name of 32 characters
// or more, or a full table: nothing is ever written past the table.
bool AddModuleEntry(Plug::PlugModuleManage* table, const char* name, PlugFactory factory);
// Removes the first entry of that name; the entries behind it move down.
void UnregisterModule(Plug::PlugModuleManage* table, const char* name);
// Removes the first entry with both this name and this factory: a library removes only its own.
void UnregisterModuleEntry(Plug::PlugModuleManage* table, const char* name, PlugFactory factory);

// Creates and initialises a module by name; the caller owns its single reference. Null when
// there is no registry, the name is unknown or too long, the factory fails or throws, or
// InitInstance fails (the object is then released once).
I_Plug* CreatePlugByName(const char* name);

namespace Plug {

// One static instance per registering library: registers while the library loads and
// removes its own entry while it unloads. The registry is freed when its last entry goes,
// so a library unloaded out of order never leaves others with a freed table.
class AutoReg {
 public:
  AutoReg(const char* name, PlugFactory factory);
  ~AutoReg();
  AutoReg(const AutoReg&) = delete;
  AutoReg& operator=(const AutoReg&) = delete;

  bool registered() const { return registered_; }

 private:
  char name_[kPlugNameSize] = {};
  bool created_ = false;
  PlugModuleManage* table_ = nullptr;
  PlugRegistryHolder* holder_ = nullptr;
  PlugFactory factory_ = nullptr;
  bool registered_ = false;
};

}  // namespace Plug
