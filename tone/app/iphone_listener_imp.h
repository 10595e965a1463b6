#pragma once

#include <QPointer>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "handset/i_iphone_medium.h"
#include "phonelist/ringtone_transaction.h"
#include "plug/i_ringtone_option.h"
#include "tone/app/output_info.h"

class QWidget;

using phonelist::kPhoneRingtoneFolder;
using phonelist::kPhoneRingtoneJournal;
using phonelist::kPhoneRingtoneList;
using phonelist::kPhoneRingtonePrefix;
// The local working copy of the phone's list and the empty list used when it cannot be read,
// both in the data folder.
inline constexpr char16_t kLocalRingtoneList[] = u"rt.plist";
inline constexpr char16_t kDefaultRingtoneList[] = u"rt.default";

// toneapp's side of handsetlink: follows the current phone, keeps two controls enabled exactly
// while one is connected, and changes the ringtones on it.
//
// Phone events arrive on handsetlink's notification thread; everything else runs on the main
// thread. The current phone is kept under a lock, and a removal event waits until the main
// thread has let go of the phone, so a phone in use is never deleted under it.
class IPhoneListenerImp : public IPhoneListener {
 public:
  IPhoneListenerImp() = default;
  ~IPhoneListenerImp();
  IPhoneListenerImp(const IPhoneListenerImp&) = delete;
  IPhoneListenerImp& operator=(const IPhoneListenerImp&) = delete;

  // Leaves the old medium (if any), registers with the new one (if any) and takes its first
  // phone as the current one.
  void SetMedium(IIPhoneMedium* medium);
  void BindExportBox(QWidget* control);
  void BindListButton(QWidget* control);
  // Sets both bound controls from phone presence.
  void RefreshControls();

  void OnPhoneEvent(std::int32_t kind, std::intptr_t a, std::intptr_t b) override;

  bool HasPhone();
  IIPhoneMedium* Medium() const { return medium_; }

  bool BeginPhoneSync();
  void EndPhoneSync();

  // Copies the made ringtones (those whose result is non-zero) to the phone under free
  // four-letter names and enters them in the phone's list, under the sync lock. True when every
  // made ringtone was written and listed. A phone list that exists but cannot be read is never
  // replaced: nothing is written then. Ringtones copied for a list that could not be written
  // are removed again.
  bool WriteRingtones(const std::vector<OutputInfo>& outputs, const std::vector<std::int32_t>& results);

  // The device path of a free ringtone name for `title`; empty without a phone, or when every
  // four-letter name is taken.
  std::u16string PickRingtoneName(const std::u16string& title);
  // The last four base-25 digits of `value`, most significant first, as letters A to Y.
  static std::u16string RingtoneCode(std::int64_t value);

  // The list operations of the ringtone list window. GetRingtoneCount is -1 when the phone has
  // a list that cannot be read (kUnreadableList), so that the window never shows it as empty.
  static constexpr std::int32_t kUnreadableList = phonelist::RingtoneTransaction::kUnreadableList;
  std::int32_t GetRingtoneCount();
  bool GetRingtoneEntry(std::int32_t index, RingtoneEntry* entry);
  // Hands every entry of the phone's list to `each`, in order, from one copy of the list: the
  // list window fills itself from this, since a copy per entry makes a long list take minutes.
  // The count, as GetRingtoneCount.
  std::int32_t ReadRingtoneEntries(const std::function<void(const RingtoneEntry& entry)>& each);
  bool RemovePhoneRingtones(const std::vector<RingtoneEntry>& items);
  bool RenamePhoneRingtone(const std::u16string& name, const std::u16string& guid);
  bool ExportRingtone(const std::u16string& key, const std::u16string& target);

  // Removes what an interrupted change left on the current phone: its partial copies, and the
  // files of its journal that the phone's list does not name. Runs by itself on the main
  // thread after a phone arrives; true when nothing is left to do.
  bool RecoverPhone();

 private:
  class PhoneUse;
  class LocalWork;
  class PhoneFilesOf;
  // Takes the current phone for the caller's use; null without one.
  IIPhone* AcquirePhone();
  void ReleasePhone();
  void ApplyControls(bool enabled);
  // Runs RecoverPhone from the main thread's queue, unless the listener is gone by then.
  void PostRecovery();

  IIPhoneMedium* medium_ = nullptr;  // not owned; main thread only
  std::mutex mutex_;                 // guards phone_ and users_
  std::condition_variable released_;
  IIPhone* phone_ = nullptr;  // owned by the medium
  int users_ = 0;             // main-thread operations holding a phone
  bool changing_ = false;     // main thread: a change of the phone is running
  // Lets a recovery posted from the notification thread find out that the listener is gone.
  std::shared_ptr<IPhoneListenerImp*> self_ = std::make_shared<IPhoneListenerImp*>(this);
  QPointer<QWidget> exportBox_;
  QPointer<QWidget> listButton_;
};
