#pragma once

#include <string>

namespace platform {

// The bundle may be installed read-only and shared by several users, so what a product writes
// goes to the user's own copy of its data folder: "$XDG_DATA_HOME/<company>/<product>/"
// ($XDG_DATA_HOME defaulting to ~/.local/share), with a trailing "/". Not made here.
std::string UserDataFolder(const std::string& company, const std::string& product);

// The user's data folder of the product this process runs (its UserDataFolder), as the
// product names it at its start; empty before that and in a process that runs no product.
// Libraries keep there what a later run of the same product reads back. Safe from any thread.
void SetProductUserFolder(const std::string& folder);
std::string ProductUserFolder();
// What a product does with its user's folder at its start: makes it (a failure is logged),
// and keeps there its log, its remembered folders and what libraries keep for later runs.
void UseProductUserFolder(const std::string& folder);

// Makes `folder` and its missing parents (new ones only for this user, mode 0700). True when
// it is a folder afterwards; otherwise errno tells why.
bool MakeFolderPath(const std::string& folder);

// The file to read for `name` (relative, "/" separated): the user's copy in `userFolder` when
// there is one, else the shipped one in `bundleFolder`. Both folders end with "/"; an empty
// user folder means the bundle's alone.
std::string DataFileToRead(const std::string& userFolder, const std::string& bundleFolder,
                           const std::string& name);

}  // namespace platform
