// The phone's ringtone list window over the simulated phone.
#include "tone/app/list_form.h"

#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>

#include <QLineEdit>
#include <QTreeWidget>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "skin/ss_button.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone_fixture.h"
#include "ui/action.h"
#include "ui/file_dialog.h"
#include "ui/form.h"
#include "ui/message_box.h"

using namespace tonetest;

namespace {

// Each case starts with a connected phone and with message boxes recorded instead of shown. The
// recorder is given IDNO as the answer, so a question such as whether to replace a file is
// declined.
class ListFormTest : public PhoneListenerTest {
 protected:
  void SetUp() override {
    PhoneListenerTest::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be looked
    // up here before the phone is used.
    if (HasFatalFailure()) return;
    RecordBoxes(ui::IDNO);
    Connect();
  }
  void TearDown() override {
    // The hooks are set through free functions and not held by the fixture, so they are cleared
    // here, or the next case would inherit them along with a folder answer.
    ui::SetMessageBoxHook({});
    ui::SetFileDialogHook({});
    PhoneListenerTest::TearDown();
  }
  // Puts ringtones with these titles on the phone.
  void Put(const std::vector<std::string>& titles) {
    std::vector<OutputInfo> outputs;
    std::vector<std::int32_t> results;
    for (const std::string& title : titles) {
      outputs.push_back({Made(title + ".m4r", "sound of " + title), 1});
      // A result of 1 marks the output at the same index as made; one marked 0 would not be copied
      // to the phone.
      results.push_back(1);
    }
    ASSERT_TRUE(listener_.WriteRingtones(outputs, results));
  }
  // Qt gives null for an index outside the list, so check the row count before using the row.
  QTreeWidgetItem* Row(TListForm& form, int index) { return form.ListView()->topLevelItem(index); }
  void AnswerFolder(const std::string& folder) {
    // The folder is captured by value because the hook runs later, when the export opens its
    // dialog.
    ui::SetFileDialogHook([folder](const ui::FileDialogRequest&) {
      ui::FileDialogResult result;
      result.accepted = true;
      result.files = {QString::fromStdString(folder)};
      return result;
    });
  }
};

// With no row to work on, each of the three actions stops at the same message, so three equal
// boxes are expected in a row.
TEST_F(ListFormTest, AnEmptyListAsksForARingtoneInEveryAction) {
  TListForm form(nullptr);
  form.SetListener(&listener_);
  EXPECT_EQ(form.ListView()->topLevelItemCount(), 0);
  form.ActRemoveExecute();
  form.ActRenameExecute();
  form.AcExportExecute();
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>(3, "Corvana iPhone Tone Forge: Please choose the ringtone."));
}

TEST_F(ListFormTest, TheButtonsRunTheNamedActions) {
  TListForm form(nullptr);
  form.SetListener(&listener_);
  for (const char* name : {"RemoveRingtone", "RenameRingtone", "ExportBtn"}) {
    auto* button = form.findChild<TssSkinButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    // The handler is called directly, without mouse events, so this checks the wiring of the
    // button and not its drawing or hit area.
    button->OnClick(button);
  }
  for (const char* name : {"ActRemove", "ActRename", "AcExport"}) {
    ui::TAction* action = form.FindAction(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_TRUE(action->Execute()) << name;
  }
  // Three buttons and three actions lead to the same three handlers, each of which ends in one
  // box: six in all.
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>(6, "Corvana iPhone Tone Forge: Please choose the ringtone."));
  ASSERT_NE(form.FindAction("ActClose"), nullptr);
  form.findChild<TssSkinButton*>("Close")->OnClick(nullptr);
  EXPECT_EQ(form.ModalResult(), ui::mrCancel);
}

// Three attempts give three boxes in order: the unchanged name is refused, the name with a
// forbidden character is refused, and Alarm is accepted.
TEST_F(ListFormTest, RenameChecksTheNameFirst) {
  Put({"Ring", "Bell"});
  TListForm form(nullptr);
  form.SetListener(&listener_);
  ASSERT_EQ(form.ListView()->topLevelItemCount(), 2);
  // Selecting a row copies its name into the edit box, which the rename then compares and reads.
  Row(form, 0)->setSelected(true);
  EXPECT_EQ(form.NameEdit()->text().toStdString(), "Ring");

  form.ActRenameExecute();  // unchanged
  form.NameEdit()->setText("Why?");
  form.ActRenameExecute();
  // A refused name is taken back: the edit box shows the current name again, so the next attempt
  // starts from Ring.
  EXPECT_EQ(form.NameEdit()->text().toStdString(), "Ring");
  form.NameEdit()->setText("Alarm");
  form.ActRenameExecute();
  EXPECT_EQ(Row(form, 0)->text(0).toStdString(), "Alarm");
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find("Please input the new name of ringtone."), std::string::npos);
  EXPECT_NE(boxes[1].find("The file name can not contain the following characters:\n\\ / : * ? \" < > |"),
            std::string::npos);
  EXPECT_NE(boxes[2].find("Rename success."), std::string::npos);
  // The row's text alone could change without the phone, so the list stored on the phone is read
  // as well.
  EXPECT_EQ(ReadRingtoneList(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"))[0].name, "Alarm");
}

// Ring.m4r and Ring_0.m4r are both there. After the declined replacement the numbering starts at
// 0, finds that taken and settles on Ring_1.m4r.
TEST_F(ListFormTest, ExportNumbersExistingFilesWhenNotReplaced) {
  Put({"Ring"});
  TListForm form(nullptr);
  form.SetListener(&listener_);
  platform::TempFolder target("toneapp-export");
  WriteFile(target.path() + "Ring.m4r", "old");
  WriteFile(target.path() + "Ring_0.m4r", "old");
  AnswerFolder(target.path().substr(0, target.path().size() - 1));  // the dialog gives no trailing "/"
  Row(form, 0)->setSelected(true);
  form.AcExportExecute();
  EXPECT_EQ(ReadFile(target.path() + "Ring_1.m4r"), "sound of Ring");
  EXPECT_EQ(ReadFile(target.path() + "Ring.m4r"), "old");
  const std::vector<std::string> boxes = TakeBoxes();
  // One question and one success message: the taken name Ring_0.m4r is passed over without a
  // second question.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Export: Ring.m4r exists, replace it?");
  EXPECT_NE(boxes[1].find("Export Ringtone success."), std::string::npos);
}

// With both rows selected one removal empties the list, so no row is left to supply a name and the
// edit box has to be cleared. One box reports the whole selection, not one per ringtone.
TEST_F(ListFormTest, RemovingTheLastItemClearsTheName) {
  Put({"Ring", "Bell"});
  TListForm form(nullptr);
  form.SetListener(&listener_);
  Row(form, 0)->setSelected(true);
  Row(form, 1)->setSelected(true);
  form.ActRemoveExecute();
  EXPECT_EQ(form.ListView()->topLevelItemCount(), 0);
  EXPECT_TRUE(form.NameEdit()->text().isEmpty());
  EXPECT_TRUE(Listing(phone_.Device("/iTunes_Control/Ringtones")).empty());
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Remove success."), std::string::npos);
}

TEST_F(ListFormTest, AFailedRemovalKeepsTheListAsItWas) {
  Put({"Ring", "Bell"});
  TListForm form(nullptr);
  form.SetListener(&listener_);
  Row(form, 0)->setSelected(true);
  Row(form, 1)->setSelected(true);
  // The journal's and the first list's copies go through; the second list's does not.
  SimPhoneSetFault(phone_.id(), "AFCRenamePath", 2, -1, AFC_E_IO_ERROR);
  form.ActRemoveExecute();
  SimPhoneClearFaults(phone_.id());
  EXPECT_EQ(form.ListView()->topLevelItemCount(), 2);
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Remove fail. Please try again."), std::string::npos);
  // Each ringtone is removed with its own write of the list. The first removal therefore stands on
  // the phone, which lists one, while the window still shows the two rows it had.
  EXPECT_EQ(ReadRingtoneList(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist")).size(), 1u);
}

TEST_F(ListFormTest, APhoneListThatCannotBeReadIsSaidSoAndNotShownEmpty) {
  Put({"Ring"});
  WriteFile(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"), "bplist00 not for this reader");
  TListForm form(nullptr);
  // Setting the listener loads the list, so the message about the unreadable list appears here,
  // before any action is run.
  form.SetListener(&listener_);
  EXPECT_EQ(form.ListView()->topLevelItemCount(), 0);
  const std::vector<std::string> boxes = TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The ringtone list on the iPhone cannot be read."), std::string::npos);
  // A phone without a list at all is an empty list, without a message.
  std::remove(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist").c_str());
  // The form already has its listener, so the list is loaded again by hand to see the changed
  // phone.
  form.LoadList();
  EXPECT_EQ(form.ListView()->topLevelItemCount(), 0);
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace

namespace {

// A phone's list of `count` ringtones, as XML.
std::string ListOfRingtones(int count) {
  // Entry i gets the key Ti.m4r, the GUID i and the name Tone i, so a row can be checked from its
  // index alone. The entries stand in rising order, which the case below relies on for its first
  // and last row.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
      "version=\"1.0\">\n<dict>\n\t<key>Ringtones</key>\n\t<dict>\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "\t\t<key>T" + n + ".m4r</key>\n\t\t<dict>\n\t\t\t<key>GUID</key>\n\t\t\t<string>" + n +
            "</string>\n\t\t\t<key>Name</key>\n\t\t\t<string>Tone " + n + "</string>\n\t\t</dict>\n";
  }
  return text + "\t</dict>\n</dict>\n</plist>\n";
}

// Three lengths show that the cost does not grow: if each row fetched the list again, the 40
// entries would raise the count of opens.
TEST_F(ListFormTest, TheWindowCopiesThePhoneListOnceWhateverItsLength) {
  for (int count : {1, 3, 40}) {
    WriteFile(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"), ListOfRingtones(count));
    // Connecting the phone and the pass before may have opened files too, so the counts start anew
    // just before the window loads.
    SimPhoneClearCallCounts(phone_.id());
    TListForm form(nullptr);
    form.SetListener(&listener_);
    ASSERT_EQ(form.ListView()->topLevelItemCount(), count);
    EXPECT_EQ(Row(form, count - 1)->text(0).toStdString(), "Tone " + std::to_string(count - 1));
    EXPECT_EQ(platform::ReadFixed(TListForm::EntryOf(Row(form, 0))->key), u"T0.m4r");
    // Each copy of the list opens it once on the phone.
    EXPECT_EQ(SimPhoneCallCount(phone_.id(), "AFCFileRefOpen"), 1) << count << " entries";
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace
