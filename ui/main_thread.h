#pragma once

#include <functional>

namespace ui {

// Whether the caller runs on the thread of the application object (the widgets' thread).
bool IsMainThread();

// Queues fn to run on the main thread's event loop and returns at once. Without an
// application object fn is dropped.
void PostToMainThread(std::function<void()> fn);

// Runs fn on the main thread and returns after it ran. On the main thread it runs at once.
// From another thread the call waits until the main thread's event loop picks it up, which
// every running loop does, modal dialogs and message boxes included; a main thread blocked
// outside an event loop (joining this thread, say) would never pick it up, so callers must
// not wait for the caller while it waits here. Returns false when fn could not be run.
bool CallOnMainThread(const std::function<void()>& fn);

}  // namespace ui
