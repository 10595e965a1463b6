/*
 * Lets the job tests run without real media: a test registers the fake preview plug-in for its
 * lifetime and stores the probe results that the fake is to report. The probe builders start from
 * a zeroed structure and fill in plausible streams, which a test may alter before storing them.
 */
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "plug/plug_registry.h"
#include "tests/support/fake_preview.h"

using testsupport::FakePreview;

// Registers the fake for as long as it lives.
struct FakePreviewRegistration {
  FakePreviewRegistration() : reg(std::make_unique<Plug::AutoReg>("FfPreview", &FakePreview::Create)) {}
  // The probe tables are static and outlive this object, so they are emptied here; otherwise the
  // next test would find the entries of this one.
  ~FakePreviewRegistration() {
    FakePreview::Probes().clear();
    FakePreview::AnyProbe().reset();
  }
  std::unique_ptr<Plug::AutoReg> reg;
};

// Copies at most size - 1 characters into a cleared field, so the text is always terminated and a
// longer one is cut. The size must be at least 1, since 0 - 1 would wrap around.
inline void SetText(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

inline MediaProbeInfo AudioProbe(double seconds, int id = 0x1100, const char* codec = "aac") {
  MediaProbeInfo probe{};
  probe.duration = seconds;
  probe.audioCount = 1;
  probe.audio[0].id = id;
  probe.audio[0].channels = 2;
  probe.audio[0].sampleRate = 44100;
  SetText(probe.audio[0].codecName, sizeof probe.audio[0].codecName, codec);
  SetText(probe.audio[0].language, sizeof probe.audio[0].language, "eng");
  SetText(probe.audio[0].layout, sizeof probe.audio[0].layout, "stereo");
  return probe;
}

inline MediaProbeInfo VideoProbe(double seconds, int width = 640, int height = 480, bool audio = true) {
  MediaProbeInfo probe = audio ? AudioProbe(seconds) : MediaProbeInfo{};
  // Set again because the branch without audio starts from an empty structure that has no
  // duration.
  probe.duration = seconds;
  probe.videoCount = 1;
  probe.videoId = 0x1011;
  probe.width = width;
  probe.height = height;
  SetText(probe.videoCodecName, sizeof probe.videoCodecName, "h264");
  probe.videoProfile = 578;  // Constrained Baseline 3.0, 4:2:0, 8 bits: what the device plays
  probe.videoLevel = 30;
  probe.videoChroma = 420;
  probe.videoBitDepth = 8;
  return probe;
}
