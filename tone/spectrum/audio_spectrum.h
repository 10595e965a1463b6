#pragma once

#include "tone/spectrum/i_audio_spectrum.h"

// Creates a spectrum object into `place`; true when one is there.
bool CreateAudioSpectrum(IAudioSpectrum** place);
// Destroys the object in `place`, if any, and clears it. Always true.
bool FreeAudioSpectrum(IAudioSpectrum** place);
