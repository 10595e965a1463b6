#pragma once

#include <cstdint>
#include <string>

// The plug-in libraries a launcher loaded, in loading order.
struct PluginLibraryList {
  static constexpr int kCapacity = 256;
  void* handles[kCapacity] = {};
  std::int32_t count = 0;
};

// The program's own folder with a trailing "/".
bool ProgramDirectory(std::string& folder);

// Loads the libraries of one folder (a relative folder is taken from the program folder,
// never from the current directory) and appends their handles. Non-recursive: every file
// whose name ends in the library suffix, in any case. Recursive: plain folders are entered,
// files loaded when their name ends in "dll" or the platform's suffix. Libraries that fail
// to load are skipped; beyond the list's capacity nothing more is loaded.
void LoadPluginFolder(PluginLibraryList& list, const std::string& folder, bool recursive);

// Unloads every library of the list, the last loaded first.
void FreePluginLibraries(PluginLibraryList& list);
