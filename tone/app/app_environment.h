#pragma once

#include <string>

#include "tone/app/mui_context.h"

// Built-in values of the application environment.
inline constexpr char16_t kCompanyName[] = u"Corvana Studio";
inline constexpr char16_t kBuiltInHomePage[] = u"https://corvana.example/";
inline constexpr char16_t kBuiltInSupportPage[] = u"https://corvana.example/support/";
inline constexpr char16_t kCopyrightLine[] = u"Copyright (C) Corvana Studio. All rights reserved.";

// The environment of a product run from `appFolder` (with its trailing "/"): its data folder is
// appFolder + "sys/soft/" + title + "/", the user's own copy platform::UserDataFolder. The
// version and the addresses are left empty.
MuiContext BuildMuiContext(const std::u16string& appFolder, const std::u16string& productTitle);

// Reads "product\version" from dataFolder + "config.xml" and, when appFolder + "config-ext.xml"
// opens, "product\homepage" and "product\support" from it, through "SaveOptionXml". Addresses
// still empty afterwards (no file, no option, no module) become the built-in ones.
void ReadEnvironmentOptions(MuiContext& context);
