#include "tests/protophone/pair_record.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace protophone {
namespace {

constexpr int kKeyBits = 1024;  // the session runs at security level 0, as libimobiledevice's does
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

std::string Drain(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

Key NewKey() {
  Key key(EVP_RSA_gen(kKeyBits));
  if (!key) throw std::runtime_error("RSA key generation failed");
  return key;
}

Cert NewCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
    throw std::runtime_error("certificate signing failed");
  return cert;
}

std::string CertificatePem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return Drain(bio.get());
}

// The traditional "RSA PRIVATE KEY" form, which the pairing record carries.
std::string KeyPem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return Drain(bio.get());
}

PairMaterial MakeMaterial() {
  Key rootKey = NewKey(), hostKey = NewKey(), deviceKey = NewKey();
  Cert root = NewCertificate(rootKey.get(), "Root", 0, nullptr, nullptr);
  Cert host = NewCertificate(hostKey.get(), "Host", 1, root.get(), rootKey.get());
  Cert device = NewCertificate(deviceKey.get(), "Device", 2, root.get(), rootKey.get());
  return PairMaterial{CertificatePem(root.get()), KeyPem(rootKey.get()),        CertificatePem(host.get()),
                      KeyPem(hostKey.get()),      CertificatePem(device.get()), KeyPem(deviceKey.get())};
}

void SetData(plist_t dict, const char* key, const std::string& value) {
  plist_dict_set_item(dict, key, plist_new_data(value.data(), value.size()));
}

}  // namespace

const PairMaterial& TestPairMaterial() {
  static const PairMaterial material = MakeMaterial();
  return material;
}

std::string PairRecordXml(const std::string& hostId, const std::string& systemBuid) {
  const PairMaterial& m = TestPairMaterial();
  plist_t record = plist_new_dict();
  SetData(record, "DeviceCertificate", m.deviceCertificate);
  SetData(record, "HostCertificate", m.hostCertificate);
  SetData(record, "HostPrivateKey", m.hostKey);
  SetData(record, "RootCertificate", m.rootCertificate);
  SetData(record, "RootPrivateKey", m.rootKey);
  plist_dict_set_item(record, "HostID", plist_new_string(hostId.c_str()));
  plist_dict_set_item(record, "SystemBUID", plist_new_string(systemBuid.c_str()));
  plist_dict_set_item(record, "WiFiMACAddress", plist_new_string("00:00:00:00:00:00"));
  char* xml = nullptr;
  std::uint32_t size = 0;
  plist_to_xml(record, &xml, &size);
  std::string text(xml, size);
  std::free(xml);
  plist_free(record);
  return text;
}

}  // namespace protophone
