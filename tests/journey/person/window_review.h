#pragma once

#include <QString>

// Looks over every window of the program the way a reviewer does, as each window first shows
// and again while it shows (texts change as work goes on: each time a label paints, and every
// tenth of a second), with CheckWindowLayout. Each window
// looked at is noted once on standard error as "journey reviewed: <window>", each problem once
// as "journey layout: <window>: <problem>", so that a journey reads them from the program's
// output even after the program ended. Message boxes, file choosers and every other top-level
// window count; menus, popup lists and tooltips are parts of their owners.
namespace journey {

// Starts the review; call on the main thread once the application object exists. Later calls
// do nothing.
void StartWindowReview();

// The windows reviewed so far, one a line.
QString ReviewedWindows();

}  // namespace journey
