// The phone's services behind usbmuxd's Connect: lockdown, the file service and the
// notification proxy, each serving one connection on its own thread.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/protophone/connection.h"
#include "tests/protophone/pair_record.h"
#include "tests/protophone/proto_phone.h"

namespace protophone {
namespace {

// AFC's framing and codes, as libimobiledevice speaks them.
constexpr char kAfcMagic[] = "CFA6LPAA";
// 40 bytes without padding, in the host's byte order. thisLength covers the header and the
// operation's arguments; entireLength adds the payload that follows them.
struct AfcHeader {
  char magic[8];
  std::uint64_t entireLength, thisLength, packetNumber, operation;
};
// Upper limit for a whole packet, header included, checked before its buffers are allocated.
constexpr std::uint64_t kMaxAfcBytes = 64 * 1024 * 1024;
// Requests and replies share these numbers. The replies sent here are kOpStatus, kOpData and
// kOpFileOpenResult.
enum : std::uint64_t {
  kOpStatus = 0x01,
  kOpData = 0x02,
  kOpReadDir = 0x03,
  kOpRemovePath = 0x08,
  kOpMakeDir = 0x09,
  kOpGetFileInfo = 0x0A,
  kOpGetDeviceInfo = 0x0B,
  kOpFileOpen = 0x0D,
  kOpFileOpenResult = 0x0E,
  kOpFileRead = 0x0F,
  kOpFileWrite = 0x10,
  kOpFileClose = 0x14,
  kOpRenamePath = 0x18,
  kOpFileLock = 0x1B,
};
enum : std::uint64_t {
  kAfcSuccess = 0,
  kAfcUnknown = 1,
  kAfcNoResources = 3,
  kAfcInvalidArg = 7,
  kAfcNotFound = 8,
  kAfcIsDirectory = 9,
  kAfcPermissionDenied = 10,
  kAfcNotSupported = 15,
  kAfcExists = 16,
  kAfcNoSpace = 18,
  kAfcWouldBlock = 19,
  kAfcIoError = 20,
  kAfcDirNotEmpty = 33,
};
// The value of flock's LOCK_UN | LOCK_NB. ServeAfc takes any other lock argument as a request for
// an exclusive lock.
constexpr std::uint64_t kLockUnlock = 8 | 4;

// ELOOP counts as a refusal because it is what open gives for a link under O_NOFOLLOW. Errors
// without a case of their own become kAfcIoError.
std::uint64_t AfcCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kAfcNotFound;
    case EISDIR:
      return kAfcIsDirectory;
    case EACCES:
    case EPERM:
    case ELOOP:
      return kAfcPermissionDenied;
    case EEXIST:
      return kAfcExists;
    case ENOSPC:
      return kAfcNoSpace;
    case ENOTEMPTY:
      return kAfcDirNotEmpty;
    default:
      return kAfcIoError;
  }
}

// Gives the name under which Decide counts an operation and matches it against the faults set by
// FailNamed.
const char* AfcCallName(std::uint64_t operation, const std::string& data) {
  switch (operation) {
    case kOpReadDir:
      return "AFCDirectoryOpen";
    case kOpRemovePath:
      return "AFCRemovePath";
    case kOpMakeDir:
      return "AFCDirectoryCreate";
    case kOpGetFileInfo:
      return "AFCFileInfoOpen";
    case kOpGetDeviceInfo:
      return "AFCDeviceInfoOpen";
    case kOpFileOpen:
      return "AFCFileRefOpen";
    case kOpFileRead:
      return "AFCFileRefRead";
    case kOpFileWrite:
      return "AFCFileRefWrite";
    case kOpFileClose:
      return "AFCFileRefClose";
    case kOpRenamePath:
      return "AFCRenamePath";
    // Lock and unlock share one operation code; the second 64-bit argument tells them apart. With
    // fewer than 16 bytes op stays 0 and the call counts as a lock.
    case kOpFileLock: {
      std::uint64_t op = 0;
      if (data.size() >= 16) std::memcpy(&op, data.data() + 8, 8);
      return op == kLockUnlock ? "AFCFileRefUnlock" : "AFCFileRefLock";
    }
    default:
      return "AFCUnknown";
  }
}

// Each key and each value ends in a zero byte: Model with the value X gives 8 bytes.
std::string Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string bytes;
  for (const auto& [key, value] : pairs) {
    bytes += key;
    bytes.push_back('\0');
    bytes += value;
    bytes.push_back('\0');
  }
  return bytes;
}

// The zero-terminated text at `offset` of `data`, or empty.
std::string TextAt(const std::string& data, std::size_t offset, std::size_t* end = nullptr) {
  if (offset >= data.size()) return {};
  std::size_t zero = data.find('\0', offset);
  if (zero == std::string::npos) zero = data.size();
  // The next string starts after the zero: for "/a", zero, "/b", zero, end becomes 3. Text without
  // a zero puts end past the data, so a following TextAt gives an empty string.
  if (end) *end = zero + 1;
  return data.substr(offset, zero - offset);
}

// Null means an unknown key, which GetValue answers with MissingValue. Otherwise the node is new,
// and the dictionary it is put into takes it over.
plist_t Value(const std::map<std::string, std::string>& values, const std::string& key) {
  auto value = values.find(key);
  return value == values.end() ? nullptr : plist_new_string(value->second.c_str());
}

}  // namespace

// Works on the text alone, so it also serves paths that do not exist yet. "/DCIM/a" and "DCIM/a"
// both become media_ + "/DCIM/a"; an empty path or one with a ".." component leaves *ok false.
std::string ProtoPhone::HostPath(const std::string& devicePath, bool* ok) {
  *ok = false;
  if (devicePath.empty()) return {};
  // A path never leaves the media folder: ".." is refused, links are not followed on open.
  std::size_t start = 0;
  // Walks the components between slashes. For "a/.." it looks at "a" from 0, then at ".." from 2,
  // and refuses.
  while (start <= devicePath.size()) {
    std::size_t slash = devicePath.find('/', start);
    if (slash == std::string::npos) slash = devicePath.size();
    // Only a whole component counts, so names such as "..a" or "a.." pass.
    if (devicePath.compare(start, slash - start, "..") == 0 && slash - start == 2) return {};
    start = slash + 1;
  }
  *ok = true;
  return media_ + (devicePath[0] == '/' ? "" : "/") + devicePath;
}

// Answers one request at a time until the link closes, a Goodbye is answered, a planned drop or
// unplugging hits, or the TLS step fails. The reply is built under mutex_ but sent after its
// release, so a slow client does not hold up the rest of the phone.
void ProtoPhone::ServeLockdown(Connection& connection) {
  PhoneLink& link = *connection.link;
  // Belongs to this connection and turns true only after the handshake and the certificate
  // comparison below. Until then StartService gets SessionInactive.
  bool session = false;
  for (;;) {
    plist_t request = link.ReadPlist();
    if (!request) return;
    const std::string name = StringItem(request, "Request");
    const std::string service = StringItem(request, "Service");
    const std::string hostId = StringItem(request, "HostID");
    const std::string key = StringItem(request, "Key");
    plist_free(request);
    // Each service gets its own call name, so a fault can be aimed at starting one service and
    // leave the other alone.
    const std::string call = name == "StartService" ? "StartService:" + service : name;
    plist_t reply = plist_new_dict();
    plist_dict_set_item(reply, "Request", plist_new_string(name.c_str()));
    auto refuse = [&](const std::string& error) {
      plist_dict_set_item(reply, "Error", plist_new_string(error.c_str()));
    };
    bool startTls = false, stopTls = false, last = false;
    {
      // The decision and the answer share one lock, so the lock state, the pairing or the values
      // cannot change between them.
      std::lock_guard lock(mutex_);
      const Decision decision = Decide(call);
      // The client gets no reply here: it sees the link end, and the unsent dictionary has to be
      // freed.
      if (!Act(decision, connection)) {
        plist_free(reply);
        return;
      }
      if (decision.verdict == Verdict::kFail) {
        refuse(decision.fault.lockdown.empty() ? "UnknownError" : decision.fault.lockdown);
      } else if (name == "QueryType") {
        plist_dict_set_item(reply, "Type", plist_new_string("com.apple.mobile.lockdown"));
      } else if (name == "GetValue") {
        plist_t value = Value(values_, key);
        // StringItem gives an empty key when none was sent, and that asks for the whole table. The
        // value is then a dictionary, so even an empty table does not count as a MissingValue.
        if (key.empty()) {
          value = plist_new_dict();
          for (const auto& [each, text] : values_)
            plist_dict_set_item(value, each.c_str(), plist_new_string(text.c_str()));
        }
        if (value)
          plist_dict_set_item(reply, "Value", value);
        else
          refuse("MissingValue");
      } else if (name == "StartSession") {
        // The phone must still know the computer, and the computer must name the host from the
        // served record. After ResetPairing the record can be intact and yet be refused here.
        if (!hostKnown_ || hostId != kTestHostId) {
          refuse("InvalidHostID");
        } else {
          const std::string id = "session-" + std::to_string(nextSession_++);
          plist_dict_set_item(reply, "SessionID", plist_new_string(id.c_str()));
          plist_dict_set_item(reply, "EnableSessionSSL", plist_new_bool(1));
          startTls = true;
        }
      } else if (name == "StartService") {
        // The session is checked before the lock, so a locked phone asked without a session
        // answers SessionInactive and not PasswordProtected.
        if (!session) {
          refuse("SessionInactive");
        } else if (locked_) {
          refuse("PasswordProtected");
        } else if (service == kAfcService || service == kNotificationService) {
          // Opens the port: ServeMux refuses a Connect to it until the service is in this set.
          // CloseDeviceConnections empties the set, so the service must be started again after an
          // unplugging.
          startedServices_.insert(service);
          plist_dict_set_item(reply, "Service", plist_new_string(service.c_str()));
          plist_dict_set_item(reply, "Port",
                              plist_new_uint(service == kAfcService ? kAfcPort : kNotificationPort));
        } else {
          refuse("InvalidService");
        }
      } else if (name == "StopSession") {
        // Without a session there is no TLS to end, and the request still gets a reply without an
        // error.
        stopTls = session;
        session = false;
      } else if (name == "Goodbye") {
        last = true;
      } else {
        refuse("InvalidRequest");
      }
    }
    // The reply goes out before the link changes its mode: StartSession's answer is still plain
    // text, StopSession's still under TLS. Switching first would leave the client reading it in
    // the wrong mode.
    const bool sent = link.WritePlist(reply);
    plist_free(reply);
    if (!sent || last) return;
    if (stopTls) link.StopTls();
    if (startTls) {
      // The session is the pairing's proof: the phone's certificate on its side, the computer's
      // root certificate on the other.
      if (!link.StartTls(TestPairMaterial().deviceCertificate, TestPairMaterial().deviceKey) ||
          link.PeerCertificate() != TestPairMaterial().rootCertificate)
        return;
      session = true;
    }
  }
}

// Reads a packet, carries out its operation under mutex_ and sends one reply: a status, data or a
// new handle. Open files belong to this connection. Every way out of the loop leads to the cleanup
// at the end, which closes leftover files and drops leftover locks; the breaks inside the locked
// block release mutex_ first, so it can be taken again there.
void ProtoPhone::ServeAfc(Connection& connection) {
  PhoneLink& link = *connection.link;
  struct OpenFile {
    int fd;
    std::string path;
  };
  std::map<std::uint64_t, OpenFile> files;
  // Handles start at 1, so the 0 that handle keeps when the arguments are too short matches no
  // open file.
  std::uint64_t nextHandle = 1;
  // Keeps the descriptor, the count and the table in step. The iterator is dead afterwards, so
  // anything that needs the entry's path must come first.
  auto closeFile = [&](std::map<std::uint64_t, OpenFile>::iterator it) {
    close(it->second.fd);
    openFiles_.fetch_sub(1);
    files.erase(it);
  };
  for (;;) {
    AfcHeader header{};
    if (!link.Read(&header, sizeof header) || std::memcmp(header.magic, kAfcMagic, 8) != 0 ||
        header.thisLength < sizeof header || header.entireLength < header.thisLength ||
        header.entireLength > kMaxAfcBytes)
      break;
    // The checks above keep both subtractions from wrapping. A write with an 8-byte handle and 100
    // bytes of content has thisLength 48 and entireLength 148, giving 8 bytes of data and 100 of
    // payload.
    std::string data(header.thisLength - sizeof header, '\0');
    std::string payload(header.entireLength - header.thisLength, '\0');
    if ((!data.empty() && !link.Read(data.data(), data.size())) ||
        (!payload.empty() && !link.Read(payload.data(), payload.size())))
      break;
    std::uint64_t replyOp = kOpStatus;
    std::uint64_t status = kAfcSuccess;
    std::string reply;
    std::uint64_t handle = 0;
    // Read for every operation, though only those on an open file use it. In a path operation
    // these bytes are text, and the lookup's result is ignored.
    if (data.size() >= 8) std::memcpy(&handle, data.data(), 8);
    {
      std::lock_guard lock(mutex_);
      const Decision decision = Decide(AfcCallName(header.operation, data));
      if (!Act(decision, connection)) break;
      auto file = files.find(handle);
      if (decision.verdict == Verdict::kFail) {
        // A failed close still closes: the phone drops the reference either way.
        if (header.operation == kOpFileClose && file != files.end()) closeFile(file);
        // A fault that sets no AFC code is reported as an I/O error.
        status = decision.fault.afc ? decision.fault.afc : kAfcIoError;
      } else if (header.operation == kOpGetDeviceInfo) {
        replyOp = kOpData;
        reply = Pairs({{"Model", "iPhone12,1"},
                       {"FSTotalBytes", std::to_string(totalBytes_)},
                       {"FSFreeBytes", std::to_string(freeBytes_)},
                       {"FSBlockSize", "4096"}});
      } else if (header.operation == kOpGetFileInfo || header.operation == kOpReadDir ||
                 header.operation == kOpMakeDir || header.operation == kOpRemovePath ||
                 header.operation == kOpRenamePath) {
        bool ok = false, toOk = false;
        std::size_t end = 0;
        // end marks where the second path begins, which only a rename has. For the others `to`
        // stays empty and toOk is not looked at.
        const std::string path = HostPath(TextAt(data, 0, &end), &ok);
        const std::string to = header.operation == kOpRenamePath ? HostPath(TextAt(data, end), &toOk) : "";
        struct stat st {};
        if (!ok || (header.operation == kOpRenamePath && !toOk)) {
          status = kAfcInvalidArg;
        } else if (header.operation == kOpGetFileInfo) {
          // lstat describes a link itself instead of what it points to, which is how S_IFLNK can
          // be reported.
          if (lstat(path.c_str(), &st) != 0) {
            status = AfcCode(errno);
          } else {
            replyOp = kOpData;
            // The time goes out in nanoseconds: 1600000000 seconds become 1600000000000000000.
            // Whatever is neither a directory nor a link is reported as a regular file.
            reply = Pairs(
                {{"st_size", std::to_string(st.st_size)},
                 {"st_blocks", std::to_string(st.st_blocks)},
                 {"st_nlink", std::to_string(st.st_nlink)},
                 {"st_ifmt", S_ISDIR(st.st_mode)   ? "S_IFDIR"
                             : S_ISLNK(st.st_mode) ? "S_IFLNK"
                                                   : "S_IFREG"},
                 {"st_mtime", std::to_string(static_cast<std::uint64_t>(st.st_mtime) * 1000000000ull)}});
          }
        } else if (header.operation == kOpReadDir) {
          std::error_code error;
          if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            // The condition fails for two reasons, so lstat is asked again: a missing path gives
            // its own error, and something that is not a directory gives kAfcNotFound.
            status = lstat(path.c_str(), &st) != 0 ? AfcCode(errno) : kAfcNotFound;
          } else {
            replyOp = kOpData;
            // directory_iterator leaves out "." and "..", so they are put in front. The length 5
            // is needed because the text holds zero bytes, at the first of which a plain C string
            // would end.
            reply = std::string(".\0..\0", 5);
            for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
              reply += entry.path().filename().string();
              reply.push_back('\0');
            }
          }
        } else if (header.operation == kOpMakeDir) {
          // A directory that is already there counts as success, so the call can be repeated; a
          // file or link in its place is an error. Parents are not made: a missing one gives
          // kAfcNotFound.
          if (mkdir(path.c_str(), 0755) != 0 &&
              !(errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            status = AfcCode(errno);
        } else if (header.operation == kOpRemovePath) {
          // lstat chooses between rmdir and unlink, so a link to a directory is removed itself.
          // rmdir takes only an empty directory; a full one gives kAfcDirNotEmpty.
          if (lstat(path.c_str(), &st) != 0)
            status = AfcCode(errno);
          else if ((S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) != 0)
            status = AfcCode(errno);
        } else if (rename(path.c_str(), to.c_str()) != 0) {
          status = AfcCode(errno);
        }
      } else if (header.operation == kOpFileOpen) {
        bool ok = false;
        std::uint64_t mode = 0;
        if (data.size() >= 8) std::memcpy(&mode, data.data(), 8);
        const std::string path = HostPath(TextAt(data, 8), &ok);
        // The mode fills the first 8 bytes and the path follows. Mode 1 needs an existing file and
        // 2 creates one but keeps its content; 3 and 4 truncate, 5 and 6 append. Any other number
        // is an invalid argument.
        static const std::map<std::uint64_t, int> kModes = {{1, O_RDONLY},
                                                            {2, O_RDWR | O_CREAT},
                                                            {3, O_WRONLY | O_CREAT | O_TRUNC},
                                                            {4, O_RDWR | O_CREAT | O_TRUNC},
                                                            {5, O_WRONLY | O_CREAT | O_APPEND},
                                                            {6, O_RDWR | O_CREAT | O_APPEND}};
        auto flags = kModes.find(mode);
        struct stat st {};
        if (!ok || flags == kModes.end()) {
          status = kAfcInvalidArg;
        } else if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          // Asked before open, because opening a directory read-only would succeed and the later
          // check would then answer kAfcPermissionDenied.
          status = kAfcIsDirectory;
        } else {
          // O_NOFOLLOW makes a link as the last component fail with ELOOP. O_NONBLOCK keeps a FIFO
          // from stalling the open while mutex_ is held; the fstat below then lets only regular
          // files have a handle.
          int fd = open(path.c_str(), flags->second | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
          if (fd < 0) {
            status = AfcCode(errno);
          } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            status = kAfcPermissionDenied;
          } else {
            const std::uint64_t opened = nextHandle++;
            // The path is kept as the client wrote it, since it is the key into fileLocks_.
            files[opened] = OpenFile{fd, TextAt(data, 8)};
            openFiles_.fetch_add(1);
            replyOp = kOpFileOpenResult;
            reply.assign(reinterpret_cast<const char*>(&opened), 8);
          }
        }
      } else if (header.operation == kOpFileRead || header.operation == kOpFileWrite ||
                 header.operation == kOpFileClose || header.operation == kOpFileLock) {
        if (file == files.end()) {
          status = kAfcInvalidArg;
        } else if (header.operation == kOpFileRead) {
          std::uint64_t wanted = 0;
          if (data.size() >= 16) std::memcpy(&wanted, data.data() + 8, 8);
          // One reply carries at most 1 MiB: a request for 3 MiB gets up to 1048576 bytes, and the
          // next read goes on from there. At the end of the file the reply is kOpData with no
          // content, not an error.
          reply.resize(std::min<std::uint64_t>(wanted, 1 << 20));
          ssize_t got = read(file->second.fd, reply.data(), reply.size());
          if (got < 0) {
            status = AfcCode(errno);
            reply.clear();
          } else {
            reply.resize(static_cast<std::size_t>(got));
            replyOp = kOpData;
          }
        } else if (header.operation == kOpFileWrite) {
          std::size_t done = 0;
          // write may take fewer bytes than offered, so the loop goes on from done. After a
          // failure part way the earlier bytes stay in the file and the client learns only the
          // error.
          while (done < payload.size()) {
            ssize_t put = write(file->second.fd, payload.data() + done, payload.size() - done);
            if (put <= 0) {
              status = AfcCode(errno);
              break;
            }
            done += static_cast<std::size_t>(put);
          }
        } else if (header.operation == kOpFileClose) {
          // The lock is released first because closeFile erases the entry that holds the path. A
          // lock held by another connection stays.
          auto held = fileLocks_.find(file->second.path);
          if (held != fileLocks_.end() && held->second == &connection) fileLocks_.erase(held);
          closeFile(file);
        } else {
          std::uint64_t op = 0;
          if (data.size() >= 16) std::memcpy(&op, data.data() + 8, 8);
          // A lock is kept twice: fileLocks_ names the connection that holds the path, and flock
          // guards the host file against other openings of it.
          auto held = fileLocks_.find(file->second.path);
          if (op == kLockUnlock) {
            if (held != fileLocks_.end() && held->second == &connection) fileLocks_.erase(held);
            flock(file->second.fd, LOCK_UN);
          } else if ((held != fileLocks_.end() && held->second != &connection) ||
                     flock(file->second.fd, LOCK_EX | LOCK_NB) != 0) {
            // LOCK_NB turns a taken lock into this answer. Waiting for it would stop the other
            // services, which need mutex_.
            status = kAfcWouldBlock;
          } else {
            fileLocks_[file->second.path] = &connection;
          }
        }
      } else {
        // The link stays open after an unknown operation, and Decide has already counted it as
        // AFCUnknown.
        status = kAfcNotSupported;
      }
    }
    // A status reply is the 8-byte code alone, success included.
    if (replyOp == kOpStatus) reply.assign(reinterpret_cast<const char*>(&status), 8);
    AfcHeader answer{};
    std::memcpy(answer.magic, kAfcMagic, 8);
    // Read content travels as payload, while a status or a handle counts as an argument. A
    // 100-byte read is answered with thisLength 40 and entireLength 140; a status has 48 in both.
    answer.thisLength = sizeof answer + (replyOp == kOpData ? 0 : reply.size());
    answer.entireLength = sizeof answer + reply.size();
    answer.packetNumber = header.packetNumber;
    answer.operation = replyOp;
    if (!link.Write(&answer, sizeof answer) || (!reply.empty() && !link.Write(reply.data(), reply.size())))
      break;
  }
  // fileLocks_ holds plain pointers to connections, so this connection's entries must go before it
  // does.
  std::lock_guard lock(mutex_);
  while (!files.empty()) closeFile(files.begin());
  for (auto it = fileLocks_.begin(); it != fileLocks_.end();)
    it = it->second == &connection ? fileLocks_.erase(it) : std::next(it);
}

// Takes commands until the link closes, a planned drop or unplugging hits, or Shutdown arrives.
// Only Shutdown is answered; commands other than it and PostNotification are just counted by
// Decide.
void ProtoPhone::ServeNotifications(Connection& connection) {
  PhoneLink& link = *connection.link;
  for (;;) {
    plist_t request = link.ReadPlist();
    if (!request) return;
    const std::string command = StringItem(request, "Command");
    const std::string name = StringItem(request, "Name");
    plist_free(request);
    {
      std::lock_guard lock(mutex_);
      const Decision decision = Decide(command);
      if (!Act(decision, connection)) return;
      // A post has no answer: a failed one is lost on the phone.
      if (decision.verdict == Verdict::kAnswer && command == "PostNotification")
        notifications_.push_back(name);
    }
    // Runs after mutex_ is released and whatever the verdict was, so a kFail planned for Shutdown
    // does not hold back the farewell.
    if (command == "Shutdown") {
      plist_t reply = plist_new_dict();
      plist_dict_set_item(reply, "Command", plist_new_string("ProxyDeath"));
      link.WritePlist(reply);
      plist_free(reply);
      return;
    }
  }
}

}  // namespace protophone
