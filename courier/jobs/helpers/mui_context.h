#pragma once

#include <string>

// The application environment that an application's run operation fills before any window
// exists and publishes in the application object's tag; windows read it with
// GetAppEnvironment. It lives exactly while the application runs. Folders end with "/".
struct MuiContext {
  std::u16string appFolder;   // the program's folder
  std::u16string dataFolder;  // appFolder + "sys/soft/" + productTitle + "/"
  std::u16string companyName;
  std::u16string productTitle;
  std::u16string productVersion;  // "product\version" of dataFolder + "config.xml"; may be empty
  std::u16string homePage;
  std::u16string supportPage;
  std::u16string copyrightLine;
};
