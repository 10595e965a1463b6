// The handset listener against the simulated phone and the real ringtone list module.
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <plist/plist.h>

#include <QCheckBox>
#include <QPushButton>
#include <thread>

#include "outside/mobiledevice/simulated_phone_control.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "tone/app/iphone_listener_imp.h"
#include "tone_fixture.h"
#include "ui/application.h"
#include "ui/main_thread.h"
#include "ui/screen_cursor.h"

using namespace tonetest;

namespace {

// A ringtone list in the binary property-list form, which phones may hold.
std::string BinaryList() {
  // The root dictionary holds one empty dictionary under Ringtones: a valid list with no entries.
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "Ringtones", plist_new_dict());
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  // If the conversion gives no bytes, the list becomes an empty string instead of a read through
  // null.
  std::string list(bytes ? bytes : "", bytes ? length : 0);
  std::free(bytes);
  // The root owns the dictionary put into it, so this frees both. The bytes are a separate
  // allocation and are freed on their own.
  plist_free(root);
  return list;
}

// Adds a reader that takes the list straight from the simulated phone's storage, so what a case
// expects does not rest on the listener it is testing.
class ListenerTest : public PhoneListenerTest {
 protected:
  std::vector<ListedRingtone> PhoneList() {
    return ReadRingtoneList(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"));
  }
};

// Follows one phone through arrival and removal with bound controls, then lets a second listener
// start while the phone is already there.
TEST_F(ListenerTest, ControlsFollowThePhoneAcrossThreads) {
  QCheckBox box;
  QPushButton button;
  listener_.BindExportBox(&box);
  listener_.BindListButton(&button);
  listener_.SetMedium(Medium());
  EXPECT_FALSE(box.isEnabled());
  EXPECT_FALSE(button.isEnabled());

  // Arrival and removal come on the notification thread; the change reaches the widgets through
  // the main thread's queue.
  ASSERT_TRUE(phone_.Attach());
  // HasPhone changes at once, while the widgets change only after the queue has run. Without
  // ProcessMessages the checks below would still see the old state.
  EXPECT_TRUE(listener_.HasPhone());
  ui::Application::ProcessMessages();
  EXPECT_TRUE(box.isEnabled());
  EXPECT_TRUE(button.isEnabled());
  phone_.Detach();
  EXPECT_FALSE(listener_.HasPhone());
  ui::Application::ProcessMessages();
  EXPECT_FALSE(box.isEnabled());
  EXPECT_FALSE(button.isEnabled());

  // A phone already connected is taken when the medium is set; binding sets the state at once.
  ASSERT_TRUE(phone_.Attach());
  IPhoneListenerImp late;
  late.SetMedium(Medium());
  EXPECT_TRUE(late.HasPhone());
  QCheckBox lateBox;
  late.BindExportBox(&lateBox);
  // No ProcessMessages is needed here, because binding itself copies the current state into the
  // control.
  EXPECT_TRUE(lateBox.isEnabled());
  late.SetMedium(nullptr);
  EXPECT_FALSE(late.HasPhone());
}

TEST_F(ListenerTest, PhoneEventsKeepTheFirstPhoneAndIgnoreOthers) {
  int a = 0, b = 0;
  // The addresses of two local integers serve as phones: the case needs two distinct identities
  // and nothing behind them.
  auto* first = reinterpret_cast<IIPhone*>(&a);
  auto* second = reinterpret_cast<IIPhone*>(&b);
  listener_.OnPhoneEvent(PhoneAdded, reinterpret_cast<std::intptr_t>(first), 0);
  listener_.OnPhoneEvent(PhoneAdded, reinterpret_cast<std::intptr_t>(second), 0);
  listener_.OnPhoneEvent(PhoneRemoving, reinterpret_cast<std::intptr_t>(second), 0);
  // The second phone was neither taken when it was added nor mistaken for the held one when it was
  // removed.
  EXPECT_TRUE(listener_.HasPhone());
  // The in-between events, adding and removed, must leave the held phone alone; only the removing
  // event that names it lets it go.
  listener_.OnPhoneEvent(PhoneAdding, 0, 0);
  listener_.OnPhoneEvent(PhoneRemoved, 0, 0);
  EXPECT_TRUE(listener_.HasPhone());
  listener_.OnPhoneEvent(PhoneRemoving, reinterpret_cast<std::intptr_t>(first), 0);
  EXPECT_FALSE(listener_.HasPhone());
}

// Runs every operation with a medium set but no phone attached: each has to report failure by its
// return value.
TEST_F(ListenerTest, WithoutAPhoneEveryOperationFails) {
  listener_.SetMedium(Medium());
  EXPECT_FALSE(listener_.WriteRingtones({{Made("a.m4r", "x"), 3}}, {1}));
  // No phone counts as zero ringtones, which differs from kUnreadableList, the answer for a list
  // that is there but cannot be read.
  EXPECT_EQ(listener_.GetRingtoneCount(), 0);
  RingtoneEntry entry{};
  EXPECT_FALSE(listener_.GetRingtoneEntry(0, &entry));
  EXPECT_FALSE(listener_.RemovePhoneRingtones({entry}));
  EXPECT_FALSE(listener_.RenamePhoneRingtone(u"x", u"0000000000000001"));
  EXPECT_FALSE(listener_.ExportRingtone(u"AAAA.m4r", U16(out_.path() + "x.m4r")));
  EXPECT_TRUE(listener_.PickRingtoneName(u"abc").empty());
  EXPECT_FALSE(listener_.BeginPhoneSync());
}

// The expected codes agree with the name's sum written in base 25 with A as 0: ab gives 97 + 98 =
// 195 = 7 * 25 + 20, so H and U, hence AAHU. The name ba has the same sum and moves on to AAHV.
TEST_F(ListenerTest, WritesMadeRingtonesUnderFreeCodesAndListsThem) {
  Connect();
  // "ab" and "ba" have the same sum of code units: consecutive codes; a code already on the
  // phone is skipped.
  const std::vector<OutputInfo> outputs = {
      {Made("ab.m4r", "first"), 5}, {Made("skipped.m4r", "no"), 5}, {Made("ba.m4r", "second"), 7}};
  // The middle result is 0, so skipped.m4r is neither copied nor listed, and it uses up no code.
  EXPECT_TRUE(listener_.WriteRingtones(outputs, {1, 0, 1}));
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/AAHU.m4r")), "first");
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/AAHV.m4r")), "second");
  EXPECT_EQ(Listing(phone_.Device("/iTunes_Control/Ringtones")),
            (std::vector<std::string>{"AAHU.m4r", "AAHV.m4r"}));
  // The list maps the code on the phone to the made file's title without its extension, which is
  // the name the user sees.
  EXPECT_EQ(PhoneList(), (std::vector<ListedRingtone>{{"AAHU.m4r", "ab"}, {"AAHV.m4r", "ba"}}));
  EXPECT_FALSE(Exists(data_.path() + "rt.plist"));

  // The next write adds to the phone's list and skips the codes taken.
  EXPECT_EQ(U8(listener_.PickRingtoneName(u"ab")), "/iTunes_Control/Ringtones/AAHW.m4r");
  EXPECT_TRUE(listener_.WriteRingtones({{Made("ab.m4r", "third"), 1}}, {1}));
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/AAHW.m4r")), "third");
  EXPECT_EQ(PhoneList().size(), 3u);
  EXPECT_EQ(listener_.GetRingtoneCount(), 3);
  RingtoneEntry entry{};
  ASSERT_TRUE(listener_.GetRingtoneEntry(2, &entry));
  EXPECT_EQ(U8(platform::ReadFixed(entry.key)), "AAHW.m4r");
  // Three entries have the indexes 0 to 2, so index 3 is the first one past the end.
  EXPECT_FALSE(listener_.GetRingtoneEntry(3, &entry));
  EXPECT_FALSE(Exists(data_.path() + "rt.plist"));
}

TEST_F(ListenerTest, WithoutADataFolderNothingIsWritten) {
  Connect();
  void* published = ui::Application::Tag();
  // The listener finds its data folder through the application tag. The checks up to the restore
  // are EXPECTs, which do not leave the case, so a failure among them cannot carry the null tag
  // into later cases.
  ui::SetApplicationTag(nullptr);
  EXPECT_FALSE(listener_.WriteRingtones({{Made("a.m4r", "x"), 1}}, {1}));
  // The phone is connected but its list could not be fetched, so the count must say unreadable and
  // not zero.
  EXPECT_EQ(listener_.GetRingtoneCount(), IPhoneListenerImp::kUnreadableList);
  EXPECT_FALSE(listener_.RenamePhoneRingtone(u"x", u"0000000000000001"));
  ui::SetApplicationTag(published);
  // A bare file name looks in the current folder, where the file would land if an absent data
  // folder were treated as an empty path.
  EXPECT_FALSE(Exists("rt.plist"));
  EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/Ringtones")));
}

// Outputs without a result count as not made, just like those with 0. The second pass has an empty
// result vector and also meets the list that the first one wrote.
TEST_F(ListenerTest, NothingMadeStillWritesTheList) {
  Connect();
  for (const std::vector<std::int32_t>& results :
       {std::vector<std::int32_t>{0, 0}, std::vector<std::int32_t>{}}) {
    EXPECT_TRUE(listener_.WriteRingtones({{Made("a.m4r", "x"), 1}, {Made("b.m4r", "y"), 1}}, results));
    EXPECT_TRUE(Listing(phone_.Device("/iTunes_Control/Ringtones")).empty());
    EXPECT_TRUE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist")));
    EXPECT_TRUE(PhoneList().empty());
  }
  // No outputs at all is a success too, not an error.
  EXPECT_TRUE(listener_.WriteRingtones({}, {}));
}

TEST_F(ListenerTest, AFailedCopyEndsTheLoopKeepsTheEntriesBeforeItAndFails) {
  Connect();
  // The journal's copy is the first rename, the ringtones' come next: the second one fails.
  const std::vector<OutputInfo> outputs = {
      {Made("one.m4r", "1"), 1}, {Made("two.m4r", "2"), 1}, {Made("three.m4r", "3"), 1}};
  // The third argument lets two renames pass, the journal's and that of one.m4r. The fourth makes
  // just one call fail, so the rename that puts the list in place afterwards works again.
  SimPhoneSetFault(phone_.id(), "AFCRenamePath", 2, 1, AFC_E_IO_ERROR);
  EXPECT_FALSE(listener_.WriteRingtones(outputs, {1, 1, 1}));
  SimPhoneClearFaults(phone_.id());
  const std::vector<ListedRingtone> listed = PhoneList();
  // two.m4r failed and three.m4r was not tried, so only the first is listed, and its file is the
  // only one in the folder.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "one");
  EXPECT_EQ(Listing(phone_.Device("/iTunes_Control/Ringtones")), (std::vector<std::string>{listed[0].key}));
  // The journal has done its work once list and files agree, even though the write as a whole
  // reports failure.
  EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.journal")));
}

TEST_F(ListenerTest, RingtonesOfAListThatWasNotWrittenAreRemovedAgain) {
  Connect();
  // Renames: the journal, the ringtone, then the list's copy, which fails.
  struct Case {
    const char* name;
    const char* call;
    std::int32_t skip;
  };
  // Both cases let two calls through, for the journal and the ringtone, and fail from the third
  // on, which belongs to the list. One stops the list at its rename, the other while its bytes are
  // written.
  const Case cases[] = {{"list copy", "AFCRenamePath", 2}, {"list write", "AFCFileRefWrite", 2}};
  for (const Case& c : cases) {
    SimPhoneSetFault(phone_.id(), c.call, c.skip, -1, AFC_E_IO_ERROR);
    EXPECT_FALSE(listener_.WriteRingtones({{Made("one.m4r", "1"), 1}}, {1})) << c.name;
    SimPhoneClearFaults(phone_.id());
    // A ringtone file that no list names would stay on the phone unseen, so the copied file has to
    // go when the list cannot be written.
    EXPECT_TRUE(Listing(phone_.Device("/iTunes_Control/Ringtones")).empty()) << c.name;
    // The phone had no list before, so the failed write must not leave one behind, not even an
    // empty one.
    EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"))) << c.name;
    EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.journal"))) << c.name;
    EXPECT_FALSE(Exists(data_.path() + "rt.plist")) << c.name;
  }
}

// If an unreadable list were taken for an empty one, the next write would replace it and lose the
// user's entries. Each case therefore checks that the write fails and that the phone's files stay
// exactly as they were.
TEST_F(ListenerTest, APhoneListThatCannotBeReadIsNeverReplaced) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones({{Made("abc.m4r", "x"), 1}}, {1}));
  const std::string listPath = phone_.Device("/iTunes_Control/iTunes/Ringtones.plist");
  const std::string good = ReadFile(listPath);
  std::string deep = "<?xml version=\"1.0\"?><plist><dict><key>Ringtones</key><dict>";
  // The tags are balanced, so the text is well formed and only its depth of 300 can be the reason
  // to refuse it.
  for (int i = 0; i < 300; ++i) deep += "<dict>";
  for (int i = 0; i < 300; ++i) deep += "</dict>";
  deep += "</dict></dict></plist>";
  struct Case {
    const char* name;
    std::string list;
    const char* call;  // a call that fails once while the list is read
    std::int32_t skip;
  };
  // The first three have bad content and no failing call; the last three have the good list and
  // one failing call. A binary property list keeps its trailer at the end, so cutting off 8 bytes
  // makes it unusable while its header still looks right.
  const Case cases[] = {
      {"not a list", "not a list", "", 0},
      {"binary list cut short", BinaryList().substr(0, BinaryList().size() - 8), "", 0},
      {"nested beyond the limit", deep, "", 0},
      {"size query fails", good, "AFCFileInfoOpen", 1},  // after the clean-up's journal query
      {"read fails", good, "AFCFileRefRead", 0},
      {"open fails", good, "AFCFileRefOpen", 1},  // the lock file is the first open
  };
  for (const Case& c : cases) {
    WriteFile(listPath, c.list);
    const std::vector<std::string> before = Listing(phone_.Device("/iTunes_Control/Ringtones"));
    if (c.call[0]) SimPhoneSetFault(phone_.id(), c.call, c.skip, 1, AFC_E_IO_ERROR);
    EXPECT_FALSE(listener_.WriteRingtones({{Made("new.m4r", "y"), 1}}, {1})) << c.name;
    SimPhoneClearFaults(phone_.id());
    EXPECT_EQ(ReadFile(listPath), c.list) << c.name;
    EXPECT_EQ(Listing(phone_.Device("/iTunes_Control/Ringtones")), before) << c.name;
    // The list has to be the only file here: no journal, partial copy or list moved aside may
    // remain after the refusal.
    EXPECT_EQ(Listing(phone_.Device("/iTunes_Control/iTunes")), (std::vector<std::string>{"Ringtones.plist"}))
        << c.name;
    // Only bad content is still unreadable at this point. In the other cases the fault is cleared
    // and the list is good, so reading it would succeed.
    if (!c.call[0]) {
      EXPECT_EQ(listener_.GetRingtoneCount(), IPhoneListenerImp::kUnreadableList) << c.name;
      RingtoneEntry entry{};
      EXPECT_FALSE(listener_.GetRingtoneEntry(0, &entry)) << c.name;
      EXPECT_FALSE(listener_.RenamePhoneRingtone(u"x", u"0000000000000001")) << c.name;
      EXPECT_EQ(ReadFile(listPath), c.list) << c.name;
    }
  }
  // Only a phone without any list starts from the default one.
  std::remove(listPath.c_str());
  EXPECT_TRUE(listener_.WriteRingtones({{Made("abc.m4r", "x"), 1}}, {1}));
  // The removed list's entry does not come back: the new list starts from the default and holds
  // just the ringtone written now.
  EXPECT_EQ(PhoneList().size(), 1u);
}

// The order matters because a listed ringtone without its file would be broken, while a file left
// without an entry can still be deleted later through the journal.
TEST_F(ListenerTest, ARemovalWritesTheListBeforeItDeletesTheFiles) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones({{Made("a.m4r", "A"), 1}, {Made("b.m4r", "B"), 1}}, {1, 1}));
  std::vector<RingtoneEntry> entries(2);
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(listener_.GetRingtoneEntry(i, &entries[static_cast<std::size_t>(i)]));
  const std::string first =
      phone_.Device("/iTunes_Control/Ringtones/" + U8(platform::ReadFixed(entries[0].key)));
  // The list's copy fails: the ringtone stays listed, and so does its file.
  SimPhoneSetFault(phone_.id(), "AFCRenamePath", 1, -1, AFC_E_IO_ERROR);
  // Of the two renames the first, the journal's, passes and the list's fails. The removal stops
  // there, before any file is deleted.
  EXPECT_FALSE(listener_.RemovePhoneRingtones({entries[0]}));
  SimPhoneClearFaults(phone_.id());
  EXPECT_EQ(PhoneList().size(), 2u);
  EXPECT_TRUE(Exists(first));
  EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.journal")));
  // The file's deletion fails after the list was written: the ringtone is removed, and the
  // journal deletes the file at the next change.
  SimPhoneSetFault(phone_.id(), "AFCRemovePath", 0, -1, AFC_E_IO_ERROR);
  // Success is judged by the list. Every deletion fails here, yet the ringtone is gone from the
  // list, so the call reports true and the journal stays to finish the work.
  EXPECT_TRUE(listener_.RemovePhoneRingtones({entries[0]}));
  SimPhoneClearFaults(phone_.id());
  EXPECT_EQ(PhoneList().size(), 1u);
  EXPECT_TRUE(Exists(first));
  EXPECT_TRUE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.journal")));
  // With deletions working again, the recovery reads the journal, deletes the file and then drops
  // the journal itself.
  EXPECT_TRUE(listener_.RecoverPhone());
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/iTunes/Ringtones.journal")));
  EXPECT_EQ(PhoneList().size(), 1u);
}

// Tries the clean-up from four starting points: a new attach, the next write, a listener that
// starts with the phone attached, and a direct recovery.
TEST_F(ListenerTest, LeftoversOfAnInterruptedCopyGoAtTheNextAttachOrWrite) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones({{Made("a.m4r", "A"), 1}}, {1}));
  const std::string ringtones = phone_.Device("/iTunes_Control/Ringtones/");
  const std::string itunes = phone_.Device("/iTunes_Control/iTunes/");
  const std::vector<std::string> kept = Listing(ringtones);
  // The first two names have the form of the listener's own copies, a four-letter code or the list
  // with .partial added. The third does not, so the clean-up must leave it alone.
  auto leave = [&] {
    WriteFile(ringtones + "ABCD.m4r.partial", "half");
    WriteFile(itunes + "Ringtones.plist.partial", "half");
    WriteFile(ringtones + "Other.partial", "not ours");
  };
  // At the next attach, without any operation.
  leave();
  phone_.Detach();
  ASSERT_TRUE(phone_.Attach());
  // The clean-up after an attach runs from the main thread's queue, so the leftovers are still
  // there until the messages are processed.
  ui::Application::ProcessMessages();
  std::vector<std::string> expected = kept;
  expected.push_back("Other.partial");
  // The folder listings are compared element by element, so the added name has to be sorted into
  // its place.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(ringtones), expected);
  EXPECT_EQ(Listing(itunes), (std::vector<std::string>{"Ringtones.plist"}));
  // At the next write.
  leave();
  EXPECT_TRUE(listener_.WriteRingtones({{Made("b.m4r", "B"), 1}}, {1}));
  EXPECT_FALSE(Exists(ringtones + "ABCD.m4r.partial"));
  EXPECT_FALSE(Exists(itunes + "Ringtones.plist.partial"));
  EXPECT_TRUE(Exists(ringtones + "Other.partial"));
  EXPECT_EQ(PhoneList().size(), 2u);
  // When the program starts with the phone already attached.
  leave();
  {
    IPhoneListenerImp late;
    late.SetMedium(Medium());
    // The queue has to run while this listener still has its medium; only then is the medium taken
    // away, before the listener ends.
    ui::Application::ProcessMessages();
    late.SetMedium(nullptr);
  }
  EXPECT_FALSE(Exists(ringtones + "ABCD.m4r.partial"));
  EXPECT_FALSE(Exists(itunes + "Ringtones.plist.partial"));
  // A list moved aside by a swap that stopped halfway comes back.
  const std::string list = ReadFile(itunes + "Ringtones.plist");
  // Builds the state between the two steps of a swap: the old list is already moved aside and no
  // list stands in its place.
  ASSERT_EQ(std::rename((itunes + "Ringtones.plist").c_str(), (itunes + "Ringtones.plist.replaced").c_str()),
            0);
  EXPECT_TRUE(listener_.RecoverPhone());
  // The old list returns unchanged. Without this step the phone would seem to have no list, and
  // the next write would start from the default one.
  EXPECT_EQ(ReadFile(itunes + "Ringtones.plist"), list);
  EXPECT_FALSE(Exists(itunes + "Ringtones.plist.replaced"));
}

TEST_F(ListenerTest, AReadOnlyDataFolderStillShowsAndChangesThePhonesList) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones({{Made("a.m4r", "A"), 1}}, {1}));
  // A folder where nobody, not even the superuser, can create a file.
  ScopedEnvironment readOnly("/proc/self/");
  // From here on no working copy can be created in the data folder, so reading, renaming and
  // writing all have to manage without it.
  EXPECT_EQ(listener_.GetRingtoneCount(), 1);
  RingtoneEntry entry{};
  ASSERT_TRUE(listener_.GetRingtoneEntry(0, &entry));
  EXPECT_EQ(U8(platform::ReadFixed(entry.name)), "a");
  EXPECT_TRUE(listener_.RenamePhoneRingtone(u"Alarm", platform::ReadFixed(entry.guid)));
  EXPECT_TRUE(listener_.WriteRingtones({{Made("b.m4r", "B"), 1}}, {1}));
  const std::vector<ListedRingtone> listed = PhoneList();
  ASSERT_EQ(listed.size(), 2u);
  // A rename changes only the shown name; the entry keeps its key, so the file on the phone keeps
  // its name as well.
  EXPECT_EQ(listed[0], (ListedRingtone{U8(platform::ReadFixed(entry.key)), "Alarm"}));
  EXPECT_EQ(listed[1].name, "b");
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/" + listed[1].key)), "B");
}

TEST_F(ListenerTest, RenameAndRemovalShowTheBusyCursorWhileTheyHoldTheLock) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones({{Made("a.m4r", "A"), 1}}, {1}));
  RingtoneEntry entry{};
  ASSERT_TRUE(listener_.GetRingtoneEntry(0, &entry));
  // The sync lock's hold is spent in the phone layer's sleeps: the cursor is read there.
  std::vector<ui::TCursor> seen;
  // The probe runs inside the calls below and stores the cursor at every sleep, including those
  // between taking and releasing the lock.
  SetSleepProbe([&] { seen.push_back(ui::ScreenCursor::Get()); });
  EXPECT_TRUE(listener_.RenamePhoneRingtone(u"Alarm", platform::ReadFixed(entry.guid)));
  // The entry was read before the rename and still carries the old name a, which does not stop the
  // removal from finding its ringtone.
  EXPECT_TRUE(listener_.RemovePhoneRingtones({entry}));
  // The probe refers to the local vector, so it must be taken off before the case ends.
  SetSleepProbe({});
  // Without this check the loop below would pass on an empty vector and prove nothing.
  ASSERT_FALSE(seen.empty());
  for (ui::TCursor cursor : seen) EXPECT_EQ(cursor, ui::crHourGlass);
  EXPECT_EQ(ui::ScreenCursor::Get(), ui::crDefault);
}

TEST_F(ListenerTest, RenamesRemovesAndExportsListedRingtones) {
  Connect();
  ASSERT_TRUE(listener_.WriteRingtones(
      {{Made("a.m4r", "A"), 1}, {Made("b.m4r", "B"), 1}, {Made("c.m4r", "C"), 1}}, {1, 1, 1}));
  std::vector<RingtoneEntry> entries(3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(listener_.GetRingtoneEntry(i, &entries[static_cast<std::size_t>(i)]));

  // The entry is found by its GUID, not by its name or position, so a GUID that is not in the list
  // makes the rename fail.
  EXPECT_TRUE(listener_.RenamePhoneRingtone(u"Alarm", platform::ReadFixed(entries[0].guid)));
  EXPECT_EQ(PhoneList()[0].name, "Alarm");
  EXPECT_FALSE(listener_.RenamePhoneRingtone(u"Other", u"9999999999999999"));

  // Export: a missing key fails without touching the target.
  const std::string target = out_.path() + "export.m4r";
  EXPECT_TRUE(listener_.ExportRingtone(platform::ReadFixed(entries[1].key), U16(target)));
  EXPECT_EQ(ReadFile(target), "B");
  WriteFile(target, "kept");
  EXPECT_FALSE(listener_.ExportRingtone(u"ZZZZ.m4r", U16(target)));
  // The target still holds its old content, so an export must not open or empty the target before
  // the ringtone has been found.
  EXPECT_EQ(ReadFile(target), "kept");
  // Keys come from the phone's own list: none reaches outside the ringtone folder.
  WriteFile(phone_.Device("/iTunes_Control/iTunes/secret"), "s");
  // This key would lead to a file that does exist, so the failure shows that the key itself is
  // refused and not that nothing was found.
  EXPECT_FALSE(listener_.ExportRingtone(u"../iTunes/secret", U16(target)));
  EXPECT_EQ(ReadFile(target), "kept");

  // Removing three where the second fails: the first goes, the third stays. Renames: the
  // journal's copy, the first list's copy, then the second's, which fails.
  SimPhoneSetFault(phone_.id(), "AFCRenamePath", 2, -1, AFC_E_IO_ERROR);
  // Entries are removed one after another, each with its own list write. The failure at the second
  // ends the loop and leaves the first removal in force, so two entries remain.
  EXPECT_FALSE(listener_.RemovePhoneRingtones(entries));
  SimPhoneClearFaults(phone_.id());
  EXPECT_EQ(PhoneList().size(), 2u);
  EXPECT_FALSE(Exists(phone_.Device("/iTunes_Control/Ringtones/" + U8(platform::ReadFixed(entries[0].key)))));
  EXPECT_TRUE(Exists(phone_.Device("/iTunes_Control/Ringtones/" + U8(platform::ReadFixed(entries[2].key)))));

  EXPECT_TRUE(listener_.RemovePhoneRingtones({entries[2]}));
  // An empty selection is a failure, unlike an empty set of outputs for a write, which succeeds.
  EXPECT_FALSE(listener_.RemovePhoneRingtones({}));
  RingtoneEntry unsafe{};
  platform::WriteFixed(unsafe.key, u"../iTunes/secret");
  // Removal deletes by key, so it has to refuse a key with a path in it just as the export does.
  EXPECT_FALSE(listener_.RemovePhoneRingtones({unsafe}));
  EXPECT_TRUE(Exists(phone_.Device("/iTunes_Control/iTunes/secret")));
  EXPECT_FALSE(Exists(data_.path() + "rt.plist"));
}

TEST_F(ListenerTest, ARemovalWaitsUntilTheMainThreadLetsGoOfThePhone) {
  Connect();
  // A detach during a write: the write finishes with the phone still valid, then the phone goes.
  std::thread detacher;
  bool started = false;
  // The task waits in the queue and runs only when the write below processes messages, which
  // places the detach in the middle of the write.
  ui::PostToMainThread([&] {
    started = true;
    // The detach needs a thread of its own: it waits for the main thread to let go of the phone,
    // and the main thread is busy with the write.
    detacher = std::thread([&] { phone_.Detach(); });
  });
  // Whether the copies still succeed depends on when the phone goes; the phone object must not.
  listener_.WriteRingtones({{Made("a.m4r", "A"), 1}}, {1});
  // Proves that the write did process the queue; otherwise the detach would not have met a write
  // in progress.
  EXPECT_TRUE(started);
  // Once the thread has ended the removal is complete, so HasPhone can be checked without a race.
  detacher.join();
  EXPECT_FALSE(listener_.HasPhone());
}

// The format found on the phone has to be kept: a list read as binary is written back as binary,
// with the new entry added.
TEST_F(ListenerTest, ABinaryListIsWrittenBackBinaryWithTheNewRingtone) {
  Connect();
  const std::string listPath = phone_.Device("/iTunes_Control/iTunes/Ringtones.plist");
  WriteFile(listPath, BinaryList());
  ASSERT_TRUE(listener_.WriteRingtones({{Made("abc.m4r", "x"), 1}}, {1}));
  const std::string written = ReadFile(listPath);
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // binary header there.
  EXPECT_EQ(written.rfind("bplist00", 0), 0u);
  plist_t root = nullptr;
  plist_from_bin(written.data(), static_cast<std::uint32_t>(written.size()), &root);
  ASSERT_NE(root, nullptr);
  // The key follows from the name: abc gives 97 + 98 + 99 = 294 = 11 * 25 + 19, so L and T. The
  // lookup lends a node that root still owns.
  plist_t entry = plist_dict_get_item(plist_dict_get_item(root, "Ringtones"), "AALT.m4r");
  char* name = nullptr;
  // If the entry was not found, name stays null and the comparison below fails cleanly instead of
  // reading through it.
  if (entry) plist_get_string_val(plist_dict_get_item(entry, "Name"), &name);
  EXPECT_STREQ(name, "abc");
  // The string is a copy made for the caller, so it is freed apart from the tree; freeing null
  // does nothing.
  std::free(name);
  plist_free(root);
  EXPECT_EQ(listener_.GetRingtoneCount(), 1);
}

}  // namespace
