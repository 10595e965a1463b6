/*
 * Keeps one open disc and the titles of one title set behind the plug-in interface. The callbacks
 * set through SetCancelQuery and SetMenuProgress are used inside OpenTitleSet, so they have to be
 * set before it; they survive the opening of another disc.
 */
#pragma once

#include <memory>
#include <vector>

#include "outside/ffmedia/dvd_disc.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/plug_module.h"

namespace ffmedia {

// "FfDVDInfo" over libdvdread.
class FfDvdInfo : public PlugModule<I_FfDVDInfo> {
 public:
  void Reserved3() override {}
  bool AuthorizeDrive(const char* drive) override;
  bool OpenDisc(const char* videoTsPath) override;
  void SetCancelQuery(DvdCancelQuery query) override { cancel_ = query; }
  void SetMenuProgress(DvdMenuProgress progress) override { progress_ = progress; }
  void SetLoadMode(std::int32_t mode) override { loadMode_ = mode; }
  void Reserved9() override {}
  bool OpenTitleSet(std::int32_t titleSet) override;
  std::int32_t GetTitleCount() override;
  std::int32_t GetTitleNumber(std::int32_t title) override;
  double GetTitleLength(std::int32_t title) override;
  std::int32_t GetChapterCount(std::int32_t title) override;
  double GetChapterLength(std::int32_t title, std::int32_t chapter) override;
  bool GetVideoAttributes(DvdVideoAttributes* attributes) override;
  std::int32_t GetAudioCount(std::int32_t title) override;
  bool GetAudioAttributes(std::int32_t title, std::int32_t stream, DvdAudioAttributes* attributes) override;
  std::int32_t GetSubtitleCount(std::int32_t title) override;
  bool GetSubtitleAttributes(std::int32_t title, std::int32_t stream,
                             DvdSubtitleAttributes* attributes) override;

 private:
  const DvdTitle* Title(std::int32_t index) const;
  // Without a query nothing counts as cancelled; otherwise a nonzero answer does.
  bool Cancelled() const { return cancel_ && cancel_() != 0; }

  std::unique_ptr<DvdDisc> disc_;
  // Title hands out pointers into this vector, so changing it invalidates them.
  std::vector<DvdTitle> titles_;
  // Meaningful while titleSetOpen_ is true; it is not cleared with the titles.
  DvdVideo video_;
  bool titleSetOpen_ = false;
  DvdCancelQuery cancel_ = nullptr;
  // May be null; a return of 0 stops further progress calls.
  DvdMenuProgress progress_ = nullptr;
  std::int32_t loadMode_ = 1;  // kept; every mode lists all titles and chapters
};

}  // namespace ffmedia
