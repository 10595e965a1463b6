#pragma once

#include "handset/i_iphone_medium.h"

// The library's one medium, behind the three exports.
void InitializeIPhoneBase();
void UninitializeIPhoneBase();
IIPhoneMedium* GetIPhoneMediumInstance();
// When the library is unloaded: a medium the host left behind is ended without events,
// since the host's listeners may be gone by then.
void ShutdownIPhoneBase();
