#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A phone at the protocol level, for tests: a service on a Unix socket that speaks usbmuxd's
// plist protocol (reached by libusbmuxd through USBMUXD_SOCKET_ADDRESS=SocketAddress()), and
// behind its Connect the phone's own services: lockdown on port 62078 with a TLS session made
// with the certificates of the pairing record it serves, the file service (AFC) over a media
// folder, and the notification proxy. It runs on threads of the process that makes it; a
// program started with the socket address in its environment reaches it as a real phone.
//
// Calls are the phone's requests: lockdown requests, AFC operations and notification proxy
// commands, counted from 0 in the order they arrive. A call can be made to fail with a lockdown
// error name or an AFC status, to drop its connection unanswered, or to unplug the phone.
namespace protophone {

// What a failed call answers: the lockdown error name for a lockdown request ("InvalidHostID"),
// the AFC status for an AFC operation (libimobiledevice's AFC_E_* values). Unset ones answer
// "UnknownError" (lockdown) and AFC_E_IO_ERROR (AFC).
struct Fault {
  std::string lockdown;
  std::uint64_t afc = 0;
};

class ProtoPhone {
 public:
  // A phone with `mediaFolder` as its media partition, paired with this computer (usbmuxd holds
  // its record), unlocked and not plugged in. The folder must exist.
  explicit ProtoPhone(const std::string& mediaFolder);
  ~ProtoPhone();
  ProtoPhone(const ProtoPhone&) = delete;
  ProtoPhone& operator=(const ProtoPhone&) = delete;

  // "UNIX:<socket>", the value of USBMUXD_SOCKET_ADDRESS.
  std::string SocketAddress() const { return "UNIX:" + socketPath_; }
  const std::string& Udid() const { return udid_; }
  const std::string& MediaFolder() const { return media_; }

  // Plugging in and out: listeners hear Attached and Detached; unplugging closes every
  // connection to the phone, a call in progress included.
  void Attach();
  void Detach();
  bool Attached();

  // Pairing as usbmuxd does it. Unpair: usbmuxd has no record for the phone (as on a first
  // plug-in, before the user answered). Trust: the user answers "Trust" on the phone; the record
  // is made and listeners hear Paired. ResetPairing: the phone forgot this computer while
  // usbmuxd keeps the record, so StartSession is refused with InvalidHostID.
  void Unpair();
  void Trust();
  void ResetPairing();
  // A phone locked with its passcode refuses to start services (PasswordProtected).
  void SetLocked(bool locked);
  void SetSpace(std::uint64_t totalBytes, std::uint64_t freeBytes);
  // A device value lockdown's GetValue answers ("DeviceName", "ProductType", "SerialNumber",
  // "ProductVersion", ...).
  void SetValue(const std::string& key, const std::string& value);

  // Faults, counted from the next call (the counter is not reset): the call `skip` calls from
  // now fails with `fault`, and `count` calls after it (count < 0: every later one).
  void FailAtCall(int skip, const Fault& fault, int count = 1);
  // Calls named `call` fail: a lockdown request ("StartSession"; "StartService:<name>" for one
  // service), an AFC operation ("FileRefOpen", "FileRefWrite", "RenamePath", ...), or
  // "PostNotification". `skip` of them pass first.
  void FailNamed(const std::string& call, const Fault& fault, int skip = 0, int count = 1);
  // The connection of the call `skip` calls from now closes without an answer.
  void DropAtCall(int skip);
  // The phone is unplugged at the call `skip` calls from now, before it answers.
  void DetachAtCall(int skip);
  void ClearFaults();

  // Calls so far, and of one name.
  int CallCount();
  int CallCount(const std::string& call);
  // Requests usbmuxd's side answered, of one message type ("ReadPairRecord", "Connect", ...).
  int MuxRequestCount(const std::string& type);
  // The notifications posted to the proxy, in order.
  std::vector<std::string> Notifications();
  // Files the AFC clients hold open, and device connections (lockdown and services) now open.
  int OpenFileCount();
  int OpenConnectionCount();

 private:
  struct Connection;
  struct NamedFault {
    std::string call;
    Fault fault;
    int skip;
    int count;
  };
  enum class Verdict { kAnswer, kFail, kDrop, kDetach };
  struct Decision {
    Verdict verdict = Verdict::kAnswer;
    Fault fault;
  };

  void AcceptLoop();
  void Serve(const std::shared_ptr<Connection>& connection);
  bool ServeMux(Connection& connection);
  void ServeLockdown(Connection& connection);
  void ServeAfc(Connection& connection);
  void ServeNotifications(Connection& connection);
  void SendEvent(const std::string& type, bool withProperties);
  void CloseDeviceConnections();
  Decision Decide(const std::string& call);
  bool Act(const Decision& decision, Connection& connection);
  std::string HostPath(const std::string& devicePath, bool* ok);

  const std::string media_;
  const std::string udid_;
  std::string socketFolder_;
  std::string socketPath_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;

  std::mutex mutex_;  // guards everything below
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::vector<Worker> workers_;  // one per connection; finished ones are joined as new ones come
  std::vector<std::shared_ptr<Connection>> connections_;
  bool attached_ = false;
  bool hasRecord_ = true;
  bool hostKnown_ = true;
  bool locked_ = false;
  std::uint64_t totalBytes_ = 8000000000ull;
  std::uint64_t freeBytes_ = 4000000000ull;
  std::map<std::string, std::string> values_;
  std::set<std::string> startedServices_;
  int calls_ = 0;
  std::map<std::string, int> namedCalls_;
  std::map<std::string, int> muxRequests_;
  int faultAt_ = -1;
  int faultCount_ = 0;
  Fault fault_;
  int dropAt_ = -1;
  int detachAt_ = -1;
  std::vector<NamedFault> namedFaults_;
  std::vector<std::string> notifications_;
  // Device path -> the AFC connection holding it. The lock is also a lock on the file of the
  // media folder, so that another program locking that file holds the phone.
  std::map<std::string, const void*> fileLocks_;
  std::atomic<int> openFiles_{0};
  std::uint64_t nextSession_ = 1;
};

}  // namespace protophone
