#pragma once

#include <map>
#include <optional>
#include <string>

#include "plug/i_ff_preview.h"
#include "plug/plug_module.h"

namespace testsupport {

// A "FfPreview" that shows nothing: Probe answers from a table of paths, or with AnyProbe for
// every path when that is set; other paths fail. Programs register it in place of the real
// module, or derive from it to record what they are asked.
class FakePreview : public PlugModule<I_FfPreview> {
 public:
  static std::map<std::string, MediaProbeInfo>& Probes() {
    static std::map<std::string, MediaProbeInfo> probes;
    return probes;
  }
  static std::optional<MediaProbeInfo>& AnyProbe() {
    static std::optional<MediaProbeInfo> probe;
    return probe;
  }
  static I_Plug* Create() { return new FakePreview; }

  void Reserved3() override {}
  bool Open(const PreviewOpenRecord*) override { return false; }
  void Play() override {}
  void Pause() override {}
  void Close() override {}
  void Seek(std::int32_t) override {}
  void Reserved9() override {}
  std::int32_t GetPosition(double*) override { return 1; }
  void Reserved11() override {}
  void Reserved12() override {}
  void Reserved13() override {}
  void Reserved14() override {}
  void Reserved15() override {}
  bool Probe(const char* path, MediaProbeInfo* info) override {
    auto found = Probes().find(path);
    if (found != Probes().end()) {
      *info = found->second;
      return true;
    }
    if (!AnyProbe()) return false;
    *info = *AnyProbe();
    return true;
  }
};

}  // namespace testsupport
