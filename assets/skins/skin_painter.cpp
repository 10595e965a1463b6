// Draws the bundle's pictures: skins, button strips, bars, knobs, about boxes, device pictures,
// legends and the launchers' icons. Our own design: slate faces, a blue title band, rounded
// outlines cut in pure magenta (0xFF00FF). Shapes are drawn without antialiasing where they
// meet the cut colour, so no blended, almost-magenta fringe survives the cut.
//   skin_painter BUNDLE_DIR

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "picture_table.h"

namespace {

const QColor kCut(255, 0, 255);
const QColor kFace(38, 44, 54);
const QColor kFaceLight(52, 60, 74);
const QColor kBand(40, 110, 190);
const QColor kBandLight(72, 150, 226);
const QColor kText(236, 240, 245);
const QColor kEdge(86, 98, 118);

// The floor of 6 keeps computed sizes usable: callers derive sizes from picture heights, and Qt
// ignores a pixel size of zero or less.
QFont UiFont(int pixelSize, bool bold = false) {
  QFont f("DejaVu Sans");
  f.setPixelSize(std::max(6, pixelSize));
  f.setBold(bold);
  return f;
}

// A rounded shape filled without antialiasing, on a magenta ground.
void FillRounded(QPainter& p, const QRect& r, int radius, const QBrush& brush) {
  // The painter's state is not saved, so antialiasing stays off and the pen stays empty after the
  // call. Callers turn antialiasing on again for what they draw inside the shape.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  if (radius <= 0)
    p.drawRect(r);
  else
    p.drawRoundedRect(r, radius, radius);
}

// RGB888 holds no alpha, so the fill colour is the only mark of what lies outside the shape. It
// also gives every pixel a defined value, which a new QImage does not have.
QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(kCut);
  return image;
}

void DrawGlyph(QPainter& p, const QString& glyph, const QRectF& r, const QColor& c);
void DrawBanner(QPainter& p, const QRectF& r);

// The face is built from the outside in: edge colour, body gradient one pixel smaller, title band,
// content panel, then the optional artwork. Each layer covers part of the one before, so the order
// matters. DrawAbout uses the result as its background.
QImage DrawForm(int w, int h, const QString& label) {
  const bool banner = label == "@banner";
  const QString title = banner ? QString() : label;
  QImage image = Blank(w, h);
  QPainter p(&image);
  const int radius = 12;
  FillRounded(p, QRect(0, 0, w, h), radius, kEdge);
  QLinearGradient body(0, 0, 0, h);
  body.setColorAt(0, kFaceLight);
  body.setColorAt(1, kFace);
  FillRounded(p, QRect(1, 1, w - 2, h - 2), radius - 1, body);
  // Title band.
  const int band = std::min(30, h / 5);
  QLinearGradient g(0, 0, 0, band);
  g.setColorAt(0, kBandLight);
  g.setColorAt(1, kBand);
  p.save();
  // The band's rounded rectangle reaches below the band, and the clip removes that excess. The
  // lower rounded corners lie in it, so the band ends in a straight line while its upper corners
  // follow the window's outline.
  p.setClipRect(QRect(0, 0, w, band));
  FillRounded(p, QRect(1, 1, w - 2, band + radius), radius - 1, g);
  p.restore();
  // From here on drawing stays inside the opaque face, so smoothing mixes only face colours and
  // does not touch the magenta corners.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  if (!title.isEmpty()) {
    p.setPen(kText);
    p.setFont(UiFont(13, true));
    p.drawText(QRect(14, 0, w - 28, band), Qt::AlignVCenter | Qt::AlignLeft, title);
  }
  // A quiet panel for the content area.
  p.setPen(QColor(70, 80, 98));
  p.setBrush(QColor(30, 35, 44));
  p.drawRoundedRect(QRectF(10.5, band + 8.5, w - 21, h - band - 19), 6, 6);
  // The ringtone window's controls start at y 158; the band above them carries artwork.
  if (banner) DrawBanner(p, QRectF(24, band + 16, w - 48, 150 - band - 22));
  return image;
}

// A sound wave in front of a phone, with the product's name: the artwork of the band.
void DrawBanner(QPainter& p, const QRectF& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor(250, 150, 60));
  g.setColorAt(1, QColor(200, 60, 90));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 47, 60));
  p.drawRoundedRect(r, 8, 8);
  // The wave: bars whose heights follow two sines, across the right part.
  const QRectF wave(r.left() + r.width() * 0.42, r.top() + 10, r.width() * 0.56, r.height() - 20);
  const int bars = 48;
  const double step = wave.width() / bars;
  p.setBrush(g);
  for (int i = 0; i < bars; ++i) {
    // The weights 0.6 and 0.4 add up to 1, so a stays between 0 and 1 and a bar can't outgrow the
    // wave's box. The floor of 3 pixels below keeps a bar visible where the sines cancel.
    const double a = std::abs(std::sin(i * 0.37) * 0.6 + std::sin(i * 0.11 + 1.0) * 0.4);
    const double bh = std::max(3.0, a * wave.height());
    p.drawRoundedRect(QRectF(wave.left() + i * step + 1, wave.center().y() - bh / 2, step - 2, bh), 1.5, 1.5);
  }
  // A phone with a note on its screen.
  const QRectF phone(r.left() + 18, r.top() + 10, 52, r.height() - 20);
  p.setBrush(QColor(24, 28, 36));
  p.setPen(QPen(QColor(150, 160, 176), 2));
  p.drawRoundedRect(phone, 9, 9);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRect(phone.adjusted(6, 12, -6, -16));
  DrawGlyph(p, "music", phone.adjusted(6, 12, -6, -16), QColor(255, 255, 255));
  p.setPen(kText);
  p.setFont(UiFont(20, true));
  p.drawText(QRectF(phone.right() + 16, r.top() + 14, wave.left() - phone.right() - 20, 30),
             Qt::AlignLeft | Qt::AlignVCenter, "Tone Forge");
  p.setPen(QColor(190, 200, 215));
  p.setFont(UiFont(12));
  p.drawText(QRectF(phone.right() + 16, r.top() + 48, wave.left() - phone.right() - 20, 40),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, "Trim your music into iPhone ringtones");
  p.restore();
}

// Draws one named symbol centred in r and scaled to it, and leaves pen, brush and antialiasing
// changed. A name with no branch here draws nothing and reports nothing, so a misspelt glyph in
// the table shows up only as a blank button face.
void DrawGlyph(QPainter& p, const QString& glyph, const QRectF& r, const QColor& c) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(c, std::max(1.5, r.height() / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(c);
  const QPointF m = r.center();
  // s is half the symbol's nominal size, 0.32 of the shorter side. A 25 × 18 button has a content
  // area of 21 × 14, giving s = 4.48 and a pen of 1.5, since a tenth of 14 falls below the floor.
  const double s = std::min(r.width(), r.height()) * 0.32;
  if (glyph == "close") {
    p.drawLine(m + QPointF(-s, -s), m + QPointF(s, s));
    p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
  } else if (glyph == "min") {
    p.drawLine(m + QPointF(-s, s * 0.6), m + QPointF(s, s * 0.6));
  } else if (glyph == "menu") {
    for (double dy : {-s * 0.7, 0.0, s * 0.7}) p.drawLine(m + QPointF(-s, dy), m + QPointF(s, dy));
  } else if (glyph == "play" || glyph == "playtrim") {
    QPolygonF tri{m + QPointF(-s * 0.7, -s), m + QPointF(s, 0), m + QPointF(-s * 0.7, s)};
    p.drawPolygon(tri);
    if (glyph == "playtrim") {
      p.drawLine(m + QPointF(-s * 1.2, -s), m + QPointF(-s * 1.2, s));
      p.drawLine(m + QPointF(s * 1.3, -s), m + QPointF(s * 1.3, s));
    }
  } else if (glyph == "pause") {
    p.drawRect(QRectF(m.x() - s * 0.8, m.y() - s, s * 0.5, 2 * s));
    p.drawRect(QRectF(m.x() + s * 0.3, m.y() - s, s * 0.5, 2 * s));
  } else if (glyph == "stop") {
    p.drawRect(QRectF(m.x() - s * 0.8, m.y() - s * 0.8, s * 1.6, s * 1.6));
  } else if (glyph == "cutl" || glyph == "cutr") {
    double dir = glyph == "cutl" ? 1 : -1;
    QPolygonF tri{m + QPointF(-s, -s), m + QPointF(s, -s), m + QPointF(0, s * 0.2)};
    p.drawPolygon(tri);
    p.drawLine(m + QPointF(0, s * 0.2), m + QPointF(0, s * 1.2));
    p.drawLine(m + QPointF(0, s * 1.2), m + QPointF(dir * s * 0.8, s * 1.2));
  } else if (glyph == "add") {
    p.drawLine(m + QPointF(-s, 0), m + QPointF(s, 0));
    p.drawLine(m + QPointF(0, -s), m + QPointF(0, s));
  } else if (glyph == "topc") {
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(m.x() - s, m.y() - s * 0.8, 2 * s, s * 1.3));
    p.drawLine(m + QPointF(-s * 0.5, s * 0.9), m + QPointF(s * 0.5, s * 0.9));
  } else if (glyph == "disc") {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(m, s, s);
    p.drawEllipse(m, s * 0.25, s * 0.25);
  } else if (glyph == "music") {
    p.drawEllipse(m + QPointF(-s * 0.4, s * 0.6), s * 0.35, s * 0.28);
    p.drawLine(m + QPointF(-s * 0.05, s * 0.6), m + QPointF(-s * 0.05, -s));
    p.drawLine(m + QPointF(-s * 0.05, -s), m + QPointF(s * 0.7, -s * 0.6));
  } else if (glyph == "filter") {
    QPolygonF funnel{m + QPointF(-s, -s),
                     m + QPointF(s, -s),
                     m + QPointF(s * 0.2, 0),
                     m + QPointF(s * 0.2, s),
                     m + QPointF(-s * 0.2, s * 0.7),
                     m + QPointF(-s * 0.2, 0)};
    p.drawPolygon(funnel);
  }
}

// Four state images: normal, mouse over (lighter), pressed (darker, content one pixel lower)
// and disabled (flat grey face, dimmed content).
QImage DrawButtonStrip(int w, int h, const QString& label) {
  // The cells sit w pixels apart in one image, so a 185 × 48 button makes a 740 × 48 strip. The
  // index i has a fixed meaning in the colour table, the pressed offset and the dimmed ink below,
  // so those must change together.
  constexpr int kStates = 4;
  QImage image = Blank(w * kStates, h);
  QPainter p(&image);
  const QColor fills[kStates][2] = {{QColor(82, 94, 114), QColor(62, 72, 90)},
                                    {QColor(96, 160, 230), QColor(58, 120, 196)},
                                    {QColor(40, 92, 160), QColor(30, 72, 130)},
                                    {QColor(58, 61, 66), QColor(52, 55, 60)}};
  const QColor dimText(128, 133, 142);
  const bool small = h < 20 || w < 20;
  const int radius = small ? 3 : std::min(8, h / 3);
  QString glyph, caption = label;
  if (label.startsWith('@')) {
    // In "@add:Add Files" the colon is at 4, so the glyph is the three characters "add" and the
    // caption "Add Files". "@close" has no colon, and a length of -1 takes the whole rest. Only
    // the first colon splits, so a caption may contain another.
    int colon = label.indexOf(':');
    glyph = label.mid(1, colon < 0 ? -1 : colon - 1);
    caption = colon < 0 ? QString() : label.mid(colon + 1);
  }
  for (int i = 0; i < kStates; ++i) {
    QRect cell(i * w, 0, w, h);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, fills[i][0]);
    g.setColorAt(1, fills[i][1]);
    // FillRounded turns antialiasing off again here, which matters from the second cell on,
    // because DrawGlyph may have turned it on in the cell before.
    FillRounded(p, cell, radius, QColor(24, 28, 36));
    FillRounded(p, cell.adjusted(1, 1, -1, -1), std::max(0, radius - 1), g);
    // Adding one to both the top and the bottom inset moves the pressed content down without
    // resizing it.
    QRectF content = QRectF(cell).adjusted(2, 2 + (i == 2 ? 1 : 0), -2, -2 + (i == 2 ? 1 : 0));
    const QColor ink = i == 3 ? dimText : kText;
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (!glyph.isEmpty() && !caption.isEmpty()) {
      // Tall tool buttons: glyph above, caption below.
      QRectF top(content.left(), content.top(), content.width(), content.height() * 0.62);
      DrawGlyph(p, glyph, top, ink);
      p.setPen(ink);
      p.setFont(UiFont(std::min(13, h / 5)));
      p.drawText(QRectF(content.left(), top.bottom(), content.width(), content.height() - top.height()),
                 Qt::AlignCenter, caption);
    } else if (!glyph.isEmpty()) {
      DrawGlyph(p, glyph, content, ink);
    } else {
      p.setPen(ink);
      // Captions take half the button's height up to 14 pixels, so 27 gives 13 and 48 gives 14.
      p.setFont(UiFont(std::min(14, h / 2), h >= 40));
      p.drawText(content, Qt::AlignCenter, caption);
    }
  }
  return image;
}

// A bar slice stretched along the track; its corners are cut (the fill's bottom-left pixel is
// its transparent colour), so the bar's ends stay rounded.
QImage DrawBarFill(int w, int h, const QColor& colour) {
  QImage image = Blank(w, h);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, colour.lighter(140));
  g.setColorAt(0.5, colour);
  g.setColorAt(1, colour.darker(130));
  // An 8-pixel bar gets a radius of 2 and a 12-pixel one 4. Rounding that small need not leave the
  // corner pixels bare, which is why they are overwritten below.
  FillRounded(p, QRect(0, 0, w, h), std::max(1, h / 3), g);
  // The painter must let go of the image before setPixelColor changes it directly.
  p.end();
  image.setPixelColor(0, h - 1, kCut);
  image.setPixelColor(0, 0, kCut);
  image.setPixelColor(w - 1, 0, kCut);
  image.setPixelColor(w - 1, h - 1, kCut);
  return image;
}

// Only the table's width reaches this function, so the knob has to be square: 15 makes a 45 × 15
// strip. With antialiasing off, the corners around each circle stay pure magenta.
QImage DrawKnobStrip(int d) {
  QImage image = Blank(d * 3, d);
  QPainter p(&image);
  const QColor rims[3] = {QColor(220, 226, 236), QColor(255, 255, 255), QColor(170, 200, 240)};
  for (int i = 0; i < 3; ++i) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 36, 48));
    p.drawEllipse(QRect(i * d, 0, d, d));
    p.setBrush(rims[i]);
    p.drawEllipse(QRect(i * d + 2, 2, d - 4, d - 4));
    p.setBrush(i == 2 ? QColor(40, 110, 190) : QColor(64, 132, 200));
    p.drawEllipse(QRect(i * d + d / 2 - 2, d / 2 - 2, 4, 4));
  }
  return image;
}

// Takes face and band from DrawForm and paints over them with a painter of its own. This is the
// one routine whose look depends on the product, since both applications share a single table
// entry for the picture.
QImage DrawAbout(int w, int h, Product product) {
  QImage image = DrawForm(w, h, "About");
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The labels sit from y = 204 down; the artwork stays above them.
  QRectF art(24, 46, 120, 120);
  QLinearGradient g(art.topLeft(), art.bottomRight());
  g.setColorAt(0, product == kToneForge ? QColor(250, 150, 60) : QColor(80, 170, 250));
  g.setColorAt(1, product == kToneForge ? QColor(200, 60, 90) : QColor(40, 90, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(art, 24, 24);
  DrawGlyph(p, product == kToneForge ? "music" : "topc", art, QColor(255, 255, 255));
  p.setPen(kText);
  p.setFont(UiFont(18, true));
  p.drawText(QRectF(160, 48, w - 175, 52), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
             ProductTitle(product));
  p.setFont(UiFont(12));
  p.setPen(QColor(190, 200, 215));
  p.drawText(QRectF(160, 106, w - 175, 60), Qt::AlignLeft | Qt::TextWordWrap,
             product == kToneForge ? "Make ringtones from your music and videos and put them on your iPhone."
                                   : "Move music, video and photos between your computer and your devices.");
  return image;
}

QImage DrawStart(int w, int h, const QString& text) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(QColor(30, 35, 44));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(90, 104, 126), 3));
  p.setBrush(Qt::NoBrush);
  QRectF dev(w / 2.0 - 40, 40, 80, 130);
  p.drawRoundedRect(dev, 14, 14);
  p.drawEllipse(QPointF(dev.center().x(), dev.bottom() - 22), 10, 10);
  p.setPen(QColor(190, 200, 215));
  p.setFont(UiFont(15));
  p.drawText(QRectF(0, h - 70, w, 40), Qt::AlignCenter, text);
  return image;
}

// The look is derived from the name alone: words in it pick the body's size, its colour and its
// controls. A new device's name therefore has to be checked against the tests below; "iPod Common"
// matches none of them and gets the light body with a wheel.
QImage DrawDevice(int w, int h, const QString& name) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const bool pad = name.startsWith("iPad");
  const bool shuffle = name.contains("Shuffle");
  const bool nano = name.contains("Nano") || name.contains("Mini");
  const bool touch = name.contains("Touch") || name.startsWith("iPhone") || pad;
  // In a 120 × 180 picture the bodies end at y 150 for iPads, 106 for Shuffles, 144 for Nanos and
  // the Mini, and 148 for the rest. All stay above the name, whose box starts at 154, so a taller
  // body would run into it.
  QRectF body = pad       ? QRectF(8, 14, w - 16, h - 44)
                : shuffle ? QRectF(w / 2.0 - 26, 40, 52, 66)
                : nano    ? QRectF(w / 2.0 - 28, 12, 56, h - 48)
                          : QRectF(w / 2.0 - 40, 8, 80, h - 40);
  QColor shell =
      name.contains("black") || name.startsWith("iPhone") ? QColor(40, 42, 48) : QColor(228, 230, 234);
  p.setPen(QPen(QColor(120, 126, 136), 2));
  p.setBrush(shell);
  p.drawRoundedRect(body, pad ? 10 : 12, pad ? 10 : 12);
  if (touch) {
    p.setBrush(QColor(24, 60, 110));
    p.setPen(Qt::NoPen);
    p.drawRect(body.adjusted(7, 18, -7, -24));
    p.setBrush(QColor(150, 150, 160));
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - 12), 6, 6);
  } else if (!shuffle) {
    p.setBrush(QColor(24, 60, 110));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(body.left() + 8, body.top() + 8, body.width() - 16, body.height() * 0.38));
    p.setPen(QPen(QColor(150, 150, 160), 2));
    p.setBrush(Qt::NoBrush);
    double r = body.width() * 0.32;
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - r - 8), r, r);
  } else {
    p.setPen(QPen(QColor(150, 150, 160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(body.center(), 16, 16);
  }
  p.setPen(QColor(60, 66, 76));
  p.setFont(UiFont(11));
  p.drawText(QRectF(0, h - 26, w, 24), Qt::AlignCenter, name);
  return image;
}

QImage DrawLegend(int w, int h, const QColor& c) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QColor(70, 80, 98));
  p.setBrush(c);
  // With a one-pixel outline, drawRect covers one pixel more than the size it is given, so 11 × 11
  // fills the 12 × 12 picture exactly.
  p.drawRect(0, 0, w - 1, h - 1);
  return image;
}

QImage DrawIcon(int size, const QString& which) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, which == "tone" ? QColor(250, 150, 60) : QColor(80, 170, 250));
  g.setColorAt(1, which == "tone" ? QColor(200, 60, 90) : QColor(40, 90, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, size * 0.2, size * 0.2);
  DrawGlyph(p, which == "tone" ? "music" : "topc", r, QColor(255, 255, 255));
  return image;
}

// Small row icons, drawn with antialiasing on a clear background.
void DrawSmallIcon(QPainter& p, const QString& glyph, const QRectF& r) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor ink(60, 110, 180);
  p.setPen(QPen(ink, 1.4));
  p.setBrush(Qt::NoBrush);
  const QRectF box = r.adjusted(2, 2, -2, -2);
  if (glyph == "music" || glyph == "ringtone") {
    DrawGlyph(p, "music", r, glyph == "music" ? ink : QColor(220, 120, 40));
  } else if (glyph == "video") {
    p.drawRect(box);
    for (double y = box.top() + 2; y < box.bottom() - 1; y += 4) {
      p.drawPoint(QPointF(box.left() + 2, y));
      p.drawPoint(QPointF(box.right() - 2, y));
    }
    p.setBrush(ink);
    QPointF m = box.center();
    p.drawPolygon(QPolygonF{m + QPointF(-2, -3), m + QPointF(3, 0), m + QPointF(-2, 3)});
  } else if (glyph == "disc") {
    DrawGlyph(p, "disc", r, ink);
  } else if (glyph == "title" || glyph == "chapter") {
    p.drawRect(box);
    p.setFont(UiFont(static_cast<int>(box.height() * 0.7), true));
    p.drawText(box, Qt::AlignCenter, glyph == "title" ? "T" : "C");
  } else if (glyph == "folder") {
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(box.adjusted(0, 3, 0, 0));
  } else if (glyph == "photo") {
    p.drawRect(box);
    p.drawLine(box.bottomLeft(), box.center());
    p.drawLine(box.center(), box.bottomRight());
  } else if (glyph == "playlist") {
    for (int i = 0; i < 3; ++i)
      p.drawLine(QPointF(box.left(), box.top() + 2 + i * 4), QPointF(box.right(), box.top() + 2 + i * 4));
  } else {
    // Devices: a rounded body with a screen; models are told apart by a small tint.
    int n = glyph.mid(6).toInt();
    p.setBrush(QColor(228, 230, 234));
    QRectF body(box.center().x() - box.width() * 0.32, box.top(), box.width() * 0.64, box.height());
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    // Since 37 and 360 have no common factor, no two numbers below 360 share a hue: 9 gives 333,
    // and 10 wraps round to 10.
    p.setBrush(QColor::fromHsv((n * 37) % 360, 120, 200));
    p.drawRect(body.adjusted(2, 2, -2, -body.height() * 0.45));
  }
}

QImage DrawIconStrip(int w, int h, const QString& glyphs) {
  // A glyph's place in the list is its icon index, so inserting a name shifts all later icons.
  // split() keeps empty parts, so a doubled comma takes a cell too, drawn as the plain device.
  const QStringList list = glyphs.split(',');
  QImage image(w * static_cast<int>(list.size()), h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  for (int i = 0; i < list.size(); ++i) DrawSmallIcon(p, list[i], QRectF(i * w, 0, w, h));
  return image;
}

// One frame of an animation: t runs from 0 to 1 over the strip.
void DrawScene(QPainter& p, const QRectF& r, const QString& scene, double t) {
  // The frames share one image, so the clip keeps the shapes of one frame out of its neighbours;
  // restore() removes it before the next frame.
  p.save();
  p.setClipRect(r);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 35, 44));
  p.drawRect(r);
  const QColor ink(200, 210, 224);
  const QColor accent(63, 169, 245);
  const double s = r.height();
  // Its own save and restore confine the opacity, which would otherwise also fade the dots drawn
  // afterwards.
  auto document = [&](QPointF centre, double size, double opacity) {
    p.save();
    p.setOpacity(opacity);
    p.setPen(QPen(QColor(24, 28, 36), 1));
    p.setBrush(QColor(236, 240, 245));
    const QRectF page(centre.x() - size * 0.35, centre.y() - size * 0.45, size * 0.7, size * 0.9);
    p.drawRect(page);
    p.setPen(QPen(accent, 1.5));
    for (int i = 1; i <= 3; ++i)
      p.drawLine(QPointF(page.left() + 3, page.top() + page.height() * i / 4.5),
                 QPointF(page.right() - 3, page.top() + page.height() * i / 4.5));
    p.restore();
  };
  if (scene == "copy" || scene == "delete") {
    // Copying: from the computer to the device; deleting: from the device into a bin.
    const QRectF left(r.left() + r.width() * 0.12, r.top() + s * 0.05, s * 0.9, s * 0.9);
    const QRectF right(r.right() - r.width() * 0.12 - s * 0.6, r.top() + s * 0.1, s * 0.6, s * 0.8);
    auto device = [&](const QRectF& box) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, 2));
      const QRectF body = box.adjusted(box.width() * 0.22, 0, -box.width() * 0.22, 0);
      p.drawRoundedRect(body, 5, 5);
      p.drawEllipse(QPointF(body.center().x(), body.bottom() - body.height() * 0.25), body.width() * 0.22,
                    body.width() * 0.22);
    };
    if (scene == "copy") {
      p.save();
      p.setPen(QPen(ink, 2));
      p.setBrush(Qt::NoBrush);
      const QRectF screen(left.left() + 2, left.top() + left.height() * 0.12, left.width() - 4,
                          left.height() * 0.55);
      p.drawRect(screen);
      p.drawLine(QPointF(left.center().x(), screen.bottom()),
                 QPointF(left.center().x(), screen.bottom() + 6));
      p.drawLine(QPointF(left.center().x() - 10, screen.bottom() + 7),
                 QPointF(left.center().x() + 10, screen.bottom() + 7));
      p.restore();
      device(right);
    } else {
      device(left.adjusted(s * 0.1, 0, -s * 0.1, 0));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, 2));
      const QRectF bin = right.adjusted(s * 0.05, s * 0.2, -s * 0.05, 0);
      p.drawLine(QPointF(bin.left() - 3, bin.top()), QPointF(bin.right() + 3, bin.top()));
      p.drawPolygon(QPolygonF{QPointF(bin.left() + 2, bin.top() + 3), QPointF(bin.right() - 2, bin.top() + 3),
                              QPointF(bin.right() - 5, bin.bottom()), QPointF(bin.left() + 5, bin.bottom())});
    }
    // The file travels along an arc between them; a delete fades as it drops in.
    const QPointF from(left.center().x(), left.center().y());
    const QPointF to(right.center().x(), right.center().y() + (scene == "delete" ? s * 0.1 : 0));
    // A straight line between the two boxes, lifted by a half sine that is zero at both ends and
    // highest in the middle: with s = 60, t = 0.5 raises the file 18 pixels. The dots below repeat
    // this formula with u for t, and the two must stay alike for the dots to lie on the path.
    const QPointF at(from.x() + (to.x() - from.x()) * t,
                     from.y() + (to.y() - from.y()) * t - std::sin(t * M_PI) * s * 0.3);
    document(at, s * 0.4, scene == "delete" ? 1.0 - 0.7 * t : 1.0);
    // Dots along the path behind it.
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    for (int i = 1; i < 10; ++i) {
      const double u = i / 10.0;
      // Stops at the file's position: t = 0.5 draws the dots from 0.1 to 0.5, and t = 0 draws
      // none.
      if (u > t) break;
      p.drawEllipse(QPointF(from.x() + (to.x() - from.x()) * u,
                            from.y() + (to.y() - from.y()) * u - std::sin(u * M_PI) * s * 0.3),
                    1.6, 1.6);
    }
  } else {
    // Ringtone: a note sending out rings, above a row of bars that rise and fall.
    const QPointF centre(r.center().x(), r.top() + s * 0.42);
    DrawGlyph(p, "music", QRectF(centre.x() - s * 0.25, centre.y() - s * 0.25, s * 0.5, s * 0.5), accent);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
      // The rings are a third of a cycle apart, and fmod starts each anew when it reaches 1. A
      // ring is opaque at phase 0, with a radius of 0.22 s, and fades as it grows, so it has
      // nearly vanished when it restarts.
      const double phase = std::fmod(t + i / 3.0, 1.0);
      QColor c = accent;
      c.setAlphaF(1.0 - phase);
      p.setPen(QPen(c, 2));
      const double radius = s * (0.22 + phase * 0.5);
      // Qt counts arc angles in sixteenths of a degree, hence the factor 16. The two arcs reach 40
      // degrees above and below the horizontal, first to the right of the note, then to the left.
      p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -40 * 16, 80 * 16);
      p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 140 * 16, 80 * 16);
    }
    const int bars = 24;
    const double bw = r.width() * 0.6 / bars;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
      // The angle makes one full turn as t goes from 0 to 1, so the last frame leads back to the
      // first without a jump. a ranges from 0.2 to 1, so no bar disappears.
      const double a = 0.2 + 0.8 * std::abs(std::sin(i * 0.5 + t * 2 * M_PI));
      const double bh = a * s * 0.16;
      p.setBrush(QColor(250, 150, 60));
      p.drawRect(QRectF(r.left() + r.width() * 0.2 + i * bw + 1, r.bottom() - s * 0.06 - bh, bw - 2, bh));
    }
  }
  p.restore();
}

QImage DrawAnimation(int w, int h, const QString& scene) {
  QImage image(w * kAnimationFrames, h, QImage::Format_RGB888);
  image.fill(QColor(30, 35, 44));
  QPainter p(&image);
  // t is i / 12 and ends at 11/12, because in a looping scene a frame at 1 would repeat the first
  // one.
  for (int i = 0; i < kAnimationFrames; ++i)
    DrawScene(p, QRectF(i * w, 0, w, h), scene, static_cast<double>(i) / kAnimationFrames);
  return image;
}

// A dialog's face: the slate gradient with a glyph at the left, where the texts leave room.
QImage DrawPanel(int w, int h, const QString& glyph) {
  // A new QImage holds undefined pixels; the gradient fill over the whole rectangle makes them
  // valid, so it has to come before the other drawing.
  QImage image(w, h, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient body(0, 0, 0, h);
  body.setColorAt(0, kFaceLight);
  body.setColorAt(1, kFace);
  p.fillRect(image.rect(), body);
  p.fillRect(QRect(0, 0, 4, h), kBand);
  const QRectF place(w - h * 0.8 - 8, h * 0.1, h * 0.8, h * 0.8);
  if (glyph == "disc") {
    DrawGlyph(p, "disc", place, kEdge);
  } else {
    // A player: a rounded body with its wheel.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kEdge, 3));
    p.setBrush(Qt::NoBrush);
    const QRectF body = place.adjusted(place.width() * 0.25, 0, -place.width() * 0.25, 0);
    p.drawRoundedRect(body, 5, 5);
    p.drawEllipse(QPointF(body.center().x(), body.bottom() - body.height() * 0.28), body.width() * 0.24,
                  body.width() * 0.24);
  }
  return image;
}

// The folder is created first because QImage::save() does not do it. The result of mkpath is not
// looked at; a folder that can't be made shows up as a failed save in the return value.
bool Save(const QImage& image, const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The extension alone picks the format. A picture with a clear background needs a .png path, as
  // the conversion to RGB888 drops its alpha.
  const bool bmp = path.endsWith(".bmp", Qt::CaseInsensitive);
  // Skins are 24-bit bitmaps; PNG pictures keep their clear background.
  return bmp ? image.convertToFormat(QImage::Format_RGB888).save(path, "BMP") : image.save(path, "PNG");
}

// Knob and Icon pass on only the width, so a different height in the table has no effect. BarFill
// and Legend turn the label into a colour.
QImage Draw(const PictureSpec& s, Product product) {
  switch (s.kind) {
    case PictureKind::FormSkin:
      return DrawForm(s.width, s.height, s.label);
    case PictureKind::ButtonStrip:
      return DrawButtonStrip(s.width, s.height, s.label);
    case PictureKind::BarFill:
      return DrawBarFill(s.width, s.height, QColor(s.label));
    case PictureKind::Knob:
      return DrawKnobStrip(s.width);
    case PictureKind::About:
      return DrawAbout(s.width, s.height, product);
    case PictureKind::Start:
      return DrawStart(s.width, s.height, s.label);
    case PictureKind::Device:
      return DrawDevice(s.width, s.height, s.label);
    case PictureKind::Legend:
      return DrawLegend(s.width, s.height, QColor(s.label));
    case PictureKind::Icon:
      return DrawIcon(s.width, s.label);
    case PictureKind::IconStrip:
      return DrawIconStrip(s.width, s.height, s.label);
    case PictureKind::Animation:
      return DrawAnimation(s.width, s.height, s.label);
    case PictureKind::Panel:
      return DrawPanel(s.width, s.height, s.label);
  }
  // Reached only by a value outside the enumeration. The null image returned here can't be saved,
  // so main stops with status 1.
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skin_painter BUNDLE_DIR\n");
    return 2;
  }
  // QGuiApplication loads its platform plugin when constructed, so the variable must be set before
  // it. "offscreen" lets the tool run without a display, and a value already present in the
  // environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir bundle(QString::fromLocal8Bit(argv[1]));
  int written = 0;
  for (const PictureSpec& s : PictureTable()) {
    // Launcher icons carry no product bit, and the test in the loop below would skip them, so they
    // are handled first. kClipMorph only fills the parameter: DrawIcon is not given the product.
    if (s.products == 0) {
      if (!Save(Draw(s, kClipMorph), bundle.filePath(s.path))) return 1;
      ++written;
      continue;
    }
    for (Product product : {kClipMorph, kToneForge}) {
      // products is a bit mask: kBoth is 3 and matches both kClipMorph (1) and kToneForge (2), so
      // such a picture is drawn and saved once per product folder.
      if (!(s.products & product)) continue;
      QString path = bundle.filePath(QString("sys/soft/%1/%2").arg(ProductTitle(product), s.path));
      if (!Save(Draw(s, product), path)) {
        // The first failure ends the run; files already written stay in place.
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
      }
      ++written;
    }
  }
  // Counts files, not table entries, so an entry for both products counts twice.
  std::printf("%d pictures\n", written);
  return 0;
}
