#include "tone/app/iphone_listener_imp.h"

#include <QWidget>
#include <cstdio>

#include "platform/text.h"
#include "plug/plug_auto_ptr.h"
#include "tone/app/mui_context.h"
#include "tone/medialist/helpfunctionunit.h"
#include "ui/application.h"
#include "ui/main_thread.h"

namespace {

constexpr std::int64_t kRingtoneCodeCount = 25 * 25 * 25 * 25;

// The working files live in the data folder; without an environment there is none, and the
// operations refuse rather than write beside whatever the current folder is.
std::u16string DataFolder() {
  const MuiContext* context = ToneEnvironment();
  return context ? context->dataFolder : std::u16string();
}

void DeleteLocalFile(const std::u16string& path) { std::remove(platform::Utf16ToUtf8(path).c_str()); }

// A key names one file in the phone's ringtone folder; keys come from the phone's own list,
// so anything that would reach outside that folder is refused.
bool IsSafeRingtoneKey(const std::u16string& key) {
  if (key.empty() || key == u"." || key == u"..") return false;
  for (char16_t c : key)
    if (c == u'/' || c == u'\\' || c < 0x20) return false;
  return true;
}

// The phone's list copied to the local working file and loaded; the empty default list when
// the phone has none or it cannot be copied or read.
void LoadRingtoneList(I_RingtoneOption* list, IIPhone* phone, const std::u16string& localList,
                      const std::u16string& defaultList) {
  if (phone->FileExists(kPhoneRingtoneList) && phone->CopyFromDevice(kPhoneRingtoneList, localList.c_str()) &&
      list->Load(localList.c_str()))
    return;
  list->Load(defaultList.c_str());
}

}  // namespace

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

std::u16string IPhoneListenerImp::PickRingtoneName(const std::u16string& title) {
  PhoneUse phone(*this);
  if (!phone) return {};
  std::int64_t value = 0;
  for (char16_t unit : title) value += unit;
  value %= kRingtoneCodeCount;
  // Every code is tried at most once: a phone holding all of them gets no name.
  for (std::int64_t tried = 0; tried < kRingtoneCodeCount; ++tried, ++value) {
    std::u16string path = kPhoneRingtonePrefix + RingtoneCode(value) + u".m4r";
    if (!phone->FileExists(path.c_str())) return path;
  }
  return {};
}

bool IPhoneListenerImp::WriteRingtones(const std::vector<OutputInfo>& outputs,
                                       const std::vector<std::int32_t>& results) {
  PhoneUse phone(*this);
  const std::u16string dataFolder = DataFolder();
  if (!phone || dataFolder.empty()) return false;
  if (!BeginPhoneSync()) return false;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) {
    EndPhoneSync();
    return false;
  }
  if (!phone->DirectoryExists(kPhoneRingtoneFolder) && !phone->MakeDirectory(kPhoneRingtoneFolder)) {
    list = nullptr;
    EndPhoneSync();
    return false;
  }
  const std::u16string localList = dataFolder + kLocalRingtoneList;
  LoadRingtoneList(list.get(), phone.get(), localList, dataFolder + kDefaultRingtoneList);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    ui::Application::ProcessMessages();  // keeps the window responsive while files are copied
    if (i >= results.size() || results[i] == 0) continue;
    const std::u16string title = tone::FileTitle(outputs[i].path);
    const std::u16string devicePath = PickRingtoneName(title);
    if (devicePath.empty() || !phone->CopyToDevice(outputs[i].path.c_str(), devicePath.c_str())) break;
    const std::u16string key = devicePath.substr(devicePath.rfind(u'/') + 1);
    list->Add(title.c_str(), key.c_str());
  }
  const bool saved =
      list->Save(localList.c_str()) && phone->CopyToDevice(localList.c_str(), kPhoneRingtoneList);
  list = nullptr;
  DeleteLocalFile(localList);
  EndPhoneSync();
  return saved;
}

std::int32_t IPhoneListenerImp::GetRingtoneCount() {
  PhoneUse phone(*this);
  const std::u16string dataFolder = DataFolder();
  if (!phone || dataFolder.empty()) return 0;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return 0;
  const std::u16string localList = dataFolder + kLocalRingtoneList;
  LoadRingtoneList(list.get(), phone.get(), localList, dataFolder + kDefaultRingtoneList);
  const std::int32_t count = list->GetCount();
  list = nullptr;
  DeleteLocalFile(localList);
  return count;
}

bool IPhoneListenerImp::GetRingtoneEntry(std::int32_t index, RingtoneEntry* entry) {
  PhoneUse phone(*this);
  const std::u16string dataFolder = DataFolder();
  if (!phone || !entry || dataFolder.empty()) return false;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  const std::u16string localList = dataFolder + kLocalRingtoneList;
  LoadRingtoneList(list.get(), phone.get(), localList, dataFolder + kDefaultRingtoneList);
  const bool found = list->GetEntry(entry, index);
  list = nullptr;
  DeleteLocalFile(localList);
  return found;
}

bool IPhoneListenerImp::RemovePhoneRingtones(const std::vector<RingtoneEntry>& items) {
  PhoneUse phone(*this);
  const std::u16string dataFolder = DataFolder();
  if (!phone || dataFolder.empty() || !BeginPhoneSync()) return false;
  const std::u16string localList = dataFolder + kLocalRingtoneList;
  bool ok = !items.empty();
  for (const RingtoneEntry& item : items) {
    PlugPtr<I_RingtoneOption> list;
    if (!list.Create(kRingtoneOptionName)) {
      ok = false;
      break;
    }
    LoadRingtoneList(list.get(), phone.get(), localList, dataFolder + kDefaultRingtoneList);
    const std::u16string key = platform::ReadFixed(item.key);
    const std::u16string devicePath = kPhoneRingtonePrefix + key;
    ok = IsSafeRingtoneKey(key) && list->RemoveByKey(key.c_str()) && list->Save(localList.c_str()) &&
         phone->RemovePath(devicePath.c_str()) && phone->CopyToDevice(localList.c_str(), kPhoneRingtoneList);
    list = nullptr;
    DeleteLocalFile(localList);
    if (!ok) break;
  }
  EndPhoneSync();
  return ok;
}

bool IPhoneListenerImp::RenamePhoneRingtone(const std::u16string& name, const std::u16string& guid) {
  PhoneUse phone(*this);
  const std::u16string dataFolder = DataFolder();
  if (!phone || dataFolder.empty()) return false;
  bool renamed = false;
  if (BeginPhoneSync()) {
    PlugPtr<I_RingtoneOption> list;
    if (list.Create(kRingtoneOptionName)) {
      const std::u16string localList = dataFolder + kLocalRingtoneList;
      LoadRingtoneList(list.get(), phone.get(), localList, dataFolder + kDefaultRingtoneList);
      renamed = list->Rename(name.c_str(), guid.c_str()) && list->Save(localList.c_str()) &&
                phone->CopyToDevice(localList.c_str(), kPhoneRingtoneList);
      list = nullptr;
      DeleteLocalFile(localList);
    }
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
