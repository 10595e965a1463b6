#pragma once

#include <string>

// The application environment that an application's run operation fills before any window
// exists and publishes in the application object's tag; windows read it with
// GetAppEnvironment. It lives exactly while the application runs. Folders end with "/".
struct MuiContext {
  std::u16string appFolder;   // the program's folder
  std::u16string dataFolder;  // appFolder + "sys/soft/" + productTitle + "/": the shipped files
  std::u16string companyName;
  std::u16string productTitle;
  std::u16string productVersion;  // "product\version" of dataFolder + "config.xml"; may be empty
  std::u16string homePage;
  std::u16string supportPage;
  std::u16string copyrightLine;
  // This user's copy of the data folder (platform::UserDataFolder), read before dataFolder:
  // everything the product writes goes there, since the bundle may be read-only.
  std::u16string userFolder;

  // Where the product writes: the user's folder, or the data folder where none is set.
  const std::u16string& WriteFolder() const { return userFolder.empty() ? dataFolder : userFolder; }
};
