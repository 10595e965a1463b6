#include "tone/app/iphone_listener_imp.h"

#include <unistd.h>

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/user_data_folder.h"
#include "plug/plug_auto_ptr.h"
#include "tone/app/mui_context.h"
#include "tone/medialist/helpfunctionunit.h"
#include "ui/application.h"
#include "ui/main_thread.h"
#include "ui/temp_cursor.h"

namespace {

constexpr std::int64_t kRingtoneCodeCount = 25 * 25 * 25 * 25;
constexpr char16_t kPhoneListFolder[] = u"/iTunes_Control/iTunes";
constexpr char16_t kPhoneListName[] = u"Ringtones.plist";
// The names handsetlink gives a copy in progress and the file a copy moves aside.
constexpr char16_t kPartialSuffix[] = u".partial";
constexpr char16_t kReplacedSuffix[] = u".replaced";
constexpr char16_t kLocalJournal[] = u"rt.journal";
constexpr char16_t kLocalAside[] = u"rt.replaced";
constexpr char kJournalAdded = '+';
constexpr char kJournalRemoved = '-';
constexpr std::uint32_t kNameUnits = 260;

// What the user-facing "failed" leaves out goes to the product's log.
void Log(const std::string& text) { platform::ProductLog("Phone ringtones: " + text); }

void DeleteLocalFile(const std::u16string& path) { std::remove(platform::Utf16ToUtf8(path).c_str()); }

// A key names one file in the phone's ringtone folder; keys come from the phone's own list,
// so anything that would reach outside that folder is refused.
bool IsSafeRingtoneKey(const std::u16string& key) {
  if (key.empty() || key == u"." || key == u"..") return false;
  for (char16_t c : key)
    if (c == u'/' || c == u'\\' || c < 0x20) return false;
  return true;
}

// A file name of the form this program gives ringtones: four letters A to Y and ".m4r".
bool IsOwnRingtoneName(const std::u16string& name) {
  if (name.size() != 8 || name.compare(4, 4, u".m4r") != 0) return false;
  for (int i = 0; i < 4; ++i)
    if (name[static_cast<std::size_t>(i)] < u'A' || name[static_cast<std::size_t>(i)] > u'Y') return false;
  return true;
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The names in a folder of the phone; false when the folder cannot be listed.
bool ListPhoneFolder(IIPhone* phone, const char16_t* folder, std::set<std::u16string>* names) {
  names->clear();
  if (!phone->OpenDirectory(folder)) return false;
  char16_t name[kNameUnits];
  while (phone->ReadDirectory(name, kNameUnits)) names->insert(name);
  phone->CloseDirectory();
  return true;
}

// Whether a folder is known not to be on the phone: the listing of a folder above it works and
// lacks the next name down. A failed call proves nothing.
bool ConfirmedAbsent(IIPhone* phone, const std::u16string& folder) {
  const std::size_t slash = folder.rfind(u'/');
  if (slash == std::u16string::npos || folder.size() <= 1) return false;
  const std::u16string parent = slash == 0 ? std::u16string(u"/") : folder.substr(0, slash);
  std::set<std::u16string> names;
  if (ListPhoneFolder(phone, parent.c_str(), &names)) return names.count(folder.substr(slash + 1)) == 0;
  return ConfirmedAbsent(phone, parent);
}

enum class ListState { kLoaded, kDefault, kUnreadable };

// The phone's list copied to the local working file and loaded. The default list serves only
// when the phone has no list at all: a failed size query is no proof of that, so the absence is
// confirmed by the listing of the list's folder. A list that exists and cannot be copied or
// read is unreadable, and nothing may replace it.
ListState LoadRingtoneList(I_RingtoneOption* list, IIPhone* phone, const std::u16string& localList,
                           const std::u16string& defaultList) {
  if (phone->FileExists(kPhoneRingtoneList)) {
    if (!phone->CopyFromDevice(kPhoneRingtoneList, localList.c_str())) {
      Log("the phone's list could not be copied; it is left as it is");
      return ListState::kUnreadable;
    }
    if (!list->Load(localList.c_str())) {
      Log("the phone's list is not a list this program reads (binary, damaged or too large); left as it is");
      return ListState::kUnreadable;
    }
    return ListState::kLoaded;
  }
  std::set<std::u16string> names;
  const bool listed = ListPhoneFolder(phone, kPhoneListFolder, &names);
  if (listed ? names.count(kPhoneListName) > 0 : !ConfirmedAbsent(phone, kPhoneListFolder)) {
    Log("whether the phone has a list could not be told; it is left as it is");
    return ListState::kUnreadable;
  }
  if (list->Load(defaultList.c_str())) return ListState::kDefault;
  Log("the empty default list " + platform::Utf16ToUtf8(defaultList) + " could not be read");
  return ListState::kUnreadable;
}

std::set<std::u16string> ListedKeys(I_RingtoneOption* list) {
  std::set<std::u16string> keys;
  for (std::int32_t i = 0; i < list->GetCount(); ++i) {
    RingtoneEntry entry{};
    if (list->GetEntry(&entry, i)) keys.insert(platform::ReadFixed(entry.key));
  }
  return keys;
}

// Journal lines: "+KEY" for a ringtone being copied, "-KEY" for one being removed.
bool WriteLocalJournal(const std::u16string& path, char mark, const std::vector<std::u16string>& keys) {
  std::string text;
  for (const std::u16string& key : keys) text += mark + platform::Utf16ToUtf8(key) + "\n";
  std::FILE* file = std::fopen(platform::Utf16ToUtf8(path).c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

struct JournalKeys {
  std::vector<std::u16string> added;    // copied by the change: removed when no list names them
  std::vector<std::u16string> removed;  // the user's removals: the same once the list is written
};

std::optional<JournalKeys> ReadLocalJournal(const std::u16string& path) {
  std::FILE* file = std::fopen(platform::Utf16ToUtf8(path).c_str(), "rb");
  if (!file) return std::nullopt;
  JournalKeys keys;
  char line[1024];
  while (std::fgets(line, sizeof line, file)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() < 2) continue;
    if (text[0] == kJournalAdded) keys.added.push_back(platform::Utf8ToUtf16(text.substr(1)));
    if (text[0] == kJournalRemoved) keys.removed.push_back(platform::Utf8ToUtf16(text.substr(1)));
  }
  std::fclose(file);
  return keys;
}

}  // namespace

// The local working files of one operation: in the user's copy of the data folder, or, where
// that cannot be written, in a private temporary folder of this operation.
// Both are removed when the operation ends.
class IPhoneListenerImp::LocalWork {
 public:
  LocalWork() {
    const MuiContext* context = ToneEnvironment();
    // Without an environment there is no data folder, and the operations refuse rather than
    // write beside whatever the current folder is.
    if (!context || context->dataFolder.empty()) return;
    defaultList_ = platform::Utf8ToUtf16(platform::DataFileToRead(
        platform::Utf16ToUtf8(context->userFolder), platform::Utf16ToUtf8(context->dataFolder),
        platform::Utf16ToUtf8(kDefaultRingtoneList)));
    const std::string writeFolder = platform::Utf16ToUtf8(context->WriteFolder());
    if (platform::MakeFolderPath(writeFolder) && IsWritableFolder(writeFolder)) {
      folder_ = context->WriteFolder();
    } else {
      temp_ = platform::MakePrivateTempFolder("toneforge-work");
      folder_ = platform::Utf8ToUtf16(temp_);
      if (temp_.empty()) Log("neither the data folder nor a temporary folder takes the local copy");
    }
  }
  ~LocalWork() {
    if (folder_.empty()) return;
    for (const char16_t* name : {kLocalRingtoneList, kLocalJournal, kLocalAside})
      DeleteLocalFile(folder_ + name);
    if (!temp_.empty()) platform::RemoveTree(temp_);
  }
  LocalWork(const LocalWork&) = delete;
  LocalWork& operator=(const LocalWork&) = delete;

  explicit operator bool() const { return !folder_.empty(); }
  std::u16string List() const { return folder_ + kLocalRingtoneList; }
  std::u16string Journal() const { return folder_ + kLocalJournal; }
  std::u16string Aside() const { return folder_ + kLocalAside; }
  std::u16string DefaultList() const { return defaultList_; }

 private:
  // Made and removed again: only a file that can be created tells that the folder is writable.
  static bool IsWritableFolder(const std::string& folder) {
    std::string probe = folder + ".rt-probe-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
  }

  std::u16string defaultList_;
  std::u16string folder_;
  std::string temp_;  // the private folder, when one is used
};

// Holds the current phone for one main-thread operation.
class IPhoneListenerImp::PhoneUse {
 public:
  explicit PhoneUse(IPhoneListenerImp& owner) : owner_(owner), phone_(owner.AcquirePhone()) {}
  ~PhoneUse() {
    if (phone_) owner_.ReleasePhone();
  }
  PhoneUse(const PhoneUse&) = delete;
  PhoneUse& operator=(const PhoneUse&) = delete;
  IIPhone* get() const { return phone_; }
  IIPhone* operator->() const { return phone_; }
  explicit operator bool() const { return phone_ != nullptr; }

 private:
  IPhoneListenerImp& owner_;
  IIPhone* phone_;
};

IPhoneListenerImp::~IPhoneListenerImp() {
  if (medium_) medium_->RemoveListener(this);
}

IIPhone* IPhoneListenerImp::AcquirePhone() {
  std::lock_guard lock(mutex_);
  if (phone_) ++users_;
  return phone_;
}

void IPhoneListenerImp::ReleasePhone() {
  std::lock_guard lock(mutex_);
  if (--users_ == 0) released_.notify_all();
}

bool IPhoneListenerImp::HasPhone() {
  std::lock_guard lock(mutex_);
  return phone_ != nullptr;
}

void IPhoneListenerImp::SetMedium(IIPhoneMedium* medium) {
  if (medium_) {
    medium_->RemoveListener(this);
    std::lock_guard lock(mutex_);
    phone_ = nullptr;
  }
  medium_ = medium;
  if (medium_) {
    // Registered first, so a phone that leaves while the first one is taken is reported to us;
    // the medium notifies without its own lock held, so taking ours around it cannot deadlock.
    medium_->AddListener(this);
    std::lock_guard lock(mutex_);
    if (!phone_ && medium_->GetPhoneCount() != 0) phone_ = medium_->GetPhone(0);
  }
  RefreshControls();
  if (HasPhone()) PostRecovery();  // a phone attached before the program started
}

void IPhoneListenerImp::PostRecovery() {
  // What an interrupted change left is cleaned up on the main thread, where the phone is used.
  std::weak_ptr<IPhoneListenerImp*> self = self_;
  ui::PostToMainThread([self] {
    if (auto owner = self.lock()) (*owner)->RecoverPhone();
  });
}

void IPhoneListenerImp::BindExportBox(QWidget* control) {
  exportBox_ = control;
  if (control) control->setEnabled(HasPhone());
}

void IPhoneListenerImp::BindListButton(QWidget* control) {
  listButton_ = control;
  if (control) control->setEnabled(HasPhone());
}

void IPhoneListenerImp::RefreshControls() { ApplyControls(HasPhone()); }

void IPhoneListenerImp::ApplyControls(bool enabled) {
  // Widgets belong to the main thread: from the notification thread the change is queued,
  // in event order, and holds no pointer to this listener.
  QPointer<QWidget> exportBox = exportBox_;
  QPointer<QWidget> listButton = listButton_;
  auto apply = [exportBox, listButton, enabled] {
    if (exportBox) exportBox->setEnabled(enabled);
    if (listButton) listButton->setEnabled(enabled);
  };
  if (ui::IsMainThread())
    apply();
  else
    ui::PostToMainThread(apply);
}

void IPhoneListenerImp::OnPhoneEvent(std::int32_t kind, std::intptr_t a, std::intptr_t) {
  auto* phone = reinterpret_cast<IIPhone*>(a);
  if (kind == PhoneAdded) {
    {
      std::lock_guard lock(mutex_);
      if (phone_ || !phone) return;
      phone_ = phone;
    }
    ApplyControls(true);
    PostRecovery();
  } else if (kind == PhoneRemoving) {
    {
      std::unique_lock lock(mutex_);
      if (!phone || phone != phone_) return;
      phone_ = nullptr;
      // The phone is deleted once this event returns: wait for the main thread to finish
      // what it does with it. On the main thread itself nothing can be holding it.
      if (!ui::IsMainThread()) released_.wait(lock, [this] { return users_ == 0; });
    }
    ApplyControls(false);
  }
}

bool IPhoneListenerImp::BeginPhoneSync() {
  PhoneUse phone(*this);
  return phone && phone->BeginSync();
}

void IPhoneListenerImp::EndPhoneSync() {
  PhoneUse phone(*this);
  if (phone) phone->EndSync();
}

std::u16string IPhoneListenerImp::RingtoneCode(std::int64_t value) {
  std::u16string code(4, u'A');
  for (int position = 3; position >= 0; --position) {
    code[static_cast<std::size_t>(position)] = static_cast<char16_t>(u'A' + value % 25);
    value /= 25;
  }
  return code;
}

namespace {

// A code is taken when the phone has a file of that name, when its list names it, or when this
// batch gave it out: any one of them keeps a file that is not ours from being overwritten.
std::u16string PickFreeName(IIPhone* phone, const std::u16string& title,
                            const std::set<std::u16string>& taken) {
  std::int64_t value = 0;
  for (char16_t unit : title) value += unit;
  value %= kRingtoneCodeCount;
  // Every code is tried at most once: a phone holding all of them gets no name.
  for (std::int64_t tried = 0; tried < kRingtoneCodeCount; ++tried, ++value) {
    const std::u16string key = IPhoneListenerImp::RingtoneCode(value) + u".m4r";
    if (taken.count(key)) continue;
    const std::u16string path = kPhoneRingtonePrefix + key;
    if (!phone->FileExists(path.c_str())) return path;
  }
  return {};
}

// Puts the journal on the phone; nothing is changed when this fails.
bool PutJournal(IIPhone* phone, const std::u16string& local, char mark,
                const std::vector<std::u16string>& keys) {
  return WriteLocalJournal(local, mark, keys) && phone->CopyToDevice(local.c_str(), kPhoneRingtoneJournal);
}

// Removes the ringtone files of `keys` that the phone's list does not name; true when none of
// them is left. Files this program copied carry its own names (`ownOnly`); a removal the user
// asked for may name any file of the ringtone folder.
bool RemoveUnnamed(IIPhone* phone, const std::u16string& localList, const std::u16string& defaultList,
                   const std::vector<std::u16string>& keys, bool ownOnly) {
  std::vector<std::u16string> own;
  for (const std::u16string& key : keys)
    if (ownOnly ? IsOwnRingtoneName(key) : IsSafeRingtoneKey(key)) own.push_back(key);
  if (own.empty()) return true;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  const ListState state = LoadRingtoneList(list.get(), phone, localList, defaultList);
  DeleteLocalFile(localList);
  if (state == ListState::kUnreadable) return false;
  const std::set<std::u16string> named = ListedKeys(list.get());
  bool removed = true;
  for (const std::u16string& key : own)
    if (!named.count(key) && !phone->RemovePath((kPhoneRingtonePrefix + key).c_str())) removed = false;
  return removed;
}

}  // namespace

std::u16string IPhoneListenerImp::PickRingtoneName(const std::u16string& title) {
  PhoneUse phone(*this);
  return phone ? PickFreeName(phone.get(), title, {}) : std::u16string();
}

bool IPhoneListenerImp::RecoverPhone() {
  if (changing_) return false;  // the change itself cleans up first
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  // Looked at without the lock first: a phone with nothing left over is not locked at all.
  std::set<std::u16string> ringtones;
  const bool listed = ListPhoneFolder(phone.get(), kPhoneRingtoneFolder, &ringtones);
  bool leftovers = !listed && phone->DirectoryExists(kPhoneRingtoneFolder);
  for (const std::u16string& name : ringtones) leftovers = leftovers || EndsWith(name, kPartialSuffix);
  const std::u16string listPartial = std::u16string(kPhoneRingtoneList) + kPartialSuffix;
  const std::u16string journalPartial = std::u16string(kPhoneRingtoneJournal) + kPartialSuffix;
  const std::u16string listAside = std::u16string(kPhoneRingtoneList) + kReplacedSuffix;
  for (const std::u16string& path :
       {std::u16string(kPhoneRingtoneJournal), listPartial, journalPartial, listAside})
    leftovers = leftovers || phone->GetFileSize(path.c_str()) != -1;
  if (!leftovers) return true;
  if (!BeginPhoneSync()) return false;
  changing_ = true;
  const bool clean = CleanUpUnderLock(phone.get(), work);
  changing_ = false;
  EndPhoneSync();
  return clean;
}

bool IPhoneListenerImp::CleanUpUnderLock(IIPhone* phone, LocalWork& work) {
  // Partial copies of our own naming in the ringtone folder.
  std::set<std::u16string> ringtones;
  if (ListPhoneFolder(phone, kPhoneRingtoneFolder, &ringtones)) {
    for (const std::u16string& name : ringtones) {
      if (!EndsWith(name, kPartialSuffix)) continue;
      const std::u16string base =
          name.substr(0, name.size() - std::char_traits<char16_t>::length(kPartialSuffix));
      if (IsOwnRingtoneName(base)) phone->RemovePath((kPhoneRingtonePrefix + name).c_str());
    }
  }
  // The list's folder must be listed: what it holds decides whether an earlier change left a
  // journal, and a journal that is overlooked would be overwritten by the next one.
  std::set<std::u16string> names;
  // A phone without the list's folder has nothing an earlier change could have left there.
  if (!ListPhoneFolder(phone, kPhoneListFolder, &names)) return ConfirmedAbsent(phone, kPhoneListFolder);
  const std::u16string folder = std::u16string(kPhoneListFolder) + u"/";
  const std::u16string journalName = std::u16string(kPhoneRingtoneJournal).substr(folder.size());
  for (const std::u16string& target : {std::u16string(kPhoneListName), journalName})
    if (names.count(target + kPartialSuffix)) phone->RemovePath((folder + target + kPartialSuffix).c_str());
  // A list moved aside by a swap that did not finish: it comes back when the list is missing.
  const std::u16string aside = std::u16string(kPhoneRingtoneList) + kReplacedSuffix;
  if (names.count(std::u16string(kPhoneListName) + kReplacedSuffix)) {
    if (names.count(kPhoneListName)) {
      phone->RemovePath(aside.c_str());
    } else if (!phone->CopyFromDevice(aside.c_str(), work.Aside().c_str()) ||
               !phone->CopyToDevice(work.Aside().c_str(), kPhoneRingtoneList) ||
               !phone->RemovePath(aside.c_str())) {
      return false;
    }
  }
  // The journal of an interrupted change: its files that the list does not name go.
  if (!names.count(journalName) && phone->GetFileSize(kPhoneRingtoneJournal) < 0) return true;
  std::optional<JournalKeys> keys;
  if (phone->CopyFromDevice(kPhoneRingtoneJournal, work.Journal().c_str()))
    keys = ReadLocalJournal(work.Journal());
  return keys && RemoveUnnamed(phone, work.List(), work.DefaultList(), keys->added, true) &&
         RemoveUnnamed(phone, work.List(), work.DefaultList(), keys->removed, false) &&
         phone->RemovePath(kPhoneRingtoneJournal);
}

bool IPhoneListenerImp::WriteRingtones(const std::vector<OutputInfo>& outputs,
                                       const std::vector<std::int32_t>& results) {
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  if (!BeginPhoneSync()) return false;
  changing_ = true;
  const bool written = WriteUnderLock(phone.get(), work, outputs, results);
  changing_ = false;
  EndPhoneSync();
  return written;
}

bool IPhoneListenerImp::WriteUnderLock(IIPhone* phone, LocalWork& work,
                                       const std::vector<OutputInfo>& outputs,
                                       const std::vector<std::int32_t>& results) {
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  // Top down, for a phone whose media folder does not hold them yet.
  for (const char16_t* folder : {u"/iTunes_Control", kPhoneRingtoneFolder, kPhoneListFolder})
    if (!phone->DirectoryExists(folder) && !phone->MakeDirectory(folder)) return false;
  // A change left unsettled must be settled first: its journal is still needed.
  if (!CleanUpUnderLock(phone, work)) {
    Log("what an earlier change left could not be settled; nothing written");
    return false;
  }
  const std::u16string localList = work.List();
  if (LoadRingtoneList(list.get(), phone, localList, work.DefaultList()) == ListState::kUnreadable)
    return false;

  // Every name is chosen before the first copy, so that the journal lists them all.
  struct Planned {
    std::size_t index;
    std::u16string title;
    std::u16string key;
  };
  std::vector<Planned> planned;
  std::set<std::u16string> taken = ListedKeys(list.get());
  std::set<std::u16string> onPhone;
  bool complete = true;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (i >= results.size() || results[i] == 0) continue;
    if (planned.empty() && !ListPhoneFolder(phone, kPhoneRingtoneFolder, &onPhone)) return false;
    taken.insert(onPhone.begin(), onPhone.end());
    const std::u16string title = tone::FileTitle(outputs[i].path);
    const std::u16string devicePath = PickFreeName(phone, title, taken);
    if (devicePath.empty()) {
      complete = false;
      break;
    }
    const std::u16string key = devicePath.substr(devicePath.rfind(u'/') + 1);
    taken.insert(key);
    planned.push_back({i, title, key});
  }
  std::vector<std::u16string> keys;
  for (const Planned& p : planned) keys.push_back(p.key);
  if (!planned.empty() && !PutJournal(phone, work.Journal(), kJournalAdded, keys)) return false;

  std::vector<std::u16string> copied;
  for (const Planned& p : planned) {
    ui::Application::ProcessMessages();  // keeps the window responsive while files are copied
    const std::u16string devicePath = kPhoneRingtonePrefix + p.key;
    if (!phone->CopyToDevice(outputs[p.index].path.c_str(), devicePath.c_str())) {
      complete = false;
      break;
    }
    copied.push_back(p.key);
    if (!list->Add(p.title.c_str(), p.key.c_str())) {
      complete = false;
      break;
    }
  }
  const bool saved =
      list->Save(localList.c_str()) && phone->CopyToDevice(localList.c_str(), kPhoneRingtoneList);
  list = nullptr;
  DeleteLocalFile(localList);
  // The files of a list that was not written, and a file whose entry could not be made, are
  // removed again; what cannot be removed now stays in the journal for the next attach.
  const bool settled =
      (saved && complete) || RemoveUnnamed(phone, localList, work.DefaultList(), copied, true);
  if (!planned.empty() && settled) phone->RemovePath(kPhoneRingtoneJournal);
  return saved && complete;
}

std::int32_t IPhoneListenerImp::GetRingtoneCount() {
  PhoneUse phone(*this);
  if (!phone) return 0;
  // Without a place for the local copy, or without the list module, the phone's list cannot be
  // read: it is never reported as empty.
  LocalWork work;
  if (!work) return kUnreadableList;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return kUnreadableList;
  if (LoadRingtoneList(list.get(), phone.get(), work.List(), work.DefaultList()) == ListState::kUnreadable)
    return kUnreadableList;
  return list->GetCount();
}

bool IPhoneListenerImp::GetRingtoneEntry(std::int32_t index, RingtoneEntry* entry) {
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !entry || !work) return false;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  if (LoadRingtoneList(list.get(), phone.get(), work.List(), work.DefaultList()) == ListState::kUnreadable)
    return false;
  return list->GetEntry(entry, index);
}

bool IPhoneListenerImp::RemovePhoneRingtones(const std::vector<RingtoneEntry>& items) {
  ui::TTempCursor busy;  // the sync lock alone holds the window for seconds
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work || !BeginPhoneSync()) return false;
  changing_ = true;
  const bool removed = RemoveUnderLock(phone.get(), work, items);
  changing_ = false;
  EndPhoneSync();
  return removed;
}

bool IPhoneListenerImp::RemoveUnderLock(IIPhone* phone, LocalWork& work,
                                        const std::vector<RingtoneEntry>& items) {
  if (items.empty()) return false;
  if (!CleanUpUnderLock(phone, work)) {
    Log("what an earlier change left could not be settled; nothing removed");
    return false;
  }
  std::vector<std::u16string> keys;
  for (const RingtoneEntry& item : items) {
    const std::u16string key = platform::ReadFixed(item.key);
    if (!IsSafeRingtoneKey(key)) return false;
    keys.push_back(key);
  }
  if (!PutJournal(phone, work.Journal(), kJournalRemoved, keys)) return false;
  const std::u16string localList = work.List();
  bool ok = true;
  for (const std::u16string& key : keys) {
    PlugPtr<I_RingtoneOption> list;
    ok = list.Create(kRingtoneOptionName) &&
         LoadRingtoneList(list.get(), phone, localList, work.DefaultList()) != ListState::kUnreadable &&
         list->RemoveByKey(key.c_str()) && list->Save(localList.c_str()) &&
         phone->CopyToDevice(localList.c_str(), kPhoneRingtoneList);
    list = nullptr;
    DeleteLocalFile(localList);
    if (!ok) break;
  }
  // The lists are written first; only the files that no list names any more are deleted. What
  // cannot be deleted now stays in the journal: its ringtone is gone from the list all the same.
  if (RemoveUnnamed(phone, localList, work.DefaultList(), keys, false))
    phone->RemovePath(kPhoneRingtoneJournal);
  return ok;
}

bool IPhoneListenerImp::RenamePhoneRingtone(const std::u16string& name, const std::u16string& guid) {
  ui::TTempCursor busy;  // the sync lock alone holds the window for seconds
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  bool renamed = false;
  if (BeginPhoneSync()) {
    changing_ = true;
    CleanUpUnderLock(phone.get(), work);  // a rename changes no file, so it need not wait for it
    PlugPtr<I_RingtoneOption> list;
    if (list.Create(kRingtoneOptionName) && LoadRingtoneList(list.get(), phone.get(), work.List(),
                                                             work.DefaultList()) != ListState::kUnreadable) {
      renamed = list->Rename(name.c_str(), guid.c_str()) && list->Save(work.List().c_str()) &&
                phone->CopyToDevice(work.List().c_str(), kPhoneRingtoneList);
    }
    changing_ = false;
  }
  EndPhoneSync();  // also after a refused lock: the lock file may have been opened
  return renamed;
}

bool IPhoneListenerImp::ExportRingtone(const std::u16string& key, const std::u16string& target) {
  PhoneUse phone(*this);
  if (!phone || !IsSafeRingtoneKey(key)) return false;
  const std::u16string devicePath = kPhoneRingtonePrefix + key;
  return phone->FileExists(devicePath.c_str()) && phone->CopyFromDevice(devicePath.c_str(), target.c_str());
}
