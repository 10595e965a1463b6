#pragma once

#include <fstream>
#include <string>

#include "platform/text.h"

// Writes a text file, making no folders.
inline void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }
inline std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text); }
