/*
 * Plays the shared steps against the program through app, with one of two phones behind them: a
 * ProtoPhone reached over a socket when overUsb is set, otherwise one that app simulates. Both
 * keep their media in phoneFolder, so PhoneRingtones reads the result from the disk without asking
 * the program. StartForge comes first, except that PhonePluggedInBeforeStart has to precede it.
 * Unplugging and replugging need a phone from an earlier PlugInPhone.
 */
#include "tests/journey/support/toneforge_steps.h"

#include <sys/stat.h>

#include <algorithm>

namespace journey {

void ToneForgeJourney::StartForge() {
  if (overUsb) app.OverUsb(UsbPhone().SocketAddress());
  app.Start();
  app.WaitShown("TRingtoneForm1");
}

protophone::ProtoPhone& ToneForgeJourney::UsbPhone() {
  // Made on first use and then kept, so later steps reach the same phone.
  if (!usbPhone) {
    mkdir(phoneFolder.c_str(), 0755);
    usbPhone = std::make_unique<protophone::ProtoPhone>(phoneFolder);
  }
  return *usbPhone;
}

void ToneForgeJourney::PlugInPhone() {
  mkdir(phoneFolder.c_str(), 0755);
  if (overUsb) {
    UsbPhone().Attach();
  } else {
    phone = app.CreatePhone(phoneFolder);
    app.AttachPhone(phone);
  }
  app.Until({"state", "cbExport"},
            [](const Result& r) { return r.ok && r.text == "visible enabled checked"; });
}

void ToneForgeJourney::UnplugPhone() {
  if (overUsb)
    UsbPhone().Detach();
  else
    app.DetachPhone(phone);
}

void ToneForgeJourney::ReplugPhone() {
  if (overUsb)
    UsbPhone().Attach();
  else
    app.AttachPhone(phone);
}

void ToneForgeJourney::PhonePluggedInBeforeStart() {
  mkdir(phoneFolder.c_str(), 0755);
  if (overUsb)
    UsbPhone().Attach();
  else
    app.SetEnv("SUITE_SIMULATED_PHONE", phoneFolder);
}

void ToneForgeJourney::AddFiles(const std::vector<std::string>& files) {
  const std::size_t before = app.Rows("VstList").size();
  app.Click("ssSBInput");
  const std::vector<std::string> chooser = SplitText(app.WaitChooser(), '\t');
  EXPECT_EQ(chooser.at(0), "open-multiple");
  EXPECT_EQ(chooser.at(1), "Select File");
  app.Choose(files);
  // Rows come one to a line, so their count is the line breaks plus one; an empty reply is ruled
  // out first, as it would count as one row.
  app.Until({"rows", "VstList"}, [&](const Result& r) {
    return r.ok && !r.text.empty() &&
           static_cast<std::size_t>(std::count(r.text.begin(), r.text.end(), '\n')) + 1 >=
               before + files.size();
  });
}

void ToneForgeJourney::ChooseOutputFolder() {
  mkdir(outputFolder.c_str(), 0755);
  app.Click("ssSBOutput");
  EXPECT_EQ(SplitText(app.WaitChooser(), '\t').at(1), "Select Output Folder");
  app.Choose({outputFolder});
  app.WaitText("edtOutput", [&](const std::string& text) { return text == outputFolder; });
}

std::string ToneForgeJourney::Convert() {
  app.Click("ssSBConvert");
  const std::string box = app.WaitBox(std::chrono::seconds(180));
  app.Answer("OK");
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  // The box reads title, line break, text; without a break, npos + 1 is 0 and the whole text is
  // returned.
  return box.substr(box.find('\n') + 1);
}

std::vector<RingtoneEntry> ToneForgeJourney::PhoneRingtones() {
  std::vector<RingtoneEntry> entries;
  ReadRingtones(phoneFolder, entries);
  return entries;
}

}  // namespace journey
