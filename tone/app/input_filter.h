#pragma once

#include <string>
#include <vector>

// The open-dialog filter of the ringtone sources: all files, then the audio and the video
// patterns, in the framework's "desc|patterns|..." form.
std::u16string BuildInputFilter();
// The patterns with ";" between them.
std::u16string JoinPatterns(const std::vector<std::u16string>& patterns);
