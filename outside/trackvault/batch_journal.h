#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trackvault {

// What a batch is about to change on a device, kept in a small file beside the database so
// that the next load can finish or undo a batch that a kill, an unplug or a failed call cut
// short. Paths are relative to the device's folder (it may be mounted elsewhere next time).
// Each entry is one line, flushed before the change it announces; a torn last line names a
// change that never began and is ignored.
struct JournalEntries {
  bool present = false;
  bool begun = false;                // its opening is complete, with the whole list of kept files
  std::vector<std::string> copied;   // files the batch copies onto the device
  std::vector<std::string> deleted;  // files the batch deletes once its database is in place
  std::vector<std::string> kept;     // files shaped like libgpod's temporary ones that were there before
  bool hasStamp = false;             // the database before the batch, when it began writing
  std::uint64_t stampSize = 0, stampHash = 0;
};

class BatchJournal {
 public:
  // `file`: the journal's path on the device.
  explicit BatchJournal(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  bool open() const { return open_; }
  // Creates the journal, listing the files of temporary shape that are there already.
  bool Begin(const std::vector<std::string>& kept);
  bool NoteCopy(const std::string& relativePath) { return Append('C', relativePath); }
  bool NoteDelete(const std::string& relativePath) { return Append('D', relativePath); }
  bool NoteStamp(std::uint64_t size, std::uint64_t hash);
  // Removes the journal: the batch has ended and the device agrees with its database.
  bool End();
  // Forgets an open journal without touching the file (the device went away).
  void Drop() { open_ = false; }

  static JournalEntries Read(const std::string& file);

 private:
  bool Append(char kind, const std::string& text);

  std::string file_;
  bool open_ = false;
};

// A stamp of a database file's content, to tell whether a new one has been swapped in.
bool StampOfFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash);

}  // namespace trackvault
