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
#include "ui/message_box.h"
#include "ui/temp_cursor.h"

namespace {

constexpr char16_t kLocalJournal[] = u"rt.journal";
constexpr char16_t kLocalAside[] = u"rt.replaced";

// What the user-facing "failed" leaves out goes to the product's log.
void Log(const std::string& text) { platform::ProductLog("Phone ringtones: " + text); }

void DeleteLocalFile(const std::u16string& path) { std::remove(platform::Utf16ToUtf8(path).c_str()); }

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
  std::u16string Folder() const { return folder_; }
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
  return phonelist::RingtoneTransaction::RingtoneCode(value);
}

// The handset's phone as the shared transaction sees it.
class IPhoneListenerImp::PhoneFilesOf : public phonelist::PhoneFiles {
 public:
  explicit PhoneFilesOf(IIPhone* phone) : phone_(phone) {}
  bool CopyFromDevice(const std::u16string& devicePath, const std::u16string& localPath) override {
    return phone_->CopyFromDevice(devicePath.c_str(), localPath.c_str());
  }
  bool CopyToDevice(const std::u16string& localPath, const std::u16string& devicePath) override {
    return phone_->CopyToDevice(localPath.c_str(), devicePath.c_str());
  }
  bool FileExists(const std::u16string& devicePath) override {
    return phone_->FileExists(devicePath.c_str());
  }
  std::int32_t GetFileSize(const std::u16string& devicePath) override {
    return phone_->GetFileSize(devicePath.c_str());
  }
  bool MakeDirectory(const std::u16string& devicePath) override {
    return phone_->MakeDirectory(devicePath.c_str());
  }
  bool RemovePath(const std::u16string& devicePath) override {
    return phone_->RemovePath(devicePath.c_str());
  }
  bool DirectoryExists(const std::u16string& devicePath) override {
    return phone_->DirectoryExists(devicePath.c_str());
  }
  bool ListFolder(const std::u16string& folder, std::set<std::u16string>* names) override {
    names->clear();
    if (!phone_->OpenDirectory(folder.c_str())) return false;
    char16_t name[kNameUnits];
    while (phone_->ReadDirectory(name, kNameUnits)) names->insert(name);
    phone_->CloseDirectory();
    return true;
  }
  bool BeginSync() override { return phone_->BeginSync(); }
  bool EndSync() override { return phone_->EndSync(); }

 private:
  static constexpr std::uint32_t kNameUnits = 260;
  IIPhone* phone_;
};

std::u16string IPhoneListenerImp::PickRingtoneName(const std::u16string& title) {
  PhoneUse phone(*this);
  if (!phone) return {};
  PhoneFilesOf files(phone.get());
  // Picking a name reads no list, so it needs no local files.
  phonelist::RingtoneTransaction transaction(files, std::u16string(), std::u16string());
  return transaction.PickName(title);
}

bool IPhoneListenerImp::RecoverPhone() {
  if (changing_) return false;  // the change itself cleans up first
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  changing_ = true;
  const bool clean = transaction.Recover();
  changing_ = false;
  // The files are named by no list and no longer hold up a change; the user is told of them.
  if (!transaction.stuckFiles().empty())
    ui::MessageBox(QString::fromStdU16String(phonelist::StuckFilesMessage(transaction.stuckFiles())));
  return clean;
}

bool IPhoneListenerImp::WriteRingtones(const std::vector<OutputInfo>& outputs,
                                       const std::vector<std::int32_t>& results) {
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  std::vector<phonelist::NewRingtone> ringtones;
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (i < results.size() && results[i] != 0)
      ringtones.push_back({outputs[i].path, tone::FileTitle(outputs[i].path)});
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  // Keeps the window responsive while files are copied.
  transaction.beforeCopy = [] { ui::Application::ProcessMessages(); };
  changing_ = true;
  const bool written = transaction.Write(ringtones);
  changing_ = false;
  return written;
}

std::int32_t IPhoneListenerImp::GetRingtoneCount() {
  PhoneUse phone(*this);
  if (!phone) return 0;
  // Without a place for the local copy, or without the list module, the phone's list cannot be
  // read: it is never reported as empty.
  LocalWork work;
  if (!work) return kUnreadableList;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  return transaction.Count();
}

bool IPhoneListenerImp::GetRingtoneEntry(std::int32_t index, RingtoneEntry* entry) {
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !entry || !work) return false;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  return transaction.Entry(index, entry);
}

std::int32_t IPhoneListenerImp::ReadRingtoneEntries(const std::function<void(const RingtoneEntry&)>& each) {
  PhoneUse phone(*this);
  if (!phone) return 0;
  LocalWork work;
  if (!work) return kUnreadableList;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  std::vector<RingtoneEntry> entries;
  if (!transaction.Entries(&entries)) return kUnreadableList;
  for (const RingtoneEntry& entry : entries) each(entry);
  return static_cast<std::int32_t>(entries.size());
}

bool IPhoneListenerImp::RemovePhoneRingtones(const std::vector<RingtoneEntry>& items) {
  ui::TTempCursor busy;  // the sync lock alone holds the window for seconds
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  std::vector<std::u16string> keys;
  for (const RingtoneEntry& item : items) keys.push_back(platform::ReadFixed(item.key));
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  changing_ = true;
  const bool removed = transaction.Remove(keys);
  changing_ = false;
  return removed;
}

bool IPhoneListenerImp::RenamePhoneRingtone(const std::u16string& name, const std::u16string& guid) {
  ui::TTempCursor busy;  // the sync lock alone holds the window for seconds
  PhoneUse phone(*this);
  LocalWork work;
  if (!phone || !work) return false;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, work.Folder(), work.DefaultList());
  changing_ = true;
  const bool renamed = transaction.Rename(name, guid);
  changing_ = false;
  return renamed;
}

bool IPhoneListenerImp::ExportRingtone(const std::u16string& key, const std::u16string& target) {
  PhoneUse phone(*this);
  if (!phone) return false;
  PhoneFilesOf files(phone.get());
  phonelist::RingtoneTransaction transaction(files, std::u16string(), std::u16string());
  return transaction.Export(key, target);
}
