// Tone Forge on a phone whose ringtone list is binary, as a phone's own sync may leave it: the
// list window shows its ringtones, and an import adds one and leaves the list binary, with
// every entry it had. Each case runs once more over USB, against a phone at the protocol level.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/over_usb.h"
#include "tests/journey/support/toneforge_steps.h"

namespace journey {
namespace {

const std::string kRingSound = "/usr/share/sounds/freedesktop/stereo/phone-incoming-call.oga";

// Each row's first column.
std::vector<std::string> Sorted(std::vector<std::string> rows) {
  for (std::string& row : rows) row = row.substr(0, row.find('\t'));
  std::sort(rows.begin(), rows.end());
  return rows;
}

class BinaryList : public ToneForgeJourney {
 protected:
  std::string listFile = phoneFolder + "iTunes_Control/iTunes/Ringtones.plist";

  // Two ringtones, their files, and a list that libplist writes binary, with the pairs a
  // phone's sync adds.
  void MakePhone() {
    for (const char* folder : {"", "iTunes_Control", "iTunes_Control/iTunes", "iTunes_Control/Ringtones"})
      mkdir((phoneFolder + folder).c_str(), 0755);
    plist_t root = plist_new_dict();
    plist_t tones = plist_new_dict();
    const std::vector<std::pair<std::string, std::string>> old = {{"AAAA.m4r", "Old Ring"},
                                                                  {"AAAB.m4r", "Old Bell"}};
    int guid = 7;
    for (const auto& [key, name] : old) {
      plist_t entry = plist_new_dict();
      plist_dict_set_item(entry, "GUID",
                          plist_new_string(("000000000000000" + std::to_string(guid++)).c_str()));
      plist_dict_set_item(entry, "Name", plist_new_string(name.c_str()));
      plist_dict_set_item(entry, "Total Time", plist_new_uint(30000));
      plist_dict_set_item(entry, "Protected Content", plist_new_bool(0));
      plist_dict_set_item(tones, key.c_str(), entry);
      std::ofstream(phoneFolder + "iTunes_Control/Ringtones/" + key) << "sound of " << name;
    }
    plist_dict_set_item(root, "Ringtones", tones);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    std::ofstream(listFile, std::ios::binary).write(bin, length);
    plist_to_bin_free(bin);
    plist_free(root);
  }

  void StartWithPhone() {
    MakePhone();
    StartForge();
    PlugInPhone();
  }

  std::vector<std::string> ListWindowRows(std::size_t expected) {
    app.Click("CheckList");
    app.WaitShown("TListForm");
    app.Until({"rows", "ListView1"}, [&](const Result& r) {
      return r.ok && static_cast<std::size_t>(std::count(r.text.begin(), r.text.end(), '\n')) + 1 >= expected;
    });
    std::vector<std::string> rows = Sorted(app.Rows("ListView1"));
    app.Click("TListForm/Close");
    app.WaitGone("TListForm");
    return rows;
  }

  std::vector<std::string> Names() {
    std::vector<RingtoneEntry> entries;
    EXPECT_TRUE(ReadRingtones(phoneFolder, entries)) << "libplist reads the phone's list";
    std::vector<std::string> names;
    for (const RingtoneEntry& entry : entries) {
      EXPECT_TRUE(entry.fileExists) << entry.key;
      names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(BinaryList, TheListWindowShowsItsRingtones) {
  StartWithPhone();
  EXPECT_EQ(ListWindowRows(2), (std::vector<std::string>{"Old Bell", "Old Ring"}));
}
ALSO_OVER_USB(BinaryList, TheListWindowShowsItsRingtones);

TEST_F(BinaryList, AnImportAddsARingtoneAndKeepsTheListBinary) {
  StartWithPhone();
  // Add the sound, pick an output folder, convert.
  app.Click("ssSBInput");
  app.WaitChooser();
  app.Choose({kRingSound});
  app.WaitRow("VstList", "phone-incoming-call.oga");
  const std::string output = app.folder() + "out/";
  mkdir(output.c_str(), 0755);
  app.Click("ssSBOutput");
  app.WaitChooser();
  app.Choose({output});
  app.WaitText("edtOutput", [&](const std::string& text) { return text == output; });
  app.Click("ssSBConvert");
  const std::string box = app.WaitBox(std::chrono::seconds(180));
  EXPECT_EQ(box.substr(box.find('\n') + 1), "Generate Done.");
  app.Answer("OK");
  app.Until({"box"}, [](const Result& r) { return !r.ok; });

  EXPECT_EQ(ReadFile(listFile).rfind("bplist00", 0), 0u) << "the list stays binary";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Old Bell", "Old Ring", "phone-incoming-call"}));
  EXPECT_EQ(ListWindowRows(3), (std::vector<std::string>{"Old Bell", "Old Ring", "phone-incoming-call"}));
}
ALSO_OVER_USB(BinaryList, AnImportAddsARingtoneAndKeepsTheListBinary);

}  // namespace
}  // namespace journey
