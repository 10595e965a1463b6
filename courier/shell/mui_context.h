#pragma once

#include <string>

// The application environment that the run operation fills before any window exists and
// publishes in the application object's tag; windows read it with GetAppEnvironment. It lives
// as long as the run operation, that is exactly while the application runs.
struct MuiContext {
  std::u16string appFolder;   // the program's folder, with a trailing "/"
  std::u16string dataFolder;  // appFolder + "sys/soft/" + productTitle + "/"
  std::u16string companyName;
  std::u16string productTitle;
  std::u16string productVersion;  // "product\version" of dataFolder + "config.xml"; may be empty
  std::u16string homePage;
  std::u16string supportPage;
  std::u16string copyrightLine;
};

// The environment of courierapp for a program folder (with its trailing "/") and a product
// title; productVersion stays empty.
MuiContext MakeMuiContext(const std::u16string& appFolder, const std::u16string& productTitle);

// The text of "product\version" in an option file, read through "SaveOptionXml"; empty when
// the module or the key is missing.
std::u16string ReadProductVersion(const std::u16string& configPath);

// The environment published by the running application, or null outside it.
const MuiContext* AppEnvironment();
