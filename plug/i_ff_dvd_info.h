#pragma once

#include <cstdint>

#include "plug/ff_media_records.h"
#include "plug/i_plug.h"

// Non-zero cancels the disc load.
using DvdCancelQuery = std::int32_t (*)();
// Called while menus are parsed; zero stops.
using DvdMenuProgress = std::int32_t (*)(std::int32_t index, std::int32_t count);

// "FfDVDInfo": titles, chapters and stream attributes of a disc (a VIDEO_TS folder or a
// mounted disc). Title and stream indexes count from 0 within the open title set.
class I_FfDVDInfo : public I_Plug {
 public:
  virtual void Reserved3() = 0;
  // Takes the drive part of the disc path; nothing to authorize on this platform.
  virtual bool AuthorizeDrive(const char* drive) = 0;
  // A VIDEO_TS folder path with "/" separators.
  virtual bool OpenDisc(const char* videoTsPath) = 0;
  virtual void SetCancelQuery(DvdCancelQuery query) = 0;
  virtual void SetMenuProgress(DvdMenuProgress progress) = 0;
  virtual void SetLoadMode(std::int32_t mode) = 0;
  virtual void Reserved9() = 0;
  // The n of "VTS_n_0.IFO".
  virtual bool OpenTitleSet(std::int32_t titleSet) = 0;
  virtual std::int32_t GetTitleCount() = 0;
  // The disc-wide title number that "dvd:" addresses use.
  virtual std::int32_t GetTitleNumber(std::int32_t title) = 0;
  virtual double GetTitleLength(std::int32_t title) = 0;
  virtual std::int32_t GetChapterCount(std::int32_t title) = 0;
  virtual double GetChapterLength(std::int32_t title, std::int32_t chapter) = 0;
  // Of the open title set.
  virtual bool GetVideoAttributes(DvdVideoAttributes* attributes) = 0;
  virtual std::int32_t GetAudioCount(std::int32_t title) = 0;
  virtual bool GetAudioAttributes(std::int32_t title, std::int32_t stream,
                                  DvdAudioAttributes* attributes) = 0;
  virtual std::int32_t GetSubtitleCount(std::int32_t title) = 0;
  virtual bool GetSubtitleAttributes(std::int32_t title, std::int32_t stream,
                                     DvdSubtitleAttributes* attributes) = 0;

 protected:
  ~I_FfDVDInfo() = default;
};
