// ClipMorph's failures as a person meets them: each says what went wrong.
#include <gtest/gtest.h>

namespace journey {
namespace {}  // namespace
}  // namespace journey
