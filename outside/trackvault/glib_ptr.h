#pragma once

#include <glib-object.h>

#include <memory>

namespace trackvault {

// Owners of what GLib and libgpod hand back: strings to g_free, objects (pictures) to unref.
struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct ObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

}  // namespace trackvault
