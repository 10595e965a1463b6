#pragma once

#include <string>

namespace platform {

// The user's folders as the desktop names them (XDG user directories), each with a trailing
// "/". Missing settings fall back to $HOME/Documents, $HOME/Music, $HOME/Videos, $HOME/Pictures.
std::string DocumentsFolder();
std::string MusicFolder();
std::string VideosFolder();
std::string PicturesFolder();
std::string HomeFolder();

}  // namespace platform
