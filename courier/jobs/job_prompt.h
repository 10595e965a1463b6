#pragma once

#include <functional>
#include <string>

// The message boxes of the media jobs: a fixed English text, a caption, OK or Yes and No.
// They go through one handler, so the application shows them as its boxes and tests answer
// them without a window.

enum class PromptButtons { Ok, YesNo };
enum class PromptIcon { None, Information };

// The buttons' answers, numbered as the system's message boxes number them.
constexpr int kPromptOk = 1;
constexpr int kPromptYes = 6;
constexpr int kPromptNo = 7;

struct JobPromptRequest {
  std::u16string text;
  std::u16string caption;
  PromptButtons buttons = PromptButtons::Ok;
  PromptIcon icon = PromptIcon::None;
};

using JobPromptHandler = std::function<int(const JobPromptRequest& request)>;
// An unset handler falls back to a modal box over the active window (No or OK without a
// running application).
void SetJobPromptHandler(JobPromptHandler handler);
int ShowJobPrompt(const JobPromptRequest& request);
// The caption boxes carry unless a Part gives one: the application's title.
std::u16string ApplicationTitle();
