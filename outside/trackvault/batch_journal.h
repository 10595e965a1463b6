#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/trackvault/device_root.h"

namespace trackvault {

// A journal lists one line per file of a batch; one larger than this is no journal of ours and
// is not read (a batch of 100,000 songs stays far below it).
inline constexpr std::size_t kMaxJournalBytes = 32u << 20;

// What a batch is about to change on a device, kept in a small file beside the database so
// that the next load can finish or undo a batch that a kill, an unplug or a failed call cut
// short. Paths are relative to the device's folder (it may be mounted elsewhere next time).
// Each entry is one line, flushed (alone, or with the device's whole file system) before the
// change it announces; a torn last line names a change that never began and is ignored.
struct JournalEntries {
  bool present = false;
  bool tooLarge = false;             // present, but larger than kMaxJournalBytes: not read
  bool unreadable = false;           // present, but not a regular file or not readable
  timespec modified{};               // when its last line was written
  bool begun = false;                // its opening is complete, with the whole list of kept files
  std::vector<std::string> copied;   // files the batch copies onto the device
  std::vector<std::string> notOurs;  // of those, names found taken by another's file: left alone
  std::vector<std::string> deleted;  // files the batch deletes once its database is in place
  std::vector<std::string> kept;     // files shaped like libgpod's temporary ones that were there before
  bool hasStamp = false;             // the database before the batch, when it began writing
  std::uint64_t stampSize = 0, stampHash = 0;
};

class BatchJournal {
 public:
  // `file`: the journal's path below the device's root.
  BatchJournal(const DeviceRoot& root, std::string file) : root_(root), file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  bool open() const { return open_; }
  // Creates the journal, listing the files of temporary shape that are there already and the
  // first files the batch copies; never over one that is there (EEXIST).
  bool Begin(const std::vector<std::string>& kept, const std::vector<std::string>& copies = {});
  // Names files the batch is about to copy, in one flushed append: a file is named before it
  // can exist, and a name whose file is never made is harmless to the next load.
  bool NoteCopies(const std::vector<std::string>& relativePaths);
  // A name noted for a copy that turned out to be taken by a file the batch did not make.
  bool NoteNotOurs(const std::string& relativePath);
  // The files the batch deletes once its database is in place and the stamp of the database it
  // replaces (when `stamp`), in one append that is not flushed here: the caller flushes the
  // device before the new database is written.
  bool NoteEnding(const std::vector<std::string>& deleted, const std::uint64_t* stampSize,
                  const std::uint64_t* stampHash);
  // Removes the journal: the batch has ended and the device agrees with its database.
  bool End();
  // Forgets an open journal without touching the file (the device went away).
  void Drop() { open_ = false; }

  static JournalEntries Read(const DeviceRoot& root, const std::string& file);

 private:
  bool Write(int flags, const std::string& text, bool flush) const;

  const DeviceRoot& root_;
  std::string file_;
  bool open_ = false;
};

// A stamp of a database file's content, to tell whether a new one has been swapped in.
bool StampOfFile(const DeviceRoot& root, const std::string& file, std::uint64_t* size, std::uint64_t* hash);
// The same for a file named by its path, not followed through a link: the copies of a backup.
bool StampOfFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash);
// The same for what is left to read of an open file.
bool StampOfFd(int fd, std::uint64_t* size, std::uint64_t* hash);

// The kinds of file a journal's lines may act on. A copy is a song libgpod named
// ("libgpod123456.mp3") in one of the F.. folders of `music`, the music folder below the root;
// a removal any file in one of those folders.
bool IsCopyOfABatch(const std::string& file, const std::string& music);
bool IsInMusicFolders(const std::string& file, const std::string& music);

}  // namespace trackvault
