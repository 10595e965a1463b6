/*
 * Fills the application context in two steps: folders and fixed texts first, then the version and
 * addresses from XML option files. BuildMuiContext has to run first, because
 * ReadEnvironmentOptions forms its file paths from those folders.
 */
#include "tone/app/app_environment.h"

#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "plug/i_save_option_xml.h"
#include "plug/plug_auto_ptr.h"

MuiContext BuildMuiContext(const std::u16string& appFolder, const std::u16string& productTitle) {
  MuiContext context;
  context.appFolder = appFolder;
  // "/opt/app/" and "Tone" give "/opt/app/sys/soft/Tone/"; no separator is added after appFolder.
  context.dataFolder = appFolder + u"sys/soft/" + productTitle + u"/";
  context.companyName = kCompanyName;
  context.productTitle = productTitle;
  context.copyrightLine = kCopyrightLine;
  context.userFolder = platform::Utf8ToUtf16(
      platform::UserDataFolder(platform::Utf16ToUtf8(kCompanyName), platform::Utf16ToUtf8(productTitle)));
  return context;
}

void ReadEnvironmentOptions(MuiContext& context) {
  {
    PlugPtr<I_SaveOptionXml> options;
    if (options.Create("SaveOptionXml")) {
      options->Open((context.dataFolder + u"config.xml").c_str());  // a missing file leaves the version empty
      context.productVersion = options->GetText(u"product\\version");
      if (options->Open((context.appFolder + u"config-ext.xml").c_str())) {
        context.homePage = options->GetText(u"product\\homepage");
        context.supportPage = options->GetText(u"product\\support");
      }
    }
  }
  // Each address falls back by itself: a file with only a home page still gets the built-in
  // support page.
  if (context.homePage.empty()) context.homePage = kBuiltInHomePage;
  if (context.supportPage.empty()) context.supportPage = kBuiltInSupportPage;
}
