#pragma once

#include <string>

// The ringtone maker's own helper routines, where they differ from the transfer
// application's; the others (disc format names, documents folder, time texts, folder
// chooser) it shares.
namespace tone {

// English name of a DVD language code by its first two letters; "???" when none matches.
std::string LanguageName(const std::string& code);
// The file name without folder and extension: "song.live" of ".../song.live.mp3".
std::u16string FileTitle(const std::u16string& path);
// Opens a file, folder or web address with the desktop's opener; the result is not used.
void ShellOpen(const std::u16string& target);

}  // namespace tone
