/*
 * Creates the concrete spectrum object behind its interface and destroys it, both through a
 * pointer the caller holds.
 */
#include "tone/spectrum/audio_spectrum.h"

#include <new>

#include "tone/spectrum/audio_spectrum_inf.h"

bool CreateAudioSpectrum(IAudioSpectrum** place) {
  if (!place) return false;
  *place = new (std::nothrow) AudioSpectrumInf();
  return *place != nullptr;
}

bool FreeAudioSpectrum(IAudioSpectrum** place) {
  if (place && *place) {
    delete *place;
    *place = nullptr;
  }
  return true;
}
