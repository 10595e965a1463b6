#pragma once

#include <string>

namespace protophone {

// The certificates of a pairing, in PEM: the computer's root and host certificates with their
// keys, and the phone's certificate with the key the phone keeps to itself. Made once per
// process with OpenSSL (the root signs the other two).
// The identifiers of this computer in the record usbmuxd serves.
inline constexpr char kTestHostId[] = "8A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
inline constexpr char kTestSystemBuid[] = "5E1F0C4A-0D6B-4C7E-9A21-3B8F6D2E4C10";

struct PairMaterial {
  std::string rootCertificate, rootKey;
  std::string hostCertificate, hostKey;
  std::string deviceCertificate, deviceKey;
};
const PairMaterial& TestPairMaterial();

// The record usbmuxd keeps for the phone, as an XML property list: the certificates and keys
// of the computer's side, the phone's certificate, the host and system identifiers.
std::string PairRecordXml(const std::string& hostId, const std::string& systemBuid);

}  // namespace protophone
