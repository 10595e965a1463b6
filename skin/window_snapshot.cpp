/*
 * Renders a widget with its children into an image and clears what lies outside its outline. The
 * outline stored by SetBitmapWindow comes first; a plain widget mask serves only when there is
 * none.
 */
#include "skin/window_snapshot.h"

#include <QPainter>
#include <QWidget>

#include "skin/sspublic.h"

QImage SnapshotWindow(QWidget* window) {
  if (!window) return {};
  QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The scope ends the painter before the image is read below.
    QPainter p(&image);
    window->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  QRegion outline;
  bool cut = Sspublic::PaintRegion(window, &outline);
  if (!cut && !window->mask().isEmpty()) {
    outline = window->mask();
    cut = true;
  }
  if (cut) {
    QImage clipped(image.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPainter p(&clipped);
    p.setClipRegion(outline);
    p.drawImage(0, 0, image);
    p.end();
    image = clipped;
  }
  return image;
}

bool SaveWindowSnapshot(QWidget* window, const QString& pngPath) {
  QImage image = SnapshotWindow(window);
  // A null window gives a null image, and so false.
  return !image.isNull() && image.save(pngPath, "PNG");
}
