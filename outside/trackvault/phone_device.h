#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "outside/trackvault/event_hub.h"
#include "outside/trackvault/phone_objects.h"
#include "phonelist/afc_phone.h"
#include "phonelist/ringtone_transaction.h"
#include "plug/track_vault.h"

namespace trackvault {

// What a refused change of a phone's ringtones tells the user.
inline constexpr char16_t kPhoneBusyText[] =
    u"The iPhone is busy: another program is changing its ringtones. Please try again when it has finished.";
inline constexpr char16_t kPhoneListUnreadableText[] =
    u"The ringtone list on the iPhone cannot be read. It is left as it is, and no ringtone was changed.";
inline constexpr char16_t kPhoneUnsettledText[] =
    u"An earlier change of the ringtones on the iPhone could not be finished, so no ringtone was changed.";

// An iPhone, iPad or iPod touch attached over USB, reached through the mobile device functions.
// Its music and video databases are not touched: it lists one category, its ringtones
// (iTunes_Control/iTunes/Ringtones.plist), which every change writes through the phone-list
// transaction under the phone's sync lock. Every object it hands out keeps its identity until the
// phone is destroyed, also after it went away. One lock guards the phone, since the transfer
// worker and the main thread call in at once.
class PhoneDevice final : public IPodDevice {
 public:
  PhoneDevice(const phonelist::MobileDeviceCalls& calls, AMDeviceRef device);
  ~PhoneDevice();
  PhoneDevice(const PhoneDevice&) = delete;
  PhoneDevice& operator=(const PhoneDevice&) = delete;

  // Opens the phone's session, reads what it says about itself, settles what an earlier change
  // left (reporting what it cannot) and reads the list. False when the phone cannot be served.
  bool Open();
  AMDeviceRef handle() const { return device_; }
  // The phone went away: its session ends; every later call fails or answers empty.
  void Detach();
  // What the last refused change (or the settling at attach) has to tell the user, once.
  std::u16string TakeMessage();

  // IPodDevice
  void AddListener(IPodListener2* listener) override { listeners_.Add(listener); }
  void RemoveListener(IPodListener2* listener) override { listeners_.Remove(listener); }
  void Reserved2() override {}
  void Reserved3() override {}
  void Reserved4() override {}
  void Reserved5() override {}
  void Reserved6() override {}
  std::uint8_t CreatePlaylist(const char16_t*, IPodListEntry** entry, std::uint32_t) override;
  std::uint8_t RenamePlaylist(IPodContainer*, const char16_t*, std::uint32_t) override {
    return kIPodRefused;
  }
  std::uint8_t DeletePlaylist(IPodContainer*, std::uint32_t) override { return kIPodRefused; }
  std::uint32_t GetCategoryCount() override { return 1; }
  IPodListEntry* GetCategory(std::uint32_t index) override { return index == 0 ? &entry_ : nullptr; }
  std::uint32_t GetPlaylistCount() override { return 0; }
  IPodListEntry* GetPlaylist(std::uint32_t) override { return nullptr; }
  IPodContainer* GetContainer(std::uint64_t listId, std::uint8_t isCategory) override;
  std::uint8_t AddTrackToPlaylist(std::uint32_t, IPodContainer*, std::uint32_t) override {
    return kIPodRefused;
  }
  void Reserved16() override {}
  std::uint32_t GetFileCount(std::uint32_t* reserved) override;
  void Reserved18() override {}
  void Reserved19() override {}
  void Reserved20() override {}
  void Reserved21() override {}
  void GetName(char16_t* buffer, std::uint32_t capacity) override;
  IPodDeviceInfo* GetInfo() override { return &info_; }
  std::uint32_t GetAudioSize() override { return 0; }
  std::uint32_t GetVideoSize() override { return 0; }
  std::uint32_t GetPhotoSize() override { return 0; }
  void Reserved27() override {}
  bool BackupDatabase(const char16_t*) override { return false; }
  bool RestoreDatabase(const char16_t*) override { return false; }
  void SetWorkFolder(const char16_t*) override {}
  std::uint8_t GetAutoBackup() override { return 0; }
  void SetAutoBackup(std::uint8_t) override {}
  // A phone keeps no database of ours to restore.
  std::uint8_t CheckBackupOrigin(const char16_t*) override { return kIPodBackupUnreadable; }
  void Reserved34() override {}
  void Reserved35() override {}
  void Reserved36() override {}
  // A batch: copies go onto the phone one by one; the removals are made together at commit. Both
  // answer whether they succeeded, as the iPod's do.
  std::uint8_t BeginUpdate() override;
  std::uint8_t CommitUpdate() override;
  void RollbackUpdate() override;
  void Reserved40() override {}
  std::uint8_t BeginITunesExport() override { return kIPodRefused; }
  std::uint8_t ExportForITunes(const char16_t*, std::uint32_t) override { return kIPodRefused; }
  void EndITunesExport() override {}

  // For the objects it hands out.
  enum class Text { kTitle, kName, kModelName, kSerial, kVersion, kFormat };
  void TextOf(Text field, std::uint32_t key, char16_t* buffer, std::uint32_t capacity);
  std::uint32_t RingtoneSize(std::uint32_t key);
  std::uint32_t RingtoneDuration(std::uint32_t key);
  std::uint32_t KeyAt(std::uint32_t index);
  std::uint32_t RingtoneCount();
  IPodTrack* Track(std::uint32_t key);
  std::uint8_t RemoveRingtone(std::uint32_t key);
  std::uint8_t ExportRingtone(const char16_t* folder, std::uint32_t key);
  std::uint8_t AddRingtone(const char16_t* path);
  struct Space {
    std::uint64_t totalBytes = 0, freeBytes = 0;
  };
  Space ReadSpace();
  std::int8_t ModelCode() const { return modelCode_; }
  bool Served();

 private:
  struct Ringtone {
    Ringtone(PhoneDevice& device, std::uint32_t key) : object(device, key) {}
    PhoneTrack object;
    std::u16string file;  // its key in the list: the file name in the ringtone folder
    std::u16string name;
    std::uint32_t size = 0;
    std::uint32_t durationMs = 0;
    bool listed = false;
  };

  // All private members run under mutex_.
  phonelist::RingtoneTransaction Transaction();
  // Reads the list again, keeping the keys of ringtones still there; false when it cannot be read.
  bool ReadList();
  std::uint32_t DurationOf(const std::u16string& file);
  Ringtone* Slot(std::uint32_t key);
  // Keeps what the transaction's outcome tells the user.
  void Report(const phonelist::RingtoneTransaction& transaction);
  void Tell(const std::u16string& text);

  const phonelist::MobileDeviceCalls& calls_;
  const AMDeviceRef device_;
  ListenerSet listeners_;
  PhoneListEntry entry_;
  PhoneContainer container_{*this};
  PhoneDeviceInfo info_{*this};
  std::mutex mutex_;  // guards everything below
  std::unique_ptr<phonelist::AfcPhone> phone_;
  bool detached_ = false;
  std::string workFolder_;  // private, with a trailing "/"
  std::u16string name_, productType_, serial_, version_;
  std::int8_t modelCode_ = 0;
  Space space_;
  // Key k lives at k - 1; keys are never reused. A deque never moves what it holds.
  std::deque<Ringtone> slots_;
  std::vector<std::uint32_t> order_;  // keys in the list's order
  std::map<std::u16string, std::uint32_t> keyOfFile_;
  std::vector<std::u16string> pendingRemovals_;
  std::u16string message_;
};

}  // namespace trackvault
