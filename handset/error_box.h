#pragma once

#include <string>

// The library's error messages. They come from the watch thread and the device notification
// thread, where no window may be made: the text goes to the standard error stream and, when
// the host runs a widget application, a box with it is shown on the host's main thread. A
// message raised before the host made its application object is held and shown, once, when
// its event loop runs. The calling thread does not wait for the box, so device handling goes on.
void ShowErrorBox(const std::string& caption, const std::string& text);

// Tests catch the messages here; null goes back to the default.
using ErrorBoxSink = void (*)(const std::string& caption, const std::string& text);
void SetErrorBoxSink(ErrorBoxSink sink);
