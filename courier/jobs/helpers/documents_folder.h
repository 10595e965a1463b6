#pragma once

#include <string>

// The user's documents folder, with a trailing "/".
bool GetMyDocumentsPath(std::u16string& path);
