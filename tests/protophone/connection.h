#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tests/protophone/phone_link.h"
#include "tests/protophone/proto_phone.h"

namespace protophone {

// The phone's ports: lockdown's own, and those it hands out for the services it starts.
inline constexpr std::uint64_t kLockdownPort = 62078;
inline constexpr std::uint64_t kAfcPort = 49170;
inline constexpr std::uint64_t kNotificationPort = 49171;
inline constexpr char kAfcService[] = "com.apple.afc";
inline constexpr char kNotificationService[] = "com.apple.mobile.notification_proxy";

inline std::string PortService(std::uint64_t port) {
  if (port == kAfcPort) return kAfcService;
  if (port == kNotificationPort) return kNotificationService;
  return {};
}

// One socket a client opened to the usbmuxd service: a request, a listener, or (after Connect)
// a connection to one of the phone's ports.
struct ProtoPhone::Connection {
  explicit Connection(int fd) : link(std::make_unique<PhoneLink>(fd)) {}
  std::unique_ptr<PhoneLink> link;
  bool listening = false;
  bool device = false;
  bool closed = false;
  std::uint64_t port = 0;
};

}  // namespace protophone
