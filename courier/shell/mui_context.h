#pragma once

#include <string>

#include "courier/jobs/helpers/mui_context.h"

// The environment of courierapp for a program folder (with its trailing "/") and a product
// title; productVersion stays empty.
MuiContext MakeMuiContext(const std::u16string& appFolder, const std::u16string& productTitle);

// The text of "product\version" in an option file, read through "SaveOptionXml"; empty when
// the module or the key is missing.
std::u16string ReadProductVersion(const std::u16string& configPath);

// The environment published by the running application, or null outside it.
const MuiContext* AppEnvironment();
