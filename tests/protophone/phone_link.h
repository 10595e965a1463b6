#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace protophone {

// One socket of the protocol phone, plain or under TLS, with the two framings its services use:
// usbmuxd's 16-byte header and the 4-byte big-endian length of a property list service.
class PhoneLink {
 public:
  explicit PhoneLink(int fd) : fd_(fd) {}
  ~PhoneLink();
  PhoneLink(const PhoneLink&) = delete;
  PhoneLink& operator=(const PhoneLink&) = delete;

  bool Read(void* data, std::size_t size);
  bool Write(const void* data, std::size_t size);
  // The phone's side of a TLS session with the phone's certificate and key (PEM); false when
  // the handshake fails.
  bool StartTls(const std::string& certificate, const std::string& key);
  // Ends the session as the computer does (close_notify both ways) and goes on in plain text.
  void StopTls();
  // The certificate the other side showed in the session (PEM), or empty.
  std::string PeerCertificate();
  // Ends every read and write in progress or to come, from any thread.
  void Shut();

  // usbmuxd's messages: a plist payload with its tag; null on a closed or bad link.
  plist_t ReadMux(std::uint32_t* tag);
  bool WriteMux(plist_t message, std::uint32_t tag);
  // A property list service's messages (lockdown, the notification proxy).
  plist_t ReadPlist();
  bool WritePlist(plist_t message);

 private:
  int fd_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
};

// A dictionary's string value, or empty.
std::string StringItem(plist_t dict, const char* key);
std::uint64_t UintItem(plist_t dict, const char* key);

}  // namespace protophone
