#pragma once

#include <string>
#include <unordered_set>

// The paths one conversion run has handed out, and its sources: a later task never writes
// where an earlier one will, and no task writes over a file it reads.
struct OutputPathBatch {
  std::unordered_set<std::u16string> given;
  std::unordered_set<std::u16string> sources;
};
// `name` made one entry of the folder first ("/" becomes "_"; an empty name, "." or ".." is "_"),
// folder + name when that is free, or when it exists and the user agrees to replace it
// (asked with a Yes/No box captioned "Convert");
// otherwise the first free folder + stem + "_" + n + extension. A path of the batch's
// sources or one it gave out already is never offered for replacing. The result is
// recorded in the batch.
std::u16string ResolveOutputPath(const std::u16string& folder, const std::u16string& name,
                                 OutputPathBatch* batch = nullptr);
