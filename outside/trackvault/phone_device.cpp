/*
 * Presents an attached phone's ringtones as a device with one category. Open starts the session
 * and fills the slots from the phone's list; the small objects at the end hold no data and ask the
 * device by key. Additions are written to the phone at once, while removals wait for CommitUpdate,
 * and after both the list is read again. Public methods that touch shared state take the mutex,
 * which is not recursive, so code already holding it must call the private helpers and not those
 * methods.
 */
#include "outside/trackvault/phone_device.h"

#include <fcntl.h>

#include <algorithm>

#include "outside/trackvault/device_models.h"
#include "outside/trackvault/media_kinds.h"
#include "outside/trackvault/media_tags.h"
#include "outside/trackvault/text_out.h"
#include "outside/trackvault/track_export.h"
#include "platform/product_log.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace trackvault {

namespace {

constexpr char16_t kRingtoneExtension[] = u".m4r";
constexpr char16_t kDefaultListName[] = u"rt.default";
constexpr char16_t kProbeName[] = u"probe.m4r";
constexpr char16_t kExportName[] = u"export.m4r";

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

// "/music/Song.m4r" gives "Song". A dot at the very start is kept, so ".m4r" stays ".m4r" and does
// not become an empty title.
std::u16string FileTitleOf(const std::u16string& path) {
  std::u16string name = path.substr(path.rfind(u'/') == std::u16string::npos ? 0 : path.rfind(u'/') + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

// Folds ASCII capitals only, so "Song.M4R" passes. A path that is nothing but the extension is
// refused.
bool HasRingtoneExtension(const std::u16string& path) {
  const std::size_t size = std::char_traits<char16_t>::length(kRingtoneExtension);
  if (path.size() <= size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    char16_t c = path[path.size() - size + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kRingtoneExtension[i]) return false;
  }
  return true;
}

}  // namespace

PhoneDevice::PhoneDevice(const phonelist::MobileDeviceCalls& calls, AMDeviceRef device)
    : calls_(calls), device_(device) {}

// The listeners are closed first so that no event is delivered while the device is torn down. The
// session ends before the work folder goes, since transactions keep their local files there.
PhoneDevice::~PhoneDevice() {
  listeners_.Close();
  std::lock_guard lock(mutex_);
  phone_.reset();
  if (!workFolder_.empty()) platform::RemoveTree(workFolder_);
}

// The session is built in a local pointer and moved to phone_ only once it is open. After a
// failure phone_ is still null, so Served answers false and the other calls refuse or answer
// empty.
bool PhoneDevice::Open() {
  std::lock_guard lock(mutex_);
  workFolder_ = platform::MakePrivateTempFolder("trackvault-phone");
  if (workFolder_.empty()) return false;
  if (workFolder_.back() != '/') workFolder_ += '/';
  // This empty list is handed to every transaction made later, so it must exist before the first
  // one.
  if (!phonelist::WriteEmptyRingtoneList(Wide(workFolder_) + kDefaultListName)) return false;
  auto phone = std::make_unique<phonelist::AfcPhone>(calls_, device_);
  if (!phone->Open()) return false;
  name_ = Wide(phone->Value("DeviceName"));
  productType_ = Wide(phone->Value("ProductType"));
  serial_ = Wide(phone->Value("SerialNumber"));
  version_ = Wide(phone->Value("ProductVersion"));
  modelCode_ = ModelCodeOfProductType(platform::Utf16ToUtf8(productType_));
  phone->Space(&space_.totalBytes, &space_.freeBytes);
  phone_ = std::move(phone);
  // What an interrupted change left is settled at attach, or reported.
  phonelist::RingtoneTransaction transaction = Transaction();
  // Recovery has to come before ReadList, so that the list read is the settled one. Both need
  // phone_, which is why it was moved into place above.
  transaction.Recover();
  Report(transaction);
  // A list that cannot be read is said at once: the empty list shown is not the phone's.
  if (!ReadList() && transaction.outcome() != phonelist::Outcome::kUnreadableList)
    Tell(kPhoneListUnreadableText);
  // An unreadable list does not fail the open: the phone is served with no ringtones and a message
  // waiting.
  return true;
}

// The slots stay, because the host may still hold pointers to their track objects. With `listed`
// cleared, those objects answer with empty text and zero.
void PhoneDevice::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
  phone_.reset();
  for (Ringtone& ringtone : slots_) ringtone.listed = false;
  order_.clear();
}

bool PhoneDevice::Served() {
  std::lock_guard lock(mutex_);
  return phone_ && !detached_;
}

// The swap empties message_, so a second call returns nothing until something new is reported.
std::u16string PhoneDevice::TakeMessage() {
  std::lock_guard lock(mutex_);
  std::u16string message;
  message.swap(message_);
  return message;
}

// Needs phone_ to be set, as it is dereferenced unchecked; callers test it first. Each operation
// gets a fresh transaction, whose outcome Report then reads.
phonelist::RingtoneTransaction PhoneDevice::Transaction() {
  return phonelist::RingtoneTransaction(*phone_, Wide(workFolder_), Wide(workFolder_) + kDefaultListName);
}

// The outcome and the stuck files are independent, so one message can carry both, parted by a
// blank line. With neither there is no text, and Tell drops it.
void PhoneDevice::Report(const phonelist::RingtoneTransaction& transaction) {
  std::u16string text;
  switch (transaction.outcome()) {
    case phonelist::Outcome::kBusy:
      text = kPhoneBusyText;
      break;
    case phonelist::Outcome::kUnreadableList:
      text = kPhoneListUnreadableText;
      break;
    case phonelist::Outcome::kUnsettled:
      text = kPhoneUnsettledText;
      break;
    default:
      break;
  }
  if (!transaction.stuckFiles().empty()) {
    if (!text.empty()) text += u"\n\n";
    text += phonelist::StuckFilesMessage(transaction.stuckFiles());
  }
  Tell(text);
}

void PhoneDevice::Tell(const std::u16string& text) {
  if (text.empty()) return;
  // One message for what happened last; a repeat of the same text is not stacked.
  if (message_.empty() || message_ == text)
    message_ = text;
  else
    message_ += u"\n\n" + text;
}

// Everything is unlisted first, so a failed read leaves an empty list and not a stale one. Keys
// survive: if a.m4r had key 1 and b.m4r key 2, and the phone now lists b.m4r and c.m4r, order_
// becomes 2, 3 and slot 1 stays, unlisted.
bool PhoneDevice::ReadList() {
  for (Ringtone& ringtone : slots_) ringtone.listed = false;
  order_.clear();
  if (!phone_) return false;
  std::vector<RingtoneEntry> entries;
  phonelist::RingtoneTransaction transaction = Transaction();
  if (!transaction.Entries(&entries)) return false;  // an unreadable list shows no ringtones
  for (const RingtoneEntry& entry : entries) {
    const std::u16string file = platform::ReadFixed(entry.key);
    // The name is joined to a folder path on the phone below, so an entry failing the key check is
    // skipped before that.
    if (!phonelist::RingtoneTransaction::IsSafeKey(file)) continue;
    std::uint32_t key;
    auto known = keyOfFile_.find(file);
    if (known != keyOfFile_.end()) {
      key = known->second;
    } else {
      // Taken before the slot is added: with two slots the new key is 3, stored at index 2. Keys
      // start at 1, which leaves 0 to mean no ringtone.
      key = static_cast<std::uint32_t>(slots_.size() + 1);
      slots_.emplace_back(*this, key);
      slots_.back().file = file;
      keyOfFile_[file] = key;
    }
    Ringtone& ringtone = slots_[key - 1];
    if (ringtone.listed) continue;  // a list naming one file twice shows it once
    ringtone.name = platform::ReadFixed(entry.name);
    const std::int32_t size = phone_->GetFileSize(phonelist::kPhoneRingtonePrefix + file);
    // A size of zero or less is shown as 0, and the ringtone stays listed.
    ringtone.size = size > 0 ? static_cast<std::uint32_t>(size) : 0;
    // Finding the length means copying the whole file over, so a known one is kept across rereads.
    // A length still 0 is tried again at the next read.
    if (ringtone.durationMs == 0 && size > 0) ringtone.durationMs = DurationOf(file);
    ringtone.listed = true;
    order_.push_back(key);
  }
  return true;
}

// The length of a ringtone, read from a local copy of its file.
std::uint32_t PhoneDevice::DurationOf(const std::u16string& file) {
  // One probe name serves all ringtones, as the held mutex lets only one copy exist at a time. It
  // is removed even when the copy failed, since part of it may be there.
  const std::u16string local = Wide(workFolder_) + kProbeName;
  std::uint32_t duration = 0;
  if (phone_->CopyFromDevice(phonelist::kPhoneRingtonePrefix + file, local))
    duration = ReadMediaTags(platform::Utf16ToUtf8(local)).durationMs;
  std::remove(platform::Utf16ToUtf8(local).c_str());
  return duration;
}

// Null for key 0 and for keys not given out yet. A slot no longer on the phone is still returned,
// so callers check `listed` themselves.
PhoneDevice::Ringtone* PhoneDevice::Slot(std::uint32_t key) {
  if (key == 0 || key > slots_.size()) return nullptr;
  return &slots_[key - 1];
}

// The entry is nulled so that a caller ignoring the refusal does not use a stale pointer.
std::uint8_t PhoneDevice::CreatePlaylist(const char16_t*, IPodListEntry** entry, std::uint32_t) {
  if (entry) *entry = nullptr;
  return kIPodRefused;
}

IPodContainer* PhoneDevice::GetContainer(std::uint64_t listId, std::uint8_t isCategory) {
  // Only the low 16 bits of the id name the kind; higher bits are ignored. A playlist id gives
  // null even if those bits match.
  return isCategory && (listId & 0xFFFF) == kIPodKindRingtone ? &container_ : nullptr;
}

std::uint32_t PhoneDevice::GetFileCount(std::uint32_t*) { return RingtoneCount(); }

void PhoneDevice::GetName(char16_t* buffer, std::uint32_t capacity) {
  TextOf(Text::kName, 0, buffer, capacity);
}

// The key matters for kTitle only; the other fields describe the phone, and their callers pass 0.
// What is unknown comes out as empty text.
void PhoneDevice::TextOf(Text field, std::uint32_t key, char16_t* buffer, std::uint32_t capacity) {
  std::lock_guard lock(mutex_);
  std::u16string text;
  switch (field) {
    case Text::kTitle:
      if (Ringtone* ringtone = Slot(key); ringtone && ringtone->listed) text = ringtone->name;
      break;
    case Text::kName:
      text = name_;
      break;
    case Text::kModelName:
      text = Wide(ModelNameOfProductType(platform::Utf16ToUtf8(productType_)));
      break;
    case Text::kSerial:
      text = serial_;
      break;
    case Text::kVersion:
      text = version_.empty() ? std::u16string() : u"iOS " + version_;
      break;
    case Text::kFormat:
      break;
  }
  CopyOut(text, buffer, capacity);
}

std::uint32_t PhoneDevice::RingtoneSize(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  Ringtone* ringtone = Slot(key);
  return ringtone && ringtone->listed ? ringtone->size : 0;
}

std::uint32_t PhoneDevice::RingtoneDuration(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  Ringtone* ringtone = Slot(key);
  return ringtone && ringtone->listed ? ringtone->durationMs : 0;
}

std::uint32_t PhoneDevice::KeyAt(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  // An index past the end gives 0, which is no ringtone's key. This can happen when the list
  // shrinks between the host's count and its query.
  return index < order_.size() ? order_[index] : 0;
}

std::uint32_t PhoneDevice::RingtoneCount() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(order_.size());
}

// Also answers for a ringtone no longer listed, so a key the host remembered still finds its
// object.
IPodTrack* PhoneDevice::Track(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  Ringtone* ringtone = Slot(key);
  return ringtone ? &ringtone->object : nullptr;
}

// Drops removals left from a batch that was never committed, so that they cannot slip into this
// one.
std::uint8_t PhoneDevice::BeginUpdate() {
  std::lock_guard lock(mutex_);
  pendingRemovals_.clear();
  return phone_ && !detached_;
}

std::uint8_t PhoneDevice::CommitUpdate() {
  std::lock_guard lock(mutex_);
  // A batch of additions alone has nothing left to do here, so it succeeds even if the phone has
  // gone since.
  if (pendingRemovals_.empty()) return true;
  if (!phone_) return false;
  phonelist::RingtoneTransaction transaction = Transaction();
  const bool removed = transaction.Remove(pendingRemovals_);
  // Cleared whether or not the removal worked, so that a second commit does not repeat it.
  pendingRemovals_.clear();
  Report(transaction);
  ReadList();
  // The list on the phone is the one just read, whatever the removal did.
  return removed;
}

// Forgets queued removals only; ringtones added during the batch are already on the phone and
// stay.
void PhoneDevice::RollbackUpdate() {
  std::lock_guard lock(mutex_);
  pendingRemovals_.clear();
}

// Only queues the file name. The ringtone stays listed and can still be exported until
// CommitUpdate removes it.
std::uint8_t PhoneDevice::RemoveRingtone(std::uint32_t key) {
  std::lock_guard lock(mutex_);
  Ringtone* ringtone = Slot(key);
  if (!ringtone || !ringtone->listed) return kIPodBadArgument;
  if (!phone_) return kIPodRefused;
  pendingRemovals_.push_back(ringtone->file);
  return kIPodOk;
}

// Works in two steps: the transaction brings the file from the phone into the work folder, then
// ExportCopy puts it into the target folder under the ringtone's name.
std::uint8_t PhoneDevice::ExportRingtone(const char16_t* folder, std::uint32_t key) {
  std::lock_guard lock(mutex_);
  Ringtone* ringtone = Slot(key);
  if (!folder || !folder[0] || !ringtone || !ringtone->listed) return kIPodBadArgument;
  if (!phone_) return kIPodRefused;
  const std::u16string local = Wide(workFolder_) + kExportName;
  phonelist::RingtoneTransaction transaction = Transaction();
  if (!transaction.Export(ringtone->file, local)) return kIPodFileError;
  std::string into = platform::Utf16ToUtf8(folder);
  if (into.back() != '/') into += '/';
  // A ringtone without a name is exported under its file name less the extension.
  const std::string base =
      platform::Utf16ToUtf8(ringtone->name.empty() ? FileTitleOf(ringtone->file) : ringtone->name);
  // The local copy is our own work file; a copy of the phone's file, not the phone's file.
  const std::string localPath = platform::Utf16ToUtf8(local);
  // O_NOFOLLOW makes the open fail if the work file's name is a symbolic link; O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  platform::UniqueFd source(open(localPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const std::uint8_t code =
      source ? ExportCopy(source.get(), localPath, into, base) : static_cast<std::uint8_t>(kIPodFileError);
  std::remove(platform::Utf16ToUtf8(local).c_str());
  return code;
}

// Writes at once and does not wait for CommitUpdate. The path is checked before the lock is taken,
// so a bad one is refused without waiting for a running transfer.
std::uint8_t PhoneDevice::AddRingtone(const char16_t* path) {
  if (!path || !path[0]) return kIPodBadArgument;
  const std::u16string file = path;
  if (!HasRingtoneExtension(file)) return kIPodRefused;
  std::lock_guard lock(mutex_);
  if (!phone_) return kIPodRefused;
  phonelist::RingtoneTransaction transaction = Transaction();
  // The file's title, without folder and extension, becomes the name in the phone's list.
  const bool written = transaction.Write({{file, FileTitleOf(file)}});
  Report(transaction);
  // Read again after a failure too, so that what is shown follows the phone and not the attempt.
  ReadList();
  // Each ringtone is a change of its own, whole on the phone or not there: a refusal fails this
  // file only and leaves the ringtones written before it, which a rollback could not take back.
  if (written) return kIPodOk;
  return kIPodFileError;
}

PhoneDevice::Space PhoneDevice::ReadSpace() {
  std::lock_guard lock(mutex_);
  if (phone_) {
    // Filled aside first, so a failed query cannot spoil the last good values. Those are also what
    // a detached phone answers.
    Space now;
    if (phone_->Space(&now.totalBytes, &now.freeBytes)) space_ = now;
  }
  return space_;
}

// The objects.

void PhoneListEntry::GetName(char16_t* buffer, std::uint32_t capacity) {
  CopyOut(CategoryText(kIPodKindRingtone), buffer, capacity);
}

void PhoneTrack::GetTitle(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kTitle, key_, buffer, capacity);
}
// Album, artist and genre are always empty, since ReadList takes only a file and a name from each
// entry.
void PhoneTrack::GetAlbum(char16_t* buffer, std::uint32_t capacity) { CopyOut(u"", buffer, capacity); }
void PhoneTrack::GetArtist(char16_t* buffer, std::uint32_t capacity) { CopyOut(u"", buffer, capacity); }
void PhoneTrack::GetGenre(char16_t* buffer, std::uint32_t capacity) { CopyOut(u"", buffer, capacity); }
std::uint32_t PhoneTrack::GetSize() { return device_.RingtoneSize(key_); }
std::uint32_t PhoneTrack::GetDuration() { return device_.RingtoneDuration(key_); }

std::uint32_t PhoneContainer::GetTrackKey(std::uint32_t index) { return device_.KeyAt(index); }
std::uint32_t PhoneContainer::GetTrackCount() { return device_.RingtoneCount(); }
IPodTrack* PhoneContainer::GetTrack(std::uint32_t trackKey) { return device_.Track(trackKey); }
std::uint8_t PhoneContainer::RemoveTrack(std::uint32_t trackKey) { return device_.RemoveRingtone(trackKey); }
std::uint8_t PhoneContainer::ExportTrack(const char16_t* folder, std::uint32_t trackKey) {
  return device_.ExportRingtone(folder, trackKey);
}
std::uint8_t PhoneContainer::AddFile(const char16_t* path) { return device_.AddRingtone(path); }
std::uint8_t PhoneContainer::IsSupportedFile(const char16_t* path) {
  // Judges by the name alone and does not open the file; null is not supported.
  return path && HasRingtoneExtension(path) ? 1 : 0;
}
void PhoneContainer::GetFileFilter(char16_t* buffer, std::uint32_t capacity) {
  CopyOut(u"Ringtones (*.m4r)|*.m4r", buffer, capacity);
}

std::uint32_t PhoneDeviceInfo::GetTotalSize() {
  // Sizes are given in units of 1024 bytes, divided before the cast: 64000000000 bytes do not fit
  // 32 bits, but 62500000 units do.
  return static_cast<std::uint32_t>(device_.ReadSpace().totalBytes / 1024);
}
std::uint32_t PhoneDeviceInfo::GetFreeSize() {
  return static_cast<std::uint32_t>(device_.ReadSpace().freeBytes / 1024);
}
std::uint32_t PhoneDeviceInfo::GetUsedSize() {
  const PhoneDevice::Space space = device_.ReadSpace();
  // Free space is capped at the total, because the unsigned subtraction would otherwise wrap to a
  // huge number. Both values come from one reading, so they belong together.
  return static_cast<std::uint32_t>((space.totalBytes - std::min(space.freeBytes, space.totalBytes)) / 1024);
}
std::int8_t PhoneDeviceInfo::GetModelCode() { return device_.ModelCode(); }
double PhoneDeviceInfo::GetCapacity() {
  // Counts in units of 1024 cubed, so 64000000000 bytes show as about 59.6.
  return static_cast<double>(device_.ReadSpace().totalBytes) / (1024.0 * 1024.0 * 1024.0);
}
void PhoneDeviceInfo::GetName(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kName, 0, buffer, capacity);
}
void PhoneDeviceInfo::GetModelName(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kModelName, 0, buffer, capacity);
}
void PhoneDeviceInfo::GetSerial(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kSerial, 0, buffer, capacity);
}
void PhoneDeviceInfo::GetVersion(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kVersion, 0, buffer, capacity);
}
void PhoneDeviceInfo::GetFormat(char16_t* buffer, std::uint32_t capacity) {
  device_.TextOf(PhoneDevice::Text::kFormat, 0, buffer, capacity);
}
// Turns to 0 once Detach has run, so a host still holding this object can tell that the phone is
// gone.
std::uint8_t PhoneDeviceInfo::IsSupported() { return device_.Served() ? 1 : 0; }

}  // namespace trackvault
