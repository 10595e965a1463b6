#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/ffmedia/dvd_disc.h"
#include "plug/dvd_address.h"

namespace ffmedia {

// The bytes of one title or chapter of a disc as one MPEG program stream, read through
// libdvdread: our "dvd:" reader, behind a custom AVIOContext.
class DvdTitleStream {
 public:
  ~DvdTitleStream();
  DvdTitleStream(const DvdTitleStream&) = delete;
  DvdTitleStream& operator=(const DvdTitleStream&) = delete;

  static std::unique_ptr<DvdTitleStream> Open(const DvdAddress& address, std::string* log);

  // AVIOContext read and seek semantics (AVERROR_EOF at the end, AVSEEK_SIZE for the size).
  int Read(std::uint8_t* buffer, int size);
  std::int64_t Seek(std::int64_t offset, int whence);

  double seconds() const { return seconds_; }
  const DvdTitle& title() const { return title_; }

 private:
  DvdTitleStream() = default;
  bool LoadBlock(std::uint64_t block);

  std::unique_ptr<DvdDisc> disc_;
  dvd_file_t* file_ = nullptr;
  DvdTitle title_;
  double seconds_ = 0;
  std::vector<SectorRange> ranges_;
  std::vector<std::uint64_t> rangeStart_;  // block index of each range in the stream
  std::uint64_t blocks_ = 0;
  std::uint64_t position_ = 0;  // bytes
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferFirst_ = UINT64_MAX;  // block index of buffer_[0]
  std::uint64_t bufferBlocks_ = 0;
};

}  // namespace ffmedia
