#pragma once

#include <string>
#include <vector>

#include "tests/journey/support/journey_app.h"

// What a person reads in a list, held against what it should say.
namespace journey {

// Whether a painted text shows the expected one: whole, elided as lists elide ("Long na…"),
// or, in the last column that shows (`atEdge`), cut off by the list's edge.
bool ShowsAs(const std::string& painted, const std::string& expected, bool atEdge);

// Compares a painted list with the captions and the rows (full texts in the captions' order)
// it should show, top down; columns past the list's right edge do not show. Empty when they
// agree, else what a person would see differ.
std::string PaintedMismatch(const JourneyApp::PaintedList& painted, const std::vector<std::string>& header,
                            const std::vector<std::vector<std::string>>& rows);

}  // namespace journey
