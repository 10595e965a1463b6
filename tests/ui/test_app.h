#pragma once

#include "ui/application.h"

// The one Qt application of the test program, made on first use.
inline void EnsureTestApp() { ui::Application::Initialize(); }
