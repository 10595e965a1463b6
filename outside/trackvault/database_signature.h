#pragma once

#include <optional>
#include <string>

namespace trackvault {

// The parses that the checker child runs before this program parses the same files.
enum class ParseKind { kTracks, kPhotos };

// What identifies the files that one parse of libgpod reads: for the track database the
// database itself (compressed or not), the play counts and On-The-Go lists beside it, the
// artwork database and the device's SysInfo files (they decide how the rest is read); for the
// photo database that file and the SysInfo files. A device is untrusted and shared: another
// program may rewrite a file and put its time back, and file numbers of vfat change with every
// mount, so only the content identifies a file; sizes and stamps serve as quick tests.
struct DatabaseSignature {
  std::string sizes;   // each file's size, "-" where there is none: differing sizes, differing files
  std::string stamps;  // sizes, times and file numbers: whether the files stayed as they were a moment ago
  // SHA-256 over the kind, the path and each file's label, size and content (the content as the
  // SHA-256 of each MiB, so that several threads share the reading); empty when not asked for
  std::string digest;
};

// Signs the files of a `kind` parse of `path` (an iPod folder, or for tracks a database file
// alone), each opened beneath its folder without following links. Nothing when there is no
// database to sign or a file of the set cannot be read as a regular file. `withDigest` false
// leaves the digest empty and reads no content.
std::optional<DatabaseSignature> SignDatabase(ParseKind kind, const std::string& path, bool withDigest);

}  // namespace trackvault
