/*
 * Plays a phone together with the usbmuxd in front of it, on a Unix socket in a fresh temporary
 * folder. An acceptor thread gives each client a worker, which answers usbmuxd requests until a
 * Connect turns the connection into a lockdown, file or notification stream. Tests change the
 * phone's state and plan faults from their own threads; mutex_ guards that state, and Decide
 * numbers the service calls so that a planned fault hits an exact one. Unplugging shuts the device
 * streams, which ends the reads their workers wait in.
 */
#include "tests/protophone/proto_phone.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/protophone/connection.h"
#include "tests/protophone/pair_record.h"
#include "tests/protophone/phone_link.h"

namespace protophone {
namespace {

// The phone keeps this id across unplugging; a Connect that names another gets kResultBadDevice.
constexpr std::uint64_t kDeviceId = 7;
constexpr std::uint64_t kProductId = 0x12a8;
constexpr std::uint64_t kResultOk = 0;
constexpr std::uint64_t kResultBadDevice = 2;
constexpr std::uint64_t kResultRefused = 3;
constexpr std::uint64_t kNoRecord = 2;  // usbmuxd answers a missing record with ENOENT

// Makes 40 hexadecimal digits: 16 fixed, 8 from the process id, 8 from a counter and 8 fixed. The
// process id and the counter keep phones of parallel test processes, and of one process, apart.
std::string NewUdid() {
  static std::atomic<unsigned> counter{0};
  char text[41];
  std::snprintf(text, sizeof text, "%016llx%08x%08x%08x", 0xa1b2c3d4e5f60718ull,
                static_cast<unsigned>(getpid()), counter.fetch_add(1), 0x5eedu);
  return text;
}

plist_t Result(std::uint64_t number) {
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", plist_new_string("Result"));
  plist_dict_set_item(message, "Number", plist_new_uint(number));
  return message;
}

plist_t Properties(const std::string& udid) {
  plist_t properties = plist_new_dict();
  plist_dict_set_item(properties, "ConnectionSpeed", plist_new_uint(480000000));
  plist_dict_set_item(properties, "ConnectionType", plist_new_string("USB"));
  plist_dict_set_item(properties, "DeviceID", plist_new_uint(kDeviceId));
  plist_dict_set_item(properties, "LocationID", plist_new_uint(0x14100000));
  plist_dict_set_item(properties, "ProductID", plist_new_uint(kProductId));
  plist_dict_set_item(properties, "SerialNumber", plist_new_string(udid.c_str()));
  return properties;
}

// Frees the message whether or not it was sent, so a caller can pass a freshly built one and must
// not touch it afterwards.
bool Send(PhoneLink& link, plist_t message, std::uint32_t tag) {
  bool sent = link.WriteMux(message, tag);
  plist_free(message);
  return sent;
}

}  // namespace

// Members are initialised in the order the class declares them, so udid_ has to be declared ahead
// of values_, which copies it.
ProtoPhone::ProtoPhone(const std::string& mediaFolder)
    : media_(mediaFolder), udid_(NewUdid()), values_{{"DeviceName", "Test iPhone"},
                                                     {"DeviceClass", "iPhone"},
                                                     {"ProductType", "iPhone12,1"},
                                                     {"ProductVersion", "14.8"},
                                                     {"SerialNumber", "PROTO00001"},
                                                     {"UniqueDeviceID", udid_}} {
  // A computer that goes away mid-write must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  // The first call makes the certificates; done here, that work does not fall into a client's
  // request.
  TestPairMaterial();
  // mkdtemp fills in the X's in place, so each phone gets a folder and a socket path of its own.
  char folder[] = "/tmp/protophone-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no folder for the usbmuxd socket");
  socketFolder_ = folder;
  socketPath_ = socketFolder_ + "/usbmuxd";
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and the copy stops one byte short, so the path stays terminated.
  std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 || pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("the usbmuxd socket cannot be made");
  // Started last, because the loop polls listener_ and wake_ from its first step.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters: the acceptor is joined first so that no new worker can appear, then the links
// are shut to end blocked reads, and then the workers are joined. The descriptors are closed only
// when no thread uses them.
ProtoPhone::~ProtoPhone() {
  if (write(wake_[1], "x", 1) < 0) std::perror("protophone wake");
  acceptor_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) connection->link->Shut();
    // The workers are moved out so they can be joined without mutex_. Each one takes it at the end
    // of Serve, and joining under the lock would wait forever.
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.thread.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  std::error_code ignored;
  std::filesystem::remove_all(socketFolder_, ignored);
}

void ProtoPhone::AcceptLoop() {
  for (;;) {
    // The pipe is the second thing waited for, as poll has no timeout: the destructor's one byte
    // ends the loop.
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto connection = std::make_shared<Connection>(fd);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    // Finished workers are collected at each new client, so threads do not pile up. finished is
    // set after Serve has returned and let go of mutex_, so this join under the lock cannot
    // deadlock.
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->finished->load()) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    // Listed under the same lock in which the thread starts, so Detach and the destructor do not
    // miss a running connection.
    connections_.push_back(connection);
    workers_.push_back(Worker{std::thread([this, connection, finished] {
                                Serve(connection);
                                finished->store(true);
                              }),
                              finished});
  }
}

// Runs the usbmuxd stage and then, on the same socket, the service whose port ServeMux stored in
// the connection.
void ProtoPhone::Serve(const std::shared_ptr<Connection>& connection) {
  if (ServeMux(*connection)) {
    if (connection->port == kLockdownPort) ServeLockdown(*connection);
    if (connection->port == kAfcPort) ServeAfc(*connection);
    if (connection->port == kNotificationPort) ServeNotifications(*connection);
  }
  // Ends the stream for the client at once; the descriptor itself is closed with the PhoneLink.
  connection->link->Shut();
  std::lock_guard lock(mutex_);
  connection->closed = true;
  for (auto it = connections_.begin(); it != connections_.end(); ++it)
    if (it->get() == connection.get()) {
      connections_.erase(it);
      break;
    }
}

// usbmuxd's side: answers until the client connects through to a port of the phone (true) or
// the socket closes (false). A listener stays here, hearing events, until it closes.
bool ProtoPhone::ServeMux(Connection& connection) {
  PhoneLink& link = *connection.link;
  for (;;) {
    std::uint32_t tag = 0;
    plist_t request = link.ReadMux(&tag);
    if (!request) return false;
    const std::string type = StringItem(request, "MessageType");
    const std::string recordId = StringItem(request, "PairRecordID");
    const std::uint64_t deviceId = UintItem(request, "DeviceID");
    // The client puts the port into the integer in network order: on a little-endian computer port
    // 62078 (0xF27E) arrives as 32498 (0x7EF2).
    const std::uint64_t port = ntohs(static_cast<std::uint16_t>(UintItem(request, "PortNumber")));
    plist_free(request);
    // Held until the reply is written. SendEvent also runs under mutex_, so an event cannot land
    // between the bytes of an answer on a listening socket.
    std::unique_lock lock(mutex_);
    ++muxRequests_[type];
    if (type == "ListDevices") {
      plist_t list = plist_new_array();
      if (attached_) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "DeviceID", plist_new_uint(kDeviceId));
        plist_dict_set_item(entry, "MessageType", plist_new_string("Attached"));
        plist_dict_set_item(entry, "Properties", Properties(udid_));
        plist_array_append_item(list, entry);
      }
      plist_t reply = plist_new_dict();
      plist_dict_set_item(reply, "DeviceList", list);
      if (!Send(link, reply, tag)) return false;
    } else if (type == "Listen") {
      // Set under the lock that also covers the reply, so the client gets its result before any
      // event.
      connection.listening = true;
      if (!Send(link, Result(kResultOk), tag)) return false;
      // A phone plugged in before the Listen is announced now, since Attach sends its event only
      // on a change. Tag 0 marks a message that answers no request.
      if (attached_) {
        plist_t event = plist_new_dict();
        plist_dict_set_item(event, "MessageType", plist_new_string("Attached"));
        plist_dict_set_item(event, "DeviceID", plist_new_uint(kDeviceId));
        plist_dict_set_item(event, "Properties", Properties(udid_));
        if (!Send(link, event, 0)) return false;
      }
    } else if (type == "ReadBUID") {
      plist_t reply = plist_new_dict();
      plist_dict_set_item(reply, "BUID", plist_new_string(kTestSystemBuid));
      if (!Send(link, reply, tag)) return false;
    } else if (type == "ReadPairRecord") {
      // A record for another phone and a record taken away by Unpair or DeletePairRecord get the
      // same answer.
      if (recordId != udid_ || !hasRecord_) {
        if (!Send(link, Result(kNoRecord), tag)) return false;
      } else {
        const std::string record = PairRecordXml(kTestHostId, kTestSystemBuid);
        plist_t reply = plist_new_dict();
        plist_dict_set_item(reply, "PairRecordData", plist_new_data(record.data(), record.size()));
        if (!Send(link, reply, tag)) return false;
      }
    } else if (type == "SavePairRecord" || type == "DeletePairRecord") {
      // Only usbmuxd pairs here; a client's own record changes are taken and forgotten.
      if (recordId == udid_ && type == "DeletePairRecord") hasRecord_ = false;
      if (!Send(link, Result(kResultOk), tag)) return false;
    } else if (type == "Connect") {
      // Lockdown can be reached at any time; the other ports open once lockdown's StartService has
      // entered their service.
      const bool known = port == kLockdownPort || startedServices_.count(PortService(port));
      if (!attached_ || deviceId != kDeviceId) {
        if (!Send(link, Result(kResultBadDevice), tag)) return false;
      } else if (!known) {
        if (!Send(link, Result(kResultRefused), tag)) return false;
      } else {
        // Marked before the lock is released, so a Detach from now on shuts this connection too.
        connection.port = port;
        connection.device = true;
        return Send(link, Result(kResultOk), tag);
      }
    } else {
      if (!Send(link, Result(1), tag)) return false;  // a bad command
    }
  }
}

// Called under mutex_. The result of each send is ignored: a listener whose socket is gone is
// removed by its own worker when its read fails.
void ProtoPhone::SendEvent(const std::string& type, bool withProperties) {
  for (auto& connection : connections_) {
    if (!connection->listening || connection->closed) continue;
    plist_t event = plist_new_dict();
    plist_dict_set_item(event, "MessageType", plist_new_string(type.c_str()));
    plist_dict_set_item(event, "DeviceID", plist_new_uint(kDeviceId));
    if (withProperties) plist_dict_set_item(event, "Properties", Properties(udid_));
    Send(*connection->link, event, 0);
  }
}

// Called under mutex_. It only shuts the links; each worker then removes its own connection in
// Serve, so the list does not change during the walk. Listeners do not have device set, so they
// stay and can hear the Detached event.
void ProtoPhone::CloseDeviceConnections() {
  for (auto& connection : connections_)
    if (connection->device) connection->link->Shut();
  startedServices_.clear();
  fileLocks_.clear();
}

void ProtoPhone::Attach() {
  std::lock_guard lock(mutex_);
  if (attached_) return;
  attached_ = true;
  SendEvent("Attached", true);
}

// The streams are shut before the event goes out, so a listener that hears Detached finds them
// already ended. A second call does nothing and sends no event.
void ProtoPhone::Detach() {
  std::lock_guard lock(mutex_);
  if (!attached_) return;
  attached_ = false;
  CloseDeviceConnections();
  SendEvent("Detached", false);
}

bool ProtoPhone::Attached() {
  std::lock_guard lock(mutex_);
  return attached_;
}

// Takes away the computer's record only. The phone still knows the host, so a client that kept the
// identifiers can start a session.
void ProtoPhone::Unpair() {
  std::lock_guard lock(mutex_);
  hasRecord_ = false;
}

// Restores both halves of the pairing. Listeners hear Paired only while the phone is plugged in.
void ProtoPhone::Trust() {
  std::lock_guard lock(mutex_);
  hasRecord_ = true;
  hostKnown_ = true;
  if (attached_) SendEvent("Paired", false);
}

// The opposite of Unpair: usbmuxd still serves the record, but StartSession answers InvalidHostID
// until Trust is called.
void ProtoPhone::ResetPairing() {
  std::lock_guard lock(mutex_);
  hostKnown_ = false;
}

// Looked at when a service is started, so streams that are already open go on.
void ProtoPhone::SetLocked(bool locked) {
  std::lock_guard lock(mutex_);
  locked_ = locked;
}

void ProtoPhone::SetSpace(std::uint64_t totalBytes, std::uint64_t freeBytes) {
  std::lock_guard lock(mutex_);
  totalBytes_ = totalBytes;
  freeBytes_ = freeBytes;
}

void ProtoPhone::SetValue(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

// Counts from the present: with 10 calls made, skip 2 and count 3 fail the calls with index 12, 13
// and 14, and skip 0 means the next call. A negative count does not run out. A new plan replaces
// the earlier one.
void ProtoPhone::FailAtCall(int skip, const Fault& fault, int count) {
  std::lock_guard lock(mutex_);
  faultAt_ = calls_ + skip;
  faultCount_ = count;
  fault_ = fault;
}

// Plans of this kind add up, and skip and count refer only to calls of this name.
void ProtoPhone::FailNamed(const std::string& call, const Fault& fault, int skip, int count) {
  std::lock_guard lock(mutex_);
  namedFaults_.push_back(NamedFault{call, fault, skip, count});
}

// Strikes once, since call indexes only grow. A later DropAtCall replaces a pending one.
void ProtoPhone::DropAtCall(int skip) {
  std::lock_guard lock(mutex_);
  dropAt_ = calls_ + skip;
}

void ProtoPhone::DetachAtCall(int skip) {
  std::lock_guard lock(mutex_);
  detachAt_ = calls_ + skip;
}

void ProtoPhone::ClearFaults() {
  std::lock_guard lock(mutex_);
  // Indexes start at 0, so -1 matches no call. The counters of past calls are kept.
  faultAt_ = dropAt_ = detachAt_ = -1;
  namedFaults_.clear();
}

int ProtoPhone::CallCount() {
  std::lock_guard lock(mutex_);
  return calls_;
}

int ProtoPhone::CallCount(const std::string& call) {
  std::lock_guard lock(mutex_);
  auto it = namedCalls_.find(call);
  return it == namedCalls_.end() ? 0 : it->second;
}

int ProtoPhone::MuxRequestCount(const std::string& type) {
  std::lock_guard lock(mutex_);
  auto it = muxRequests_.find(type);
  return it == muxRequests_.end() ? 0 : it->second;
}

std::vector<std::string> ProtoPhone::Notifications() {
  std::lock_guard lock(mutex_);
  return notifications_;
}

// Needs no mutex_ because openFiles_ is atomic.
int ProtoPhone::OpenFileCount() { return openFiles_.load(); }

int ProtoPhone::OpenConnectionCount() {
  std::lock_guard lock(mutex_);
  int open = 0;
  // Adds 1 for a connection that has gone through to a port of the phone and is not closed;
  // listeners and clients still talking to usbmuxd add 0.
  for (auto& connection : connections_) open += connection->device && !connection->closed;
  return open;
}

// Under mutex_: what the phone does with this call.
ProtoPhone::Decision ProtoPhone::Decide(const std::string& call) {
  // Each call uses up one index and is counted by name, whatever happens to it. An unplugging wins
  // over a drop, a drop over the numbered fault, and that over the named ones.
  const int index = calls_++;
  ++namedCalls_[call];
  Decision decision;
  if (index == detachAt_) {
    decision.verdict = Verdict::kDetach;
    return decision;
  }
  if (index == dropAt_) {
    decision.verdict = Verdict::kDrop;
    return decision;
  }
  if (faultAt_ >= 0 && index >= faultAt_ && (faultCount_ < 0 || index < faultAt_ + faultCount_)) {
    decision.verdict = Verdict::kFail;
    decision.fault = fault_;
    return decision;
  }
  // The first matching plan that is due decides. With skip 1 and count 2 the first call passes,
  // the next two fail and the fourth passes. A plan that is still skipping uses up one skip and
  // leaves the call to the plans after it.
  for (NamedFault& named : namedFaults_) {
    if (named.call != call || named.count == 0) continue;
    if (named.skip > 0) {
      --named.skip;
      continue;
    }
    if (named.count > 0) --named.count;
    decision.verdict = Verdict::kFail;
    decision.fault = named.fault;
    return decision;
  }
  return decision;
}

// Under mutex_: carries out a drop or an unplugging; false when the call is not to be answered.
bool ProtoPhone::Act(const Decision& decision, Connection& connection) {
  // Only this connection ends; the phone stays attached and other streams go on.
  if (decision.verdict == Verdict::kDrop) {
    connection.link->Shut();
    return false;
  }
  if (decision.verdict == Verdict::kDetach) {
    // Detach takes mutex_ itself and the caller already holds it, so its steps are repeated here.
    if (attached_) {
      attached_ = false;
      CloseDeviceConnections();
      SendEvent("Detached", false);
    }
    return false;
  }
  return true;
}

}  // namespace protophone
