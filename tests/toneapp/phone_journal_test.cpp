// The phone's ringtone journal: a removal that cannot be confirmed by a list leaves none, and a
// journal naming a file the phone will not remove is settled (its file reported) instead of
// blocking every later write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/text.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone_fixture.h"
#include "ui/application.h"
#include "ui/message_box.h"

using namespace tonetest;

namespace {

class PhoneJournalTest : public PhoneListenerTest {
 protected:
  void MakeFolders() {
    for (const char* folder : {"/iTunes_Control", "/iTunes_Control/Ringtones", "/iTunes_Control/iTunes"})
      mkdir(phone_.Device(folder).c_str(), 0755);
  }
  std::string Journal() { return phone_.Device("/iTunes_Control/iTunes/Ringtones.journal"); }
  std::string List() { return phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"); }
  static constexpr char kEmptyList[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>Ringtones</key>\n"
      "<dict>\n<key>AAAA.m4r</key>\n<dict>\n<key>Name</key><string>Kept</string>\n<key>GUID</key>"
      "<string>0000000000000001</string>\n</dict>\n</dict>\n</dict>\n</plist>\n";
};

TEST_F(PhoneJournalTest, ARemovalOnAListThatCannotBeReadLeavesNoJournal) {
  MakeFolders();
  WriteFile(phone_.Device("/iTunes_Control/Ringtones/AAAA.m4r"), "tone");
  WriteFile(List(), "<plist><dict><key>Ringtones</key><dict><key>");
  Connect();
  ui::Application::ProcessMessages();
  RingtoneEntry entry{};
  platform::WriteFixed(entry.key, u"AAAA.m4r");
  EXPECT_FALSE(listener_.RemovePhoneRingtones({entry}));
  EXPECT_FALSE(Exists(Journal())) << "a journal no list can confirm would never be settled";
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/AAAA.m4r")), "tone");
  EXPECT_EQ(ReadFile(List()), "<plist><dict><key>Ringtones</key><dict><key>");
}

TEST_F(PhoneJournalTest, AJournalNamingAFileThePhoneKeepsNoLongerBlocksWrites) {
  MakeFolders();
  WriteFile(phone_.Device("/iTunes_Control/Ringtones/AAAA.m4r"), "kept");
  WriteFile(List(), kEmptyList);
  // A "file" the phone will not remove: a folder with something in it, under a name of ours.
  mkdir(phone_.Device("/iTunes_Control/Ringtones/ABCD.m4r").c_str(), 0755);
  WriteFile(phone_.Device("/iTunes_Control/Ringtones/ABCD.m4r/inside"), "x");
  WriteFile(Journal(), "+ABCD.m4r\n");
  std::vector<std::string> told;
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& request) {
    told.push_back(request.text.toStdString());
    return ui::IDOK;
  });
  Connect();
  ui::Application::ProcessMessages();  // the recovery at attach
  ui::SetMessageBoxHook({});
  EXPECT_EQ(told,
            std::vector<std::string>{
                "The iPhone would not remove these ringtone files that an earlier change left:\nABCD.m4r"});
  EXPECT_FALSE(Exists(Journal()));
  EXPECT_TRUE(listener_.WriteRingtones({{Made("new.m4r", "new"), 2}}, {1}));
  EXPECT_EQ(listener_.GetRingtoneCount(), 2);
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/AAAA.m4r")), "kept");
}

}  // namespace
