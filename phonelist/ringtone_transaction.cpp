#include "phonelist/ringtone_transaction.h"

#include <cstdio>
#include <optional>

#include "platform/product_log.h"
#include "platform/text.h"
#include "plug/plug_auto_ptr.h"

namespace phonelist {

namespace {

constexpr std::int64_t kRingtoneCodeCount = 25 * 25 * 25 * 25;
constexpr char16_t kPhoneListFolder[] = u"/iTunes_Control/iTunes";
constexpr char16_t kPhoneListName[] = u"Ringtones.plist";
// The names a copy in progress gets and the file a copy moves aside.
constexpr char16_t kPartialSuffix[] = u".partial";
constexpr char16_t kReplacedSuffix[] = u".replaced";
constexpr char kJournalAdded = '+';
constexpr char kJournalRemoved = '-';

// What the user-facing message leaves out goes to the product's log.
void Log(const std::string& text) { platform::ProductLog("Phone ringtones: " + text); }

void DeleteLocalFile(const std::u16string& path) { std::remove(platform::Utf16ToUtf8(path).c_str()); }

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

// Whether a folder is known not to be on the phone: the listing of a folder above it works and
// lacks the next name down. A failed call proves nothing.
bool ConfirmedAbsent(PhoneFiles& phone, const std::u16string& folder) {
  const std::size_t slash = folder.rfind(u'/');
  if (slash == std::u16string::npos || folder.size() <= 1) return false;
  const std::u16string parent = slash == 0 ? std::u16string(u"/") : folder.substr(0, slash);
  std::set<std::u16string> names;
  if (phone.ListFolder(parent, &names)) return names.count(folder.substr(slash + 1)) == 0;
  return ConfirmedAbsent(phone, parent);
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

// Marks a change under way for as long as it lives.
class ChangeMark {
 public:
  explicit ChangeMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~ChangeMark() { flag_ = false; }
  ChangeMark(const ChangeMark&) = delete;
  ChangeMark& operator=(const ChangeMark&) = delete;

 private:
  bool& flag_;
};

}  // namespace

bool WriteEmptyRingtoneList(const std::u16string& path) {
  std::FILE* file = std::fopen(platform::Utf16ToUtf8(path).c_str(), "wb");
  if (!file) return false;
  const std::size_t size = sizeof kEmptyRingtoneList - 1;
  const bool written = std::fwrite(kEmptyRingtoneList, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

std::u16string StuckFilesMessage(const std::vector<std::u16string>& files) {
  std::u16string text = kStuckFilesText;
  for (const std::u16string& file : files) text += u"\n" + file;
  return text;
}

RingtoneTransaction::RingtoneTransaction(PhoneFiles& phone, std::u16string workFolder,
                                         std::u16string defaultList)
    : phone_(phone), workFolder_(std::move(workFolder)), defaultList_(std::move(defaultList)) {}

RingtoneTransaction::~RingtoneTransaction() {
  if (workFolder_.empty()) return;
  for (const std::u16string& path : {List(), Journal(), Aside()}) DeleteLocalFile(path);
}

bool RingtoneTransaction::IsSafeKey(const std::u16string& key) {
  if (key.empty() || key == u"." || key == u"..") return false;
  for (char16_t c : key)
    if (c == u'/' || c == u'\\' || c < 0x20) return false;
  return true;
}

std::u16string RingtoneTransaction::RingtoneCode(std::int64_t value) {
  std::u16string code(4, u'A');
  for (int position = 3; position >= 0; --position) {
    code[static_cast<std::size_t>(position)] = static_cast<char16_t>(u'A' + value % 25);
    value /= 25;
  }
  return code;
}

// The phone's list copied to the local working file and loaded. The default list serves only
// when the phone has no list at all: a failed size query is no proof of that, so the absence is
// confirmed by the listing of the list's folder. A list that exists and cannot be copied or
// read is unreadable, and nothing may replace it.
RingtoneTransaction::ListState RingtoneTransaction::LoadList(I_RingtoneOption* list) {
  if (phone_.FileExists(kPhoneRingtoneList)) {
    if (!phone_.CopyFromDevice(kPhoneRingtoneList, List())) {
      Log("the phone's list could not be copied; it is left as it is");
      return ListState::kUnreadable;
    }
    if (!list->Load(List().c_str())) {
      Log("the phone's list is not a list this program reads (damaged or too large); left as it is");
      return ListState::kUnreadable;
    }
    return ListState::kLoaded;
  }
  std::set<std::u16string> names;
  const bool listed = phone_.ListFolder(kPhoneListFolder, &names);
  if (listed ? names.count(kPhoneListName) > 0 : !ConfirmedAbsent(phone_, kPhoneListFolder)) {
    Log("whether the phone has a list could not be told; it is left as it is");
    return ListState::kUnreadable;
  }
  if (list->Load(defaultList_.c_str())) return ListState::kDefault;
  Log("the empty default list " + platform::Utf16ToUtf8(defaultList_) + " could not be read");
  return ListState::kUnreadable;
}

// A code is taken when the phone has a file of that name, when its list names it, or when this
// batch gave it out: any one of them keeps a file that is not ours from being overwritten.
std::u16string RingtoneTransaction::PickFreeName(const std::u16string& title,
                                                 const std::set<std::u16string>& taken) {
  std::int64_t value = 0;
  for (char16_t unit : title) value += unit;
  value %= kRingtoneCodeCount;
  // Every code is tried at most once: a phone holding all of them gets no name.
  for (std::int64_t tried = 0; tried < kRingtoneCodeCount; ++tried, ++value) {
    const std::u16string key = RingtoneCode(value) + u".m4r";
    if (taken.count(key)) continue;
    const std::u16string path = kPhoneRingtonePrefix + key;
    if (!phone_.FileExists(path)) return path;
  }
  return {};
}

std::u16string RingtoneTransaction::PickName(const std::u16string& title) { return PickFreeName(title, {}); }

// Puts the journal on the phone; nothing is changed when this fails.
bool RingtoneTransaction::PutJournal(char mark, const std::vector<std::u16string>& keys) {
  return WriteLocalJournal(Journal(), mark, keys) && phone_.CopyToDevice(Journal(), kPhoneRingtoneJournal);
}

// Removes the ringtone files of `keys` that the phone's list does not name. Files this program
// copied carry its own names (`ownOnly`); a removal the user asked for may name any file of the
// ringtone folder. A file the phone refuses to remove is kStuck.
RingtoneTransaction::Removal RingtoneTransaction::RemoveUnnamed(const std::vector<std::u16string>& keys,
                                                                bool ownOnly) {
  std::vector<std::u16string> own;
  for (const std::u16string& key : keys)
    if (ownOnly ? IsOwnRingtoneName(key) : IsSafeKey(key)) own.push_back(key);
  if (own.empty()) return Removal::kGone;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return Removal::kUnreadable;
  const ListState state = LoadList(list.get());
  DeleteLocalFile(List());
  if (state == ListState::kUnreadable) return Removal::kUnreadable;
  const std::set<std::u16string> named = ListedKeys(list.get());
  Removal result = Removal::kGone;
  for (const std::u16string& key : own) {
    if (named.count(key) || phone_.RemovePath(kPhoneRingtonePrefix + key)) continue;
    Log("the phone would not remove " + platform::Utf16ToUtf8(key));
    result = Removal::kStuck;
  }
  return result;
}

bool RingtoneTransaction::Recover() {
  outcome_ = Outcome::kDone;
  stuck_.clear();
  if (changing_) return false;  // the change itself cleans up first
  // Looked at without the lock first: a phone with nothing left over is not locked at all.
  std::set<std::u16string> ringtones;
  const bool listed = phone_.ListFolder(kPhoneRingtoneFolder, &ringtones);
  bool leftovers = !listed && phone_.DirectoryExists(kPhoneRingtoneFolder);
  for (const std::u16string& name : ringtones) leftovers = leftovers || EndsWith(name, kPartialSuffix);
  const std::u16string listPartial = std::u16string(kPhoneRingtoneList) + kPartialSuffix;
  const std::u16string journalPartial = std::u16string(kPhoneRingtoneJournal) + kPartialSuffix;
  const std::u16string listAside = std::u16string(kPhoneRingtoneList) + kReplacedSuffix;
  for (const std::u16string& path :
       {std::u16string(kPhoneRingtoneJournal), listPartial, journalPartial, listAside})
    leftovers = leftovers || phone_.GetFileSize(path) != -1;
  if (!leftovers) return true;
  if (!phone_.BeginSync()) {
    outcome_ = Outcome::kBusy;
    return false;
  }
  bool clean;
  {
    ChangeMark mark(changing_);
    clean = CleanUpUnderLock();
  }
  phone_.EndSync();
  return clean;
}

bool RingtoneTransaction::CleanUpUnderLock() {
  // Partial copies of our own naming in the ringtone folder.
  std::set<std::u16string> ringtones;
  if (phone_.ListFolder(kPhoneRingtoneFolder, &ringtones)) {
    for (const std::u16string& name : ringtones) {
      if (!EndsWith(name, kPartialSuffix)) continue;
      const std::u16string base =
          name.substr(0, name.size() - std::char_traits<char16_t>::length(kPartialSuffix));
      if (IsOwnRingtoneName(base)) phone_.RemovePath(kPhoneRingtonePrefix + name);
    }
  }
  // The list's folder must be listed: what it holds decides whether an earlier change left a
  // journal, and a journal that is overlooked would be overwritten by the next one.
  std::set<std::u16string> names;
  // A phone without the list's folder has nothing an earlier change could have left there.
  if (!phone_.ListFolder(kPhoneListFolder, &names)) {
    if (ConfirmedAbsent(phone_, kPhoneListFolder)) return true;
    outcome_ = Outcome::kUnsettled;
    return false;
  }
  const std::u16string folder = std::u16string(kPhoneListFolder) + u"/";
  const std::u16string journalName = std::u16string(kPhoneRingtoneJournal).substr(folder.size());
  for (const std::u16string& target : {std::u16string(kPhoneListName), journalName})
    if (names.count(target + kPartialSuffix)) phone_.RemovePath(folder + target + kPartialSuffix);
  // A list moved aside by a swap that did not finish: it comes back when the list is missing.
  const std::u16string aside = std::u16string(kPhoneRingtoneList) + kReplacedSuffix;
  if (names.count(std::u16string(kPhoneListName) + kReplacedSuffix)) {
    if (names.count(kPhoneListName)) {
      phone_.RemovePath(aside);
    } else if (!phone_.CopyFromDevice(aside, Aside()) || !phone_.CopyToDevice(Aside(), kPhoneRingtoneList) ||
               !phone_.RemovePath(aside)) {
      outcome_ = Outcome::kUnsettled;
      return false;
    }
  }
  // The journal of an interrupted change: its files that the list does not name go.
  if (!names.count(journalName) && phone_.GetFileSize(kPhoneRingtoneJournal) < 0) return true;
  std::optional<JournalKeys> keys;
  if (phone_.CopyFromDevice(kPhoneRingtoneJournal, Journal())) keys = ReadLocalJournal(Journal());
  if (!keys) {
    Log("the journal of an earlier change cannot be read");
    outcome_ = Outcome::kUnsettled;
    return false;
  }
  // Without a readable list nothing can be told about the journal's files: it stays for a
  // later attach, and every change is refused meanwhile as on any phone with such a list.
  const Removal added = RemoveUnnamed(keys->added, true);
  const Removal removed = added == Removal::kUnreadable ? added : RemoveUnnamed(keys->removed, false);
  if (added == Removal::kUnreadable || removed == Removal::kUnreadable) {
    outcome_ = Outcome::kUnreadableList;
    return false;
  }
  // Files the phone keeps refusing to remove are named by no list: they are reported, and the
  // journal goes, so that they do not hold up every later change.
  if (added == Removal::kStuck || removed == Removal::kStuck) {
    for (const auto* group : {&keys->added, &keys->removed})
      for (const std::u16string& key : *group)
        if (phone_.FileExists(kPhoneRingtonePrefix + key)) stuck_.push_back(key);
  }
  if (!phone_.RemovePath(kPhoneRingtoneJournal)) {
    Log("the journal of an earlier change could not be removed");
    outcome_ = Outcome::kUnsettled;
    return false;
  }
  return true;
}

bool RingtoneTransaction::Write(const std::vector<NewRingtone>& ringtones, std::size_t* written) {
  outcome_ = Outcome::kDone;
  stuck_.clear();
  if (written) *written = 0;
  if (!phone_.BeginSync()) {
    outcome_ = Outcome::kBusy;
    return false;
  }
  bool done;
  {
    ChangeMark mark(changing_);
    done = WriteUnderLock(ringtones, written);
  }
  phone_.EndSync();
  if (!done && outcome_ == Outcome::kDone) outcome_ = Outcome::kFailed;
  return done;
}

bool RingtoneTransaction::WriteUnderLock(const std::vector<NewRingtone>& ringtones, std::size_t* written) {
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  // Top down, for a phone whose media folder does not hold them yet.
  for (const char16_t* folder : {u"/iTunes_Control", kPhoneRingtoneFolder, kPhoneListFolder})
    if (!phone_.DirectoryExists(folder) && !phone_.MakeDirectory(folder)) return false;
  // A change left unsettled must be settled first: its journal is still needed.
  if (!CleanUpUnderLock()) {
    Log("what an earlier change left could not be settled; nothing written");
    return false;
  }
  if (LoadList(list.get()) == ListState::kUnreadable) {
    outcome_ = Outcome::kUnreadableList;
    return false;
  }

  // Every name is chosen before the first copy, so that the journal lists them all.
  struct Planned {
    std::size_t index;
    std::u16string key;
  };
  std::vector<Planned> planned;
  std::set<std::u16string> taken = ListedKeys(list.get());
  std::set<std::u16string> onPhone;
  bool complete = true;
  for (std::size_t i = 0; i < ringtones.size(); ++i) {
    if (planned.empty() && !phone_.ListFolder(kPhoneRingtoneFolder, &onPhone)) return false;
    taken.insert(onPhone.begin(), onPhone.end());
    const std::u16string devicePath = PickFreeName(ringtones[i].title, taken);
    if (devicePath.empty()) {
      complete = false;
      break;
    }
    const std::u16string key = devicePath.substr(devicePath.rfind(u'/') + 1);
    taken.insert(key);
    planned.push_back({i, key});
  }
  std::vector<std::u16string> keys;
  for (const Planned& p : planned) keys.push_back(p.key);
  if (!planned.empty() && !PutJournal(kJournalAdded, keys)) return false;

  std::vector<std::u16string> copied;
  for (const Planned& p : planned) {
    if (beforeCopy) beforeCopy();
    if (!phone_.CopyToDevice(ringtones[p.index].path, kPhoneRingtonePrefix + p.key)) {
      complete = false;
      break;
    }
    copied.push_back(p.key);
    if (!list->Add(ringtones[p.index].title.c_str(), p.key.c_str())) {
      complete = false;
      break;
    }
  }
  const bool saved = list->Save(List().c_str()) && phone_.CopyToDevice(List(), kPhoneRingtoneList);
  list = nullptr;
  DeleteLocalFile(List());
  if (saved && written) *written = copied.size();
  // The files of a list that was not written, and a file whose entry could not be made, are
  // removed again; what cannot be removed now stays in the journal for the next attach.
  const bool settled = (saved && complete) || RemoveUnnamed(copied, true) == Removal::kGone;
  if (!planned.empty() && settled) phone_.RemovePath(kPhoneRingtoneJournal);
  return saved && complete;
}

std::int32_t RingtoneTransaction::Count() {
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return kUnreadableList;
  if (LoadList(list.get()) == ListState::kUnreadable) return kUnreadableList;
  return list->GetCount();
}

bool RingtoneTransaction::Entry(std::int32_t index, RingtoneEntry* entry) {
  if (!entry) return false;
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName)) return false;
  if (LoadList(list.get()) == ListState::kUnreadable) return false;
  return list->GetEntry(entry, index);
}

bool RingtoneTransaction::Entries(std::vector<RingtoneEntry>* entries) {
  entries->clear();
  PlugPtr<I_RingtoneOption> list;
  if (!list.Create(kRingtoneOptionName) || LoadList(list.get()) == ListState::kUnreadable) {
    outcome_ = Outcome::kUnreadableList;
    return false;
  }
  for (std::int32_t i = 0; i < list->GetCount(); ++i) {
    RingtoneEntry entry{};
    if (list->GetEntry(&entry, i)) entries->push_back(entry);
  }
  return true;
}

bool RingtoneTransaction::Remove(const std::vector<std::u16string>& keys) {
  outcome_ = Outcome::kDone;
  stuck_.clear();
  if (!phone_.BeginSync()) {
    outcome_ = Outcome::kBusy;
    return false;
  }
  bool removed;
  {
    ChangeMark mark(changing_);
    removed = RemoveUnderLock(keys);
  }
  phone_.EndSync();
  if (!removed && outcome_ == Outcome::kDone) outcome_ = Outcome::kFailed;
  return removed;
}

bool RingtoneTransaction::RemoveUnderLock(const std::vector<std::u16string>& keys) {
  if (keys.empty()) return false;
  if (!CleanUpUnderLock()) {
    Log("what an earlier change left could not be settled; nothing removed");
    return false;
  }
  for (const std::u16string& key : keys)
    if (!IsSafeKey(key)) return false;
  // The list must read before the journal goes on the phone: a journal of removals that no list
  // can confirm could never be settled.
  {
    PlugPtr<I_RingtoneOption> list;
    const bool readable = list.Create(kRingtoneOptionName) && LoadList(list.get()) != ListState::kUnreadable;
    list = nullptr;
    DeleteLocalFile(List());
    if (!readable) {
      outcome_ = Outcome::kUnreadableList;
      return false;
    }
  }
  if (!PutJournal(kJournalRemoved, keys)) return false;
  bool ok = true;
  for (const std::u16string& key : keys) {
    PlugPtr<I_RingtoneOption> list;
    ok = list.Create(kRingtoneOptionName) && LoadList(list.get()) != ListState::kUnreadable &&
         list->RemoveByKey(key.c_str()) && list->Save(List().c_str()) &&
         phone_.CopyToDevice(List(), kPhoneRingtoneList);
    list = nullptr;
    DeleteLocalFile(List());
    if (!ok) break;
  }
  // The lists are written first; only the files that no list names any more are deleted. What
  // cannot be deleted now stays in the journal: its ringtone is gone from the list all the same.
  if (RemoveUnnamed(keys, false) == Removal::kGone) phone_.RemovePath(kPhoneRingtoneJournal);
  return ok;
}

bool RingtoneTransaction::Rename(const std::u16string& name, const std::u16string& guid) {
  outcome_ = Outcome::kDone;
  bool renamed = false;
  if (phone_.BeginSync()) {
    ChangeMark mark(changing_);
    CleanUpUnderLock();  // a rename changes no file, so it need not wait for it
    PlugPtr<I_RingtoneOption> list;
    if (list.Create(kRingtoneOptionName) && LoadList(list.get()) != ListState::kUnreadable) {
      renamed = list->Rename(name.c_str(), guid.c_str()) && list->Save(List().c_str()) &&
                phone_.CopyToDevice(List(), kPhoneRingtoneList);
    }
  } else {
    outcome_ = Outcome::kBusy;
  }
  phone_.EndSync();  // also after a refused lock: the lock file may have been opened
  return renamed;
}

bool RingtoneTransaction::Export(const std::u16string& key, const std::u16string& target) {
  if (!IsSafeKey(key)) return false;
  const std::u16string devicePath = kPhoneRingtonePrefix + key;
  return phone_.FileExists(devicePath) && phone_.CopyFromDevice(devicePath, target);
}

}  // namespace phonelist
