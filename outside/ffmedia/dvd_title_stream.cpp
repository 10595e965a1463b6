/*
 * Presents the scattered sector ranges of a title or chapter as one continuous run of bytes. Open
 * reads the title, picks its ranges and lays them end to end in rangeStart_. Read turns the byte
 * position into a block of that run, and LoadBlock finds its sector and fills the buffer. Seek
 * just moves the position, so disc access waits for the next Read.
 */
#include "outside/ffmedia/dvd_title_stream.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace ffmedia {
namespace {

constexpr std::uint64_t kBlockSize = 2048;
constexpr std::uint64_t kBlocksPerRead = 64;  // 128 KiB per libdvdread call

}  // namespace

DvdTitleStream::~DvdTitleStream() {
  // Runs before disc_ is destroyed, so the file is closed while its reader is still open.
  if (file_) DVDCloseFile(file_);
}

std::unique_ptr<DvdTitleStream> DvdTitleStream::Open(const DvdAddress& address, std::string* log) {
  std::unique_ptr<DvdTitleStream> stream(new DvdTitleStream);
  stream->disc_ = DvdDisc::Open(address.folder, log);
  if (!stream->disc_) return nullptr;
  bool ok = stream->disc_->ReadTitle(address.title, &stream->title_);
  if (ok && address.chapter > 0) {
    ok = address.chapter <= static_cast<int>(stream->title_.chapters.size());
    if (ok) {
      const DvdChapter& chapter = stream->title_.chapters[address.chapter - 1];
      stream->ranges_ = chapter.sectors;
      stream->seconds_ = chapter.seconds;
    }
  } else if (ok) {
    stream->ranges_ = stream->title_.sectors;
    stream->seconds_ = stream->title_.seconds;
  }
  if (ok) stream->file_ = DVDOpenFile(stream->disc_->reader(), stream->title_.titleSet, DVD_READ_TITLE_VOBS);
  if (log) *log += stream->disc_->TakeLog();
  if (!ok || !stream->file_ || stream->ranges_.empty()) return nullptr;
  // Ranges of 100 and 50 blocks start at blocks 0 and 100, and blocks_ ends at 150.
  for (const SectorRange& range : stream->ranges_) {
    stream->rangeStart_.push_back(stream->blocks_);
    stream->blocks_ += range.last - range.first + 1;
  }
  return stream;
}

bool DvdTitleStream::LoadBlock(std::uint64_t block) {
  if (block >= bufferFirst_ && block < bufferFirst_ + bufferBlocks_) return true;
  // Finds the first range starting after the block and steps back one. With starts {0, 100}, block
  // 120 is 20 blocks into range 1. The block must be below blocks_, which Read checks.
  auto it = std::upper_bound(rangeStart_.begin(), rangeStart_.end(), block);
  std::size_t index = static_cast<std::size_t>(it - rangeStart_.begin()) - 1;
  const SectorRange& range = ranges_[index];
  std::uint64_t within = block - rangeStart_[index];
  // A read stops at the end of its range, since the next block of the stream may lie elsewhere on
  // the disc.
  std::uint64_t count = std::min<std::uint64_t>(kBlocksPerRead, range.last - range.first + 1 - within);
  buffer_.resize(count * kBlockSize);
  ssize_t read = DVDReadBlocks(file_, static_cast<int>(range.first + within), count, buffer_.data());
  if (read <= 0) {
    // The failed read may have overwritten the buffer, so its old blocks no longer count.
    bufferBlocks_ = 0;
    return false;
  }
  bufferFirst_ = block;
  bufferBlocks_ = static_cast<std::uint64_t>(read);
  return true;
}

int DvdTitleStream::Read(std::uint8_t* out, int size) {
  int done = 0;
  while (done < size) {
    std::uint64_t block = position_ / kBlockSize;
    if (block >= blocks_) break;
    // Bytes already copied are returned first; the error shows when a later call fails at once.
    if (!LoadBlock(block)) return done > 0 ? done : AVERROR(EIO);
    std::uint64_t offset = position_ - bufferFirst_ * kBlockSize;
    std::uint64_t available = bufferBlocks_ * kBlockSize - offset;
    int chunk = static_cast<int>(std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size - done)));
    std::memcpy(out + done, buffer_.data() + offset, static_cast<std::size_t>(chunk));
    done += chunk;
    position_ += static_cast<std::uint64_t>(chunk);
  }
  return done > 0 ? done : AVERROR_EOF;
}

std::int64_t DvdTitleStream::Seek(std::int64_t offset, int whence) {
  std::int64_t size = static_cast<std::int64_t>(blocks_ * kBlockSize);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return size;
  std::int64_t target = offset;
  if (whence == SEEK_CUR) target += static_cast<std::int64_t>(position_);
  if (whence == SEEK_END) target += size;
  // The end itself is a valid target, where Read then reports the end of file.
  if (target < 0 || target > size) return AVERROR(EINVAL);
  position_ = static_cast<std::uint64_t>(target);
  return target;
}

}  // namespace ffmedia
