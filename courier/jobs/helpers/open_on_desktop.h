#pragma once

#include <string>

class QWidget;

// Opens a help page, web address or folder with the desktop's opener, and tells the user in a
// message box over `owner` when the opener cannot be started or ends with a failure (that box
// comes once it has ended). A target the opener is never given (a missing file) says nothing.
// The opener's exit status goes to the product's log.
void OpenOnDesktop(QWidget* owner, const std::u16string& target);

// Opens the target with the desktop's opener; the result is not read.
void ShellOpen(const std::u16string& target);
