/*
 * Collects plug-in libraries from folders into a fixed-size list and unloads them in reverse.
 * LoadPluginFolder completes the folder name, walks the entries and passes matches to Append,
 * which stores a handle only for a library that loaded, so the list has no null gaps.
 */
#include "launcher/plugin_library_list.h"

#include <strings.h>

#include <cstdio>

#include "platform/folder_search.h"
#include "platform/library_loader.h"
#include "platform/program_folder.h"

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& tail) {
  // The size test keeps the offset from going below zero: for "a.DLL" and "dll" it is 5 - 3 = 2,
  // and "DLL" matches.
  return name.size() >= tail.size() &&
         strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0;
}

void Append(PluginLibraryList& list, const std::string& path) {
  // Checked before loading, so a library without a slot is not loaded at all.
  if (list.count >= PluginLibraryList::kCapacity) {
    std::fprintf(stderr, "too many plug-in libraries, not loaded: %s\n", path.c_str());
    return;
  }
  if (void* handle = platform::LoadLibrary(path)) list.handles[list.count++] = handle;
}

}  // namespace

bool ProgramDirectory(std::string& folder) {
  folder = platform::ProgramFolder();
  return true;
}

void LoadPluginFolder(PluginLibraryList& list, const std::string& folderName, bool recursive) {
  std::string folder = folderName;
  if (folder.empty() || folder[0] != '/') {
    std::string programFolder;
    ProgramDirectory(programFolder);
    folder = programFolder + folder;
  }
  if (folder.back() != '/') folder += '/';
  const std::string pattern = recursive ? "*" : std::string("*") + platform::kLibrarySuffix;
  for (const platform::FoundFile& found : platform::FindFiles(folder, pattern)) {
    if (!recursive) {
      if (found.attributes != platform::kAttributeDirectory) Append(list, folder + found.name);
      continue;
    }
    if (found.attributes == platform::kAttributeDirectory) {
      // Entering the folder itself or its parent again would keep the recursion from ending.
      if (found.name != "." && found.name != "..") LoadPluginFolder(list, folder + found.name + "/", true);
    } else if (EndsWithNoCase(found.name, "dll") || EndsWithNoCase(found.name, platform::kLibrarySuffix)) {
      Append(list, folder + found.name);
    }
  }
}

void FreePluginLibraries(PluginLibraryList& list) {
  for (int i = list.count - 1; i >= 0; --i) {
    platform::FreeLibrary(list.handles[i]);
    list.handles[i] = nullptr;
  }
  // With the count at 0 a second call does nothing.
  list.count = 0;
}
