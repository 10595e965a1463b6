#pragma once

#include <QImage>
#include <QString>

class QWidget;

// Renders a window as the user sees it: its widgets drawn, and the pixels its outline cuts
// away (mask or translucent outline) left fully transparent. Works under the offscreen
// platform, so tests and reviewers can look at any skinned window.
QImage SnapshotWindow(QWidget* window);
bool SaveWindowSnapshot(QWidget* window, const QString& pngPath);
