#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "phonelist/phone_files.h"
#include "plug/i_ringtone_option.h"

namespace phonelist {

// Fixed places of the phone's ringtones.
inline constexpr char16_t kPhoneRingtoneList[] = u"/iTunes_Control/iTunes/Ringtones.plist";
inline constexpr char16_t kPhoneRingtoneFolder[] = u"/iTunes_Control/Ringtones";
inline constexpr char16_t kPhoneRingtonePrefix[] = u"/iTunes_Control/Ringtones/";
// What a change of the phone's ringtones copies and is to delete, written to the phone before
// the first change and removed after the last: the next attach or change removes the listed
// files that the phone's list does not name.
inline constexpr char16_t kPhoneRingtoneJournal[] = u"/iTunes_Control/iTunes/Ringtones.journal";
// The empty list, for a phone that has none, where no file of it is shipped.
inline constexpr char kEmptyRingtoneList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n\t<key>Ringtones</key>\n\t<dict/>\n</dict>\n</plist>\n";
// Writes kEmptyRingtoneList to `path`; false when it could not be written whole.
bool WriteEmptyRingtoneList(const std::u16string& path);

// What the user is told of the files an earlier change left that the phone would not remove,
// with their names, one a line.
inline constexpr char16_t kStuckFilesText[] =
    u"The iPhone would not remove these ringtone files that an earlier change left:";
std::u16string StuckFilesMessage(const std::vector<std::u16string>& files);

// What stood in the way of the last operation.
enum class Outcome {
  kDone,
  kBusy,            // the sync lock was refused: another program is changing the phone
  kUnreadableList,  // the phone has a list that cannot be read; nothing was changed
  kUnsettled,       // what an earlier change left could not be settled; nothing was changed
  kFailed,          // a copy or a write on the phone failed
};

// One ringtone to put on the phone: its .m4r file and the name the list shows.
struct NewRingtone {
  std::u16string path;
  std::u16string title;
};

// One change of a phone's ringtones, the same for every program that makes one: the journal on
// the phone before the first change, the clean-up of what an interrupted change left, the list
// read from the phone and written back whole, and the order of a removal (lists first, files
// after). Every change runs under the phone's sync lock. A list that exists but cannot be read is
// never replaced. One object serves one phone on one thread.
class RingtoneTransaction {
 public:
  static constexpr std::int32_t kUnreadableList = -1;

  // `workFolder` (ending with "/") takes the local copies of the list and the journal, which are
  // removed again when the object goes; empty for an object that only picks names and exports. `defaultList`
  // is the empty list used where the phone has none.
  RingtoneTransaction(PhoneFiles& phone, std::u16string workFolder, std::u16string defaultList);
  ~RingtoneTransaction();
  RingtoneTransaction(const RingtoneTransaction&) = delete;
  RingtoneTransaction& operator=(const RingtoneTransaction&) = delete;

  // Called before each file is copied to the phone (a window keeps itself responsive there).
  std::function<void()> beforeCopy;
  // True once a change is under way, so that a recovery asked for meanwhile waits for it.
  bool Changing() const { return changing_; }

  Outcome outcome() const { return outcome_; }
  // The files of an earlier change that the phone would not remove when it was settled: named by
  // no list, they are reported instead of blocking every later change.
  const std::vector<std::u16string>& stuckFiles() const { return stuck_; }

  // Copies the ringtones under free four-letter names and enters them in the list; true when all
  // were written and listed. `written` receives how many are on the phone and listed. Copies whose
  // list could not be written are removed again.
  bool Write(const std::vector<NewRingtone>& ringtones, std::size_t* written = nullptr);
  // Takes the ringtones of `keys` out of the list, then removes their files.
  bool Remove(const std::vector<std::u16string>& keys);
  bool Rename(const std::u16string& name, const std::u16string& guid);
  // Copies the ringtone file of `key` to the local `target`.
  bool Export(const std::u16string& key, const std::u16string& target);
  // The number of ringtones listed; kUnreadableList for a list that cannot be read.
  std::int32_t Count();
  bool Entry(std::int32_t index, RingtoneEntry* entry);
  // Every entry of the list; false when it cannot be read.
  bool Entries(std::vector<RingtoneEntry>* entries);
  // Removes what an interrupted change left: partial copies, a list moved aside, the journal's
  // files that the list does not name. A phone with nothing left over is not locked at all. True
  // when nothing is left to do.
  bool Recover();

  // The device path of a free ringtone name for `title`; empty when every name is taken.
  std::u16string PickName(const std::u16string& title);
  // The last four base-25 digits of `value`, most significant first, as letters A to Y.
  static std::u16string RingtoneCode(std::int64_t value);
  // A key names one file in the phone's ringtone folder.
  static bool IsSafeKey(const std::u16string& key);

 private:
  enum class ListState { kLoaded, kDefault, kUnreadable };
  enum class Removal { kGone, kStuck, kUnreadable };
  ListState LoadList(I_RingtoneOption* list);
  bool WriteUnderLock(const std::vector<NewRingtone>& ringtones, std::size_t* written);
  bool RemoveUnderLock(const std::vector<std::u16string>& keys);
  bool CleanUpUnderLock();
  bool PutJournal(char mark, const std::vector<std::u16string>& keys);
  Removal RemoveUnnamed(const std::vector<std::u16string>& keys, bool ownOnly);
  std::u16string PickFreeName(const std::u16string& title, const std::set<std::u16string>& taken);
  std::u16string List() const { return workFolder_ + u"rt.plist"; }
  std::u16string Journal() const { return workFolder_ + u"rt.journal"; }
  std::u16string Aside() const { return workFolder_ + u"rt.replaced"; }

  PhoneFiles& phone_;
  const std::u16string workFolder_;
  const std::u16string defaultList_;
  Outcome outcome_ = Outcome::kDone;
  std::vector<std::u16string> stuck_;
  bool changing_ = false;
};

}  // namespace phonelist
