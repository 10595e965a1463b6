#pragma once

#include <QString>

// A list as a person reads it off the screen: the texts the list really paints, caught from
// its painting, each cut to the characters that show inside its part of the list, put into
// the columns of its header by where they are drawn.
namespace journey {

// The first line holds the header's captions of the columns that show, in their order on the
// screen (empty for a list without a header); each further line is one row that shows, top
// down, its cells separated by tabs in the same order. An elided text reads as it is painted
// ("Long na…"); a text cut by the list's edge reads as far as it shows. Works on the lists of
// ui::VirtualTreeView and on Qt's item views, and on a combo box's open list.
QString ReadPaintedRows(const QString& path, QString& rows);

}  // namespace journey
