#pragma once

#include <QString>
#include <string>

namespace ui {

// The windows' short spelling for handing the interfaces' texts to Qt: UTF-16 as it is,
// narrow texts as UTF-8 (the system code page here).
inline QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace ui
