/*
 * Builds the application's environment from the program folder and the title, reads the version
 * text from an option file and hands out the published environment. The caller fills
 * productVersion with ReadProductVersion after MakeMuiContext, because the option file is found
 * through the finished dataFolder.
 */
#include "courier/shell/mui_context.h"

#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "plug/i_save_option_xml.h"
#include "plug/plug_auto_ptr.h"
#include "ui/application.h"

namespace {

constexpr const char16_t* kCompanyName = u"Corvana Studio";
constexpr const char16_t* kHomePage = u"https://corvana.example/";
constexpr const char16_t* kSupportPage = u"https://corvana.example/support/";
constexpr const char16_t* kCopyrightLine = u"Copyright (C) Corvana Studio. All rights reserved.";
constexpr const char16_t* kDataSubfolder = u"sys/soft/";
constexpr const char16_t* kVersionKey = u"product\\version";

}  // namespace

MuiContext MakeMuiContext(const std::u16string& appFolder, const std::u16string& productTitle) {
  MuiContext context;
  context.appFolder = appFolder;
  // The parts are joined as they are: "/opt/app/" and the title "Demo" give
  // "/opt/app/sys/soft/Demo/". Without the trailing "/" of appFolder the path would run together.
  context.dataFolder = appFolder + kDataSubfolder + productTitle + u"/";
  context.companyName = kCompanyName;
  context.productTitle = productTitle;
  context.homePage = kHomePage;
  context.supportPage = kSupportPage;
  context.copyrightLine = kCopyrightLine;
  context.userFolder = platform::Utf8ToUtf16(
      platform::UserDataFolder(platform::Utf16ToUtf8(kCompanyName), platform::Utf16ToUtf8(productTitle)));
  return context;
}

std::u16string ReadProductVersion(const std::u16string& configPath) {
  PlugPtr<I_SaveOptionXml> options;
  if (!options.Create("SaveOptionXml")) return {};
  // A missing file leaves every key empty, which is what an unknown version reads as.
  options->Open(configPath.c_str());
  const char16_t* version = options->GetText(kVersionKey);
  // The text is copied while options still exists, and a null answer becomes an empty string.
  return version ? std::u16string(version) : std::u16string();
}

const MuiContext* AppEnvironment() { return ui::GetAppEnvironment<const MuiContext>(); }
