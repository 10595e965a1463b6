/*
 * Moves whole messages over one socket, in plain text or through OpenSSL once a session stands.
 * Both framings rest on the same Read and Write loops, which take the TLS path whenever ssl_ is
 * set, so a service's code stays the same when StartTls or StopTls comes between two messages.
 * Payloads may arrive as binary or XML property lists and leave as XML. A plist returned by a
 * reader belongs to the caller, and one given to a writer stays the caller's.
 */
#include "tests/protophone/phone_link.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace protophone {
namespace {

// Bounds the buffer allocated from a length that the peer sent.
constexpr std::uint32_t kMaxMessageBytes = 16 * 1024 * 1024;
constexpr std::uint32_t kMuxVersion = 1;
constexpr std::uint32_t kMuxPlistMessage = 8;

// Four 32-bit fields, 16 bytes without padding, in the host's byte order. length counts the header
// as well: a 100-byte payload goes out with 116.
struct MuxHeader {
  std::uint32_t length, version, message, tag;
};

// Picks the parser by the eight-byte binary signature; shorter or different input is tried as XML.
// Input that cannot be parsed leaves root null, which callers treat like a closed link.
plist_t ParsePlist(const std::vector<char>& bytes) {
  plist_t root = nullptr;
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0)
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  else
    plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  return root;
}

std::string ToXml(plist_t message) {
  char* xml = nullptr;
  std::uint32_t size = 0;
  plist_to_xml(message, &xml, &size);
  std::string text = xml ? std::string(xml, size) : std::string();
  // The text was allocated by plist_to_xml, so it is copied above and released here.
  std::free(xml);
  return text;
}

int AcceptAnyCertificate(int, X509_STORE_CTX*) { return 1; }

}  // namespace

// The SSL object goes before its context, and the descriptor last: SSL_set_fd does not hand over
// ownership of the socket.
PhoneLink::~PhoneLink() {
  if (ssl_) SSL_free(ssl_);
  if (context_) SSL_CTX_free(context_);
  if (fd_ >= 0) close(fd_);
}

// True only when all size bytes have arrived: if recv gives 3 of 16, the loop asks for the other
// 13. On false the buffer may be partly filled.
bool PhoneLink::Read(void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    if (ssl_) {
      int got = SSL_read(ssl_, bytes, static_cast<int>(size));
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
      continue;
    }
    ssize_t got = recv(fd_, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool PhoneLink::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (ssl_) {
      int put = SSL_write(ssl_, bytes, static_cast<int>(size));
      if (put <= 0) return false;
      bytes += put;
      size -= static_cast<std::size_t>(put);
      continue;
    }
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
    ssize_t put = send(fd_, bytes, size, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool PhoneLink::StartTls(const std::string& certificate, const std::string& key) {
  context_ = SSL_CTX_new(TLS_server_method());
  if (!context_) return false;
  // The computer's side offers TLS 1.0 to a phone whose version it did not ask.
  SSL_CTX_set_security_level(context_, 0);
  SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
  SSL_CTX_set_cipher_list(context_, "ALL:@SECLEVEL=0");
  BIO* certBio = BIO_new_mem_buf(certificate.data(), static_cast<int>(certificate.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  BIO* keyBio = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
  EVP_PKEY* privateKey = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  bool loaded = cert && privateKey && SSL_CTX_use_certificate(context_, cert) == 1 &&
                SSL_CTX_use_PrivateKey(context_, privateKey) == 1;
  // The context holds its own references after loading, and both calls accept null, so this is
  // right on either outcome.
  X509_free(cert);
  EVP_PKEY_free(privateKey);
  if (!loaded) return false;
  // The computer shows its root certificate; the caller compares it with the record's.
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, AcceptAnyCertificate);
  ssl_ = SSL_new(context_);
  SSL_set_fd(ssl_, fd_);
  if (SSL_accept(ssl_) != 1) {
    // Clearing ssl_ keeps the destructor from freeing it a second time.
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
  }
  return true;
}

void PhoneLink::StopTls() {
  if (!ssl_) return;
  // A result of 0 means our close_notify is out but the peer's has not come. The second call waits
  // for it, so that its bytes are not later read as plain text.
  if (SSL_shutdown(ssl_) == 0) SSL_shutdown(ssl_);
  SSL_free(ssl_);
  ssl_ = nullptr;
}

std::string PhoneLink::PeerCertificate() {
  X509* cert = ssl_ ? SSL_get1_peer_certificate(ssl_) : nullptr;
  if (!cert) return {};
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // data points into the BIO's own buffer, so the text is copied before BIO_free.
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  X509_free(cert);
  return pem;
}

// Shutting instead of closing wakes a thread blocked in recv and keeps the descriptor number taken
// until the destructor, so no other file can get it meanwhile.
void PhoneLink::Shut() { shutdown(fd_, SHUT_RDWR); }

plist_t PhoneLink::ReadMux(std::uint32_t* tag) {
  MuxHeader header{};
  // length is compared with the header size before the subtraction, which would otherwise wrap to
  // a huge size for a length such as 10.
  if (!Read(&header, sizeof header) || header.length < sizeof header ||
      header.length - sizeof header > kMaxMessageBytes)
    return nullptr;
  std::vector<char> payload(header.length - sizeof header);
  if (!payload.empty() && !Read(payload.data(), payload.size())) return nullptr;
  *tag = header.tag;
  if (header.message != kMuxPlistMessage) return nullptr;  // only protocol version 1 is spoken
  return ParsePlist(payload);
}

bool PhoneLink::WriteMux(plist_t message, std::uint32_t tag) {
  const std::string xml = ToXml(message);
  MuxHeader header{static_cast<std::uint32_t>(sizeof(MuxHeader) + xml.size()), kMuxVersion, kMuxPlistMessage,
                   tag};
  return Write(&header, sizeof header) && Write(xml.data(), xml.size());
}

plist_t PhoneLink::ReadPlist() {
  std::uint32_t length = 0;
  if (!Read(&length, sizeof length)) return nullptr;
  // The prefix is big-endian: the bytes 00 00 01 2C mean 300.
  length = ntohl(length);
  if (length == 0 || length > kMaxMessageBytes) return nullptr;
  std::vector<char> bytes(length);
  if (!Read(bytes.data(), bytes.size())) return nullptr;
  return ParsePlist(bytes);
}

bool PhoneLink::WritePlist(plist_t message) {
  const std::string xml = ToXml(message);
  std::uint32_t length = htonl(static_cast<std::uint32_t>(xml.size()));
  return Write(&length, sizeof length) && Write(xml.data(), xml.size());
}

// A null or non-dictionary node, a missing key and a value of another type all give the empty
// string. The node is borrowed from the dictionary; only the text is freed.
std::string StringItem(plist_t dict, const char* key) {
  plist_t node = dict && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key) : nullptr;
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  char* text = nullptr;
  plist_get_string_val(node, &text);
  std::string value = text ? text : "";
  std::free(text);
  return value;
}

// Zero stands for a missing or wrongly typed value as well as for a real zero.
std::uint64_t UintItem(plist_t dict, const char* key) {
  plist_t node = dict && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key) : nullptr;
  std::uint64_t value = 0;
  if (node && plist_get_node_type(node) == PLIST_UINT) plist_get_uint_val(node, &value);
  return value;
}

}  // namespace protophone
