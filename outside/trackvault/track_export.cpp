/*
 * Writes tracks and pictures out of a device's library into ordinary folders. LibraryFolder makes
 * the artist and album levels, and its result can serve as the folder that ExportCopy and
 * ExportPicture write into. Those two first claim a free name by creating the file, then fill or
 * replace it, and unlink it again on failure. ExportFitted instead writes to exactly the path it
 * is given.
 */
#include "outside/trackvault/track_export.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "outside/trackvault/atomic_file.h"
#include "outside/trackvault/bmp_file.h"
#include "outside/trackvault/safe_file_name.h"
#include "plug/track_vault.h"

namespace trackvault {

namespace {

struct ObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

}  // namespace

std::string LibraryFolder(const std::string& target, const std::string& artist, const std::string& album) {
  std::string artistName = SafeFileName(artist);
  std::string albumName = SafeFileName(album);
  std::string into = EnterSubFolder(target, artistName.empty() ? "Unknown Artist" : artistName);
  // The album level is tried only when the artist level exists; otherwise the empty path is
  // returned as it is.
  if (!into.empty()) into = EnterSubFolder(into, albumName.empty() ? "Unknown Album" : albumName);
  return into;
}

std::uint8_t ExportCopy(int sourceFd, const std::string& source, const std::string& into,
                        const std::string& base) {
  std::string written;
  int fd = CreateUniqueFile(into, base, SafeExtension(source), &written);
  if (fd < 0) return kIPodFileError;
  bool ok = CopyFdInto(sourceFd, fd);
  // close stands first so that it runs even after a failed copy; its own result counts too, since
  // a write error may show up only there.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(written.c_str());
    return kIPodFileError;
  }
  return kIPodOk;
}

std::uint8_t ExportPicture(const std::string& into, const std::string& base, const std::uint8_t* pixels,
                           int width, int height, int stride, int channels) {
  std::string written;
  int fd = CreateUniqueFile(into, base, "bmp", &written);
  if (fd < 0) return kIPodFileError;
  close(fd);
  // The name is ours now; the picture replaces the empty file in one step.
  if (!WriteBmpFile(written, pixels, width, height, stride, channels)) {
    unlink(written.c_str());
    return kIPodFileError;
  }
  return kIPodOk;
}

std::uint8_t ExportFitted(GdkPixbuf* picture, int width, int height, const std::string& file) {
  // Fitted into the box, keeping the picture's proportions.
  const int sourceWidth = gdk_pixbuf_get_width(picture);
  const int sourceHeight = gdk_pixbuf_get_height(picture);
  if (sourceWidth <= 0 || sourceHeight <= 0) return kIPodFileError;
  // The smaller ratio makes both sides fit: 400 x 300 into 100 x 100 gives 0.25, hence 100 x 75. A
  // picture smaller than the box is enlarged.
  double scale =
      std::min(static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
  // Truncation could bring a very flat picture to 0, which cannot be scaled to: 1000 x 2 at 0.1
  // gives a height of 0.2, raised to 1.
  int fitWidth = std::max(1, static_cast<int>(sourceWidth * scale));
  int fitHeight = std::max(1, static_cast<int>(sourceHeight * scale));
  std::unique_ptr<GdkPixbuf, ObjectUnref> fitted(
      gdk_pixbuf_scale_simple(picture, fitWidth, fitHeight, GDK_INTERP_BILINEAR));
  if (!fitted) return kIPodFileError;
  bool ok = WriteBmpFile(file, gdk_pixbuf_read_pixels(fitted.get()), fitWidth, fitHeight,
                         gdk_pixbuf_get_rowstride(fitted.get()), gdk_pixbuf_get_n_channels(fitted.get()));
  return ok ? kIPodOk : kIPodFileError;
}

}  // namespace trackvault
