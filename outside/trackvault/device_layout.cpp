/*
 * Walks the iPod's control and photo folders through DeviceRoot and notes what is not a plain
 * folder or file where one is expected. A finding gives a sentence for the user and, by the area
 * it touches, marks the tracks, the photos, both or neither unreadable. The walk goes on after a
 * finding, since a later one may still clear another flag.
 */
#include "outside/trackvault/device_layout.h"

#include <strings.h>

#include <cctype>
#include <vector>

namespace trackvault {

namespace {

using Entry = DeviceRoot::Entry;

std::vector<Entry> Entries(const DeviceRoot& root, const std::string& relative) {
  return root.List(relative);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// "F07" and "f07" match; "F7" and "F100" do not.
bool IsMusicFolderName(const std::string& name) {
  return name.size() == 3 && (name[0] == 'F' || name[0] == 'f') &&
         std::isdigit(static_cast<unsigned char>(name[1])) &&
         std::isdigit(static_cast<unsigned char>(name[2]));
}

bool IsOurFileName(const std::string& name) {
  return strcasecmp(name.c_str(), kLockName) == 0 || strcasecmp(name.c_str(), kPreviousDatabaseName) == 0;
}

// Made for a single Run: findings gather in layout_ and are not reset between calls.
class LayoutCheck {
 public:
  explicit LayoutCheck(const DeviceRoot& root) : root_(root) {}

  DeviceLayout Run() {
    // Names are compared without regard to case and the loop does not stop at a match, so two
    // folders that differ only in case are both checked.
    for (const Entry& entry : Entries(root_, "")) {
      // libgpod keeps photos in the device's top folder "Photos".
      if (strcasecmp(entry.name.c_str(), "Photos") == 0) {
        CheckPhotos(entry);
        continue;
      }
      if (strcasecmp(entry.name.c_str(), "iPod_Control") != 0) continue;
      if (!entry.folder) {
        Refuse(LinkedFolderRefusal(entry.name), true, true);
        continue;
      }
      CheckControl(entry.name);
    }
    return layout_;
  }

 private:
  // The first reason found is the one shown.
  void Refuse(const std::string& why, bool tracks, bool photos) {
    // The flags only ever go from true to false. With both arguments false a finding still sets
    // the refusal but leaves the databases readable.
    if (layout_.refusal.empty()) layout_.refusal = why;
    if (tracks) layout_.tracksReadable = false;
    if (photos) layout_.photosReadable = false;
  }

  void CheckControl(const std::string& control) {
    for (const Entry& entry : Entries(root_, control)) {
      const std::string path = Join(control, entry.name);
      const char* name = entry.name.c_str();
      const bool tracks = strcasecmp(name, "iTunes") == 0 || strcasecmp(name, "Artwork") == 0;
      const bool device = strcasecmp(name, "Device") == 0;
      const bool photos = strcasecmp(name, "Photos") == 0;
      const bool music = strcasecmp(name, "Music") == 0;
      if (!tracks && !device && !photos && !music) continue;
      if (!entry.folder) {
        // Device counts for tracks and photos alike, so a bad one clears both flags; a bad Music
        // folder clears neither.
        Refuse(LinkedFolderRefusal(path), tracks || device, photos || device);
        continue;
      }
      if (music) {
        // Only the numbered folders themselves are looked at; the songs inside them are not
        // listed.
        for (const Entry& folder : Entries(root_, path))
          if (IsMusicFolderName(folder.name) && !folder.folder)
            Refuse(LinkedFolderRefusal(Join(path, folder.name)), false, false);
        continue;
      }
      if (photos)
        CheckPhotos(Entry{path, true, false});
      else
        CheckFiles(path, tracks || device, device, strcasecmp(name, "iTunes") == 0);
    }
  }

  // A photo folder (`entry.name` its path below the root) and its Thumbs.
  void CheckPhotos(const Entry& entry) {
    // This matters for the top-level Photos folder, which Run passes on unchecked.
    if (!entry.folder) {
      Refuse(LinkedFolderRefusal(entry.name), false, true);
      return;
    }
    // Thumbs comes before the folder's own entries: a linked Thumbs is neither folder nor regular
    // file, so CheckFiles would refuse it too, and the first reason, the one naming a link, is the
    // one kept.
    for (const Entry& thumbs : Entries(root_, entry.name)) {
      if (strcasecmp(thumbs.name.c_str(), "Thumbs") != 0) continue;
      if (!thumbs.folder)
        Refuse(LinkedFolderRefusal(Join(entry.name, thumbs.name)), false, true);
      else
        CheckFiles(Join(entry.name, thumbs.name), false, true, false);
    }
    CheckFiles(entry.name, false, true, false);
  }

  // Every entry a regular file or a folder; in the iTunes folder our own files are regular.
  void CheckFiles(const std::string& folder, bool tracks, bool photos, bool itunes) {
    // One level only: a subfolder is accepted here without a look inside.
    for (const Entry& entry : Entries(root_, folder)) {
      const std::string path = Join(folder, entry.name);
      // An odd journal, lock or kept database refuses the device but leaves both databases
      // readable, unlike any other odd entry, which clears the flags passed in.
      if (itunes && strcasecmp(entry.name.c_str(), kJournalName) == 0) {
        if (!entry.regular) Refuse(OddJournalRefusal(), false, false);
      } else if (itunes && IsOurFileName(entry.name)) {
        if (!entry.regular) Refuse(OddFileRefusal(path), false, false);
      } else if (!entry.regular && !entry.folder) {
        Refuse(OddFileRefusal(path), tracks, photos);
      }
    }
  }

  const DeviceRoot& root_;
  DeviceLayout layout_;
};

}  // namespace

DeviceLayout CheckDeviceLayout(const DeviceRoot& root) {
  // Without an open root nothing can be listed, so both databases are marked unreadable before any
  // walk.
  if (!root.ok()) {
    DeviceLayout layout;
    layout.refusal = "Read-only: its folder cannot be opened.";
    layout.tracksReadable = layout.photosReadable = false;
    return layout;
  }
  return LayoutCheck(root).Run();
}

// Each follows the status line's "iPod/iPhone/iPad has been loaded: ..." and fits beside it.
std::string LinkedFolderRefusal(const std::string& relative) {
  return "Read-only: the iPod's folder \"" + relative + "\" is a link.";
}

std::string OddFileRefusal(const std::string& relative) {
  return "Read-only: \"" + relative + "\" is not a regular file.";
}

std::string OddJournalRefusal() { return "Read-only: its transfer journal is not a regular file."; }

std::string LargeJournalRefusal() { return "Read-only: its transfer journal is too large to read."; }

std::string LockedRefusal() { return "Read-only: another program is changing this iPod."; }

std::string UnlockableRefusal() { return "Read-only: this program cannot lock the iPod for its changes."; }

}  // namespace trackvault
