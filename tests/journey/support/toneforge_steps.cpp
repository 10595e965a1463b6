#include "tests/journey/support/toneforge_steps.h"

#include <sys/stat.h>

namespace journey {

void ToneForgeJourney::StartForge() {
  app.Start();
  app.WaitShown("TRingtoneForm1");
}

void ToneForgeJourney::PlugInPhone() {
  mkdir(phoneFolder.c_str(), 0755);
  phone = app.CreatePhone(phoneFolder);
  app.AttachPhone(phone);
  app.Until({"state", "cbExport"},
            [](const Result& r) { return r.ok && r.text == "visible enabled checked"; });
}

void ToneForgeJourney::AddFiles(const std::vector<std::string>& files) {
  app.Click("ssSBInput");
  app.WaitChooser();
  app.Choose(files);
  for (const std::string& file : files) app.WaitRow("VstList", file.substr(file.rfind('/') + 1));
}

void ToneForgeJourney::ChooseOutputFolder() {
  mkdir(outputFolder.c_str(), 0755);
  app.Click("ssSBOutput");
  app.WaitChooser();
  app.Choose({outputFolder});
  app.WaitText("edtOutput", [&](const std::string& text) { return text == outputFolder; });
}

std::string ToneForgeJourney::Convert() {
  app.Click("ssSBConvert");
  const std::string box = app.WaitBox(std::chrono::seconds(180));
  app.Answer("OK");
  app.Until({"box"}, [](const Result& r) { return !r.ok; });
  return box.substr(box.find('\n') + 1);
}

std::vector<RingtoneEntry> ToneForgeJourney::PhoneRingtones() {
  std::vector<RingtoneEntry> entries;
  ReadRingtones(phoneFolder, entries);
  return entries;
}

}  // namespace journey
