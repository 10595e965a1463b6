#pragma once

#include "handset/i_iphone_medium.h"

// The library's one medium, behind the three exports.
void InitializeIPhoneBase();
void UninitializeIPhoneBase();
IIPhoneMedium* GetIPhoneMediumInstance();
