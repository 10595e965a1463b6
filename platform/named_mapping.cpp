#include "platform/named_mapping.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

struct MappingHandle {
  std::string name;
};

namespace {

struct Mapping {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
  int handles = 0;
};

struct MappingTable {
  std::mutex mutex;  // guards mappings
  std::map<std::string, Mapping> mappings;
};

MappingTable& Table() {
  static MappingTable* table = new MappingTable;  // outlives every library's finalisers
  return *table;
}

}  // namespace

MappingHandle* CreateFileMapping(const std::string& name, std::size_t size) {
  if (size == 0) return nullptr;
  MappingTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto [it, inserted] = table.mappings.try_emplace(name);
  if (!inserted) return nullptr;
  it->second.bytes = std::make_unique<unsigned char[]>(size);
  it->second.size = size;
  it->second.handles = 1;
  return new MappingHandle{name};
}

MappingHandle* OpenFileMapping(const std::string& name) {
  MappingTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.mappings.find(name);
  if (it == table.mappings.end()) return nullptr;
  ++it->second.handles;
  return new MappingHandle{name};
}

void* MapViewOfFile(MappingHandle* handle) {
  if (!handle) return nullptr;
  MappingTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.mappings.find(handle->name);
  return it == table.mappings.end() ? nullptr : it->second.bytes.get();
}

std::size_t MappingSize(MappingHandle* handle) {
  if (!handle) return 0;
  MappingTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.mappings.find(handle->name);
  return it == table.mappings.end() ? 0 : it->second.size;
}

void CloseMapping(MappingHandle* handle) {
  if (!handle) return;
  {
    MappingTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.mappings.find(handle->name);
    if (it != table.mappings.end() && --it->second.handles == 0) table.mappings.erase(it);
  }
  delete handle;
}

}  // namespace platform
