#pragma once

#include <string>

// What the conversion and ringtone dialogs need of the running application's environment.
// The application fills it once, before the first of these windows opens (the transfer
// application from its run operation); folders end with "/".
struct JobEnvironment {
  std::u16string appFolder;
  std::u16string dataFolder;
  std::u16string companyName;
  std::u16string productTitle;
  std::u16string userFolder = {};  // this user's copy of dataFolder; empty: write into dataFolder

  const std::u16string& WriteFolder() const { return userFolder.empty() ? dataFolder : userFolder; }
};

void SetJobEnvironment(const JobEnvironment& environment);
// The environment set last; its productTitle falls back to the application's title.
JobEnvironment GetJobEnvironment();

// Replaces WriteFolder() + "logs.log" by `text`; when the file cannot be made nothing is
// written but the product's log says so.
void WriteConversionLog(const std::string& text);
