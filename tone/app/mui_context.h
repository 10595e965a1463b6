#pragma once

#include <string>

#include "courier/jobs/helpers/mui_context.h"
#include "ui/application.h"

// The published environment; null outside Run.
inline MuiContext* ToneEnvironment() { return ui::GetAppEnvironment<MuiContext>(); }
