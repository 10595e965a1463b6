/*
 * Keeps one table of module factories per process and shares it between separately built libraries
 * through a named mapping that holds the holder's address. An AutoReg that finds no mapping
 * creates mapping, holder and table, and later ones append to the same table. CreatePlugByName
 * looks the table up afresh on each call and runs the factory stored under the name. The AutoReg
 * destructor that empties the table frees all three. Nothing here takes a lock, so callers must
 * not overlap.
 */
#include "plug/plug_registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/named_mapping.h"
#include "platform/text.h"

namespace {

// The mapping holds one word: the holder's address.
constexpr std::size_t kMappingSize = sizeof(void*);

// A name of 31 characters passes and one of 32 fails, which leaves room for the terminator. An
// empty name passes too, so AddModuleEntry tests for that itself.
bool FitsName(const char* name) { return name && std::strlen(name) < kPlugNameSize; }

// The stored address means something only inside this process, hence the process id in the
// mapping's name. The holder is a heap object, so it stays usable after the caller closes this
// handle.
PlugRegistryHolder* ReadHolder(platform::MappingHandle* mapping) {
  void* view = platform::MapViewOfFile(mapping);
  if (!view) return nullptr;
  PlugRegistryHolder* holder = nullptr;
  std::memcpy(&holder, view, sizeof holder);
  return holder;
}

// The order matters: the table and the creator's handle are both reached through the holder, so
// the holder is deleted last.
void FreeRegistry(const char* suffix) {
  char name[kPlugNameSize];
  if (!BuildRegistryName(name, suffix)) return;
  platform::MappingHandle* mapping = platform::OpenFileMapping(name);
  if (!mapping) return;
  PlugRegistryHolder* holder = ReadHolder(mapping);
  platform::CloseMapping(mapping);
  if (!holder) return;
  delete holder->table;
  platform::CloseMapping(holder->mapping);  // the last handle: the name is free again
  delete holder;
}

}  // namespace

bool BuildRegistryName(char (&buffer)[kPlugNameSize], const char* suffix) {
  std::memset(buffer, 0, sizeof buffer);
  // Process 1234 with "Plug3.0" gives "1234Plug3.0". snprintf returns the length it wanted to
  // write, so a result of 32 or more means the name was cut.
  int written = std::snprintf(buffer, sizeof buffer, "%lu%s", static_cast<unsigned long>(getpid()), suffix);
  return written > 0 && static_cast<std::size_t>(written) < sizeof buffer;
}

Plug::PlugModuleManage* OpenModuleRegistry(const char* suffix) {
  char name[kPlugNameSize];
  if (!BuildRegistryName(name, suffix)) return nullptr;
  platform::MappingHandle* mapping = platform::OpenFileMapping(name);
  if (!mapping) return nullptr;
  PlugRegistryHolder* holder = ReadHolder(mapping);
  platform::CloseMapping(mapping);  // the creator's handle keeps the mapping alive
  return holder ? holder->table : nullptr;
}

// The table field starts null and the caller must set it; until then OpenModuleRegistry answers
// null. The handle stays open inside the holder, because closing it would let the name vanish.
PlugRegistryHolder* CreateModuleRegistry(const char* suffix) {
  char name[kPlugNameSize];
  if (!BuildRegistryName(name, suffix)) return nullptr;
  platform::MappingHandle* mapping = platform::CreateFileMapping(name, kMappingSize);
  if (!mapping) return nullptr;
  void* view = platform::MapViewOfFile(mapping);
  auto* holder = new PlugRegistryHolder{mapping, nullptr};
  std::memcpy(view, &holder, sizeof holder);
  return holder;
}

// The first match wins, so of two entries with one name the older is found. The result points into
// the table, and a later removal can move another entry into that place.
PlugModuleEntry* FindModuleEntry(Plug::PlugModuleManage* table, const char* name) {
  if (!table || !FitsName(name)) return nullptr;
  for (int i = 0; i < table->count && i < kPlugMaxEntries; ++i) {
    if (std::strncmp(table->entries[i].name, name, kPlugNameSize) == 0) return &table->entries[i];
  }
  return nullptr;
}

// Duplicate names are accepted; the newer entry stays hidden behind the older one until that is
// removed.
bool AddModuleEntry(Plug::PlugModuleManage* table, const char* name, PlugFactory factory) {
  if (!table || !factory || !FitsName(name) || name[0] == '\0') return false;
  if (table->count < 0 || table->count >= kPlugMaxEntries) return false;
  PlugModuleEntry& entry = table->entries[table->count];
  platform::WriteFixed(entry.name, name);
  entry.factory = factory;
  ++table->count;
  return true;
}

namespace {
// Needs an index below count. With three entries and index 0, entries 1 and 2 move to 0 and 1,
// count becomes 2 and slot 2 is zeroed.
void RemoveAt(Plug::PlugModuleManage* table, int index) {
  table->entries[index].factory = nullptr;
  for (int i = index; i + 1 < table->count; ++i) table->entries[i] = table->entries[i + 1];
  --table->count;
  std::memset(&table->entries[table->count], 0, sizeof(PlugModuleEntry));
}
}  // namespace

void UnregisterModule(Plug::PlugModuleManage* table, const char* name) {
  PlugModuleEntry* entry = FindModuleEntry(table, name);
  if (entry) RemoveAt(table, static_cast<int>(entry - table->entries));
}

void UnregisterModuleEntry(Plug::PlugModuleManage* table, const char* name, PlugFactory factory) {
  if (!table || !FitsName(name)) return;
  for (int i = 0; i < table->count && i < kPlugMaxEntries; ++i) {
    if (table->entries[i].factory == factory &&
        std::strncmp(table->entries[i].name, name, kPlugNameSize) == 0) {
      RemoveAt(table, i);
      return;
    }
  }
}

I_Plug* CreatePlugByName(const char* name) {
  if (!FitsName(name)) return nullptr;
  char buffer[kPlugNameSize] = {};
  platform::WriteFixed(buffer, name);
  Plug::PlugModuleManage* table = OpenModuleRegistry(kPlugRegistrySuffix);
  if (!table) return nullptr;
  PlugModuleEntry* entry = FindModuleEntry(table, buffer);
  if (!entry || !entry->factory) return nullptr;
  try {
    I_Plug* plug = entry->factory();
    if (!plug) return nullptr;
    if (plug->InitInstance()) return plug;
    // The factory's reference is the only one, so for a PlugModule, whose count starts at 1, this
    // destroys the object.
    plug->Release();
  } catch (...) {
  }
  return nullptr;
}

namespace Plug {

AutoReg::AutoReg(const char* name, PlugFactory factory) : factory_(factory) {
  if (!FitsName(name)) return;
  platform::WriteFixed(name_, name);
  table_ = OpenModuleRegistry(kPlugRegistrySuffix);
  if (!table_) {
    holder_ = CreateModuleRegistry(kPlugRegistrySuffix);
    if (!holder_) return;  // no mapping: this library registers nothing
    created_ = true;
    table_ = new PlugModuleManage{};
    holder_->table = table_;
  }
  registered_ = AddModuleEntry(table_, name_, factory_);
  // A refused first entry, for example one with an empty name, would leave an empty registry
  // behind: the destructor does nothing for an unregistered instance.
  if (!registered_ && created_ && table_->count == 0) {
    FreeRegistry(kPlugRegistrySuffix);
    table_ = nullptr;
    holder_ = nullptr;
  }
}

AutoReg::~AutoReg() {
  if (!registered_) return;
  // The table may have been created by another library; it stays until its last entry goes.
  Plug::PlugModuleManage* table = OpenModuleRegistry(kPlugRegistrySuffix);
  if (!table) return;
  UnregisterModuleEntry(table, name_, factory_);
  if (table->count == 0) FreeRegistry(kPlugRegistrySuffix);
}

}  // namespace Plug
