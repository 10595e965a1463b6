#pragma once

#include <string>

// Texts compared without regard to case, as the filter lists compare their entries: each
// character folds alone (the simple case folding).
std::u16string FoldCase(const std::u16string& text);
// Whether the two texts are the same without regard to case.
bool SameFolded(const std::u16string& a, const std::u16string& b);
