// Renders a skinned test form to a PNG under any platform, offscreen included:
//   skin_render OUT.png [SKINS_FOLDER]
//   skin_render --sheet OUT.png SKINS_FOLDER   (every picture of the folder on one sheet, cut
//                                               pixels shown as a checker pattern)
// With a skins folder (bundle/sys/soft/<product>/Skins) the form uses its pictures; without
// one it draws its own. The form shows the cut outline, three buttons in their normal, mouse
// over and pressed states, a disabled one, and a play slider at 40 % over a marked range.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "skin/ss_form.h"
#include "skin/window_snapshot.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/form.h"

namespace {

// The magenta ground stays visible outside the rounded corners and serves as the cut colour, the
// same one RenderSheet looks for.
ui::TBitmap DrawFace(int w, int h) {
  QImage face(w, h, QImage::Format_RGB888);
  face.fill(QColor(255, 0, 255));
  QPainter p(&face);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 48, 60));
  p.drawRoundedRect(QRect(0, 0, w, h), 18, 18);
  p.setBrush(QColor(64, 132, 200));
  p.drawRoundedRect(QRect(0, 0, w, 34), 18, 18);
  // Squares off the lower corners of the header bar: rows 18 to 33 are filled across the full
  // width, and just the top corners stay round.
  p.drawRect(QRect(0, 18, w, 16));
  p.setPen(Qt::white);
  p.drawText(QRect(16, 0, w, 34), Qt::AlignVCenter, "Skin test form");
  p.end();
  ui::TBitmap b;
  b.FromImage(face);
  return b;
}

// Lays the states side by side in one picture: DrawStrip(72, 28, 3) gives 216 by 28 pixels with
// cells starting at 0, 72 and 144.
ui::TBitmap DrawStrip(int w, int h, int states) {
  QImage strip(w * states, h, QImage::Format_RGB888);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  // Without smoothing, each edge pixel is either pure fill or pure magenta; a blended one would
  // not match the cut colour and would show as a fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  // Indexed by state, so states must not exceed 4; both callers pass 3.
  const QColor fills[] = {QColor(90, 100, 115), QColor(110, 160, 220), QColor(40, 90, 160),
                          QColor(120, 120, 120)};
  for (int i = 0; i < states; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(fills[i]);
    p.drawRoundedRect(QRect(i * w, 0, w, h), h / 2, h / 2);
    p.setPen(Qt::white);
    p.drawText(QRect(i * w, 0, w, h), Qt::AlignCenter, "OK");
  }
  p.end();
  ui::TBitmap b;
  b.FromImage(strip);
  return b;
}

// Works in two passes, because the sheet's height is known only once every picture has its place:
// the first fills rows from left to right, the second draws. An empty folder still gives a blank
// sheet 8 + 0 + 14 + 8 = 30 pixels high. Returns the process exit code.
int RenderSheet(const QString& out, const QString& folder) {
  std::vector<std::pair<QString, QImage>> pictures;
  QDirIterator it(folder, {"*.bmp", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    QImage image(path);
    // Files that Qt cannot decode are left out without a message.
    if (!image.isNull()) pictures.emplace_back(QDir(folder).relativeFilePath(path), image);
  }
  // The iterator promises no order; sorting by relative path keeps the sheet the same from run to
  // run.
  std::sort(pictures.begin(), pictures.end(), [](auto& a, auto& b) { return a.first < b.first; });
  const int sheetWidth = 1400, gap = 8, caption = 14;
  int x = gap, y = gap, rowHeight = 0;
  std::vector<QPoint> places;
  for (auto& [name, image] : pictures) {
    // Narrow pictures still get 120 pixels, to leave room for the caption. After a 100 wide
    // picture at x = 8 the next one starts at 8 + 120 + 8 = 136.
    int w = std::max(image.width(), 120);
    // The second test keeps a picture wider than the sheet from opening an empty row ahead of
    // itself.
    if (x + w > sheetWidth && x > gap) {
      x = gap;
      y += rowHeight + caption + gap;
      rowHeight = 0;
    }
    places.emplace_back(x, y);
    x += w + gap;
    rowHeight = std::max(rowHeight, image.height());
  }
  QImage sheet(sheetWidth, y + rowHeight + caption + gap, QImage::Format_RGB32);
  sheet.fill(QColor(200, 200, 200));
  QPainter p(&sheet);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    QImage image = pictures[i].second.convertToFormat(QImage::Format_ARGB32);
    // Magenta counts as cut whatever its alpha, and so does any fully transparent pixel. The
    // squares are 4 pixels wide: (0, 0) sums to 0 and turns grey, (5, 0) sums to 1 and turns
    // white.
    for (int yy = 0; yy < image.height(); ++yy)
      for (int xx = 0; xx < image.width(); ++xx)
        if ((image.pixel(xx, yy) & 0xFFFFFF) == 0xFF00FF || qAlpha(image.pixel(xx, yy)) == 0)
          image.setPixel(xx, yy, ((xx / 4 + yy / 4) % 2) ? 0xFFFFFFFF : 0xFFE0E0E0);
    p.drawImage(places[i], image);
    p.setPen(Qt::black);
    p.setFont(QFont("DejaVu Sans", 7));
    p.drawText(places[i] + QPoint(0, image.height() + 11), pictures[i].first);
  }
  p.end();
  return sheet.save(out) ? 0 : 1;
}

}  // namespace

// Exit codes: 0 when the picture was written, 1 when it could not be, 2 for a missing argument.
int main(int argc, char** argv) {
  if (argc >= 4 && QString(argv[1]) == "--sheet") {
    ui::Application::Initialize();
    return RenderSheet(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: skin_render OUT.png [SKINS_FOLDER]\n");
    return 2;
  }
  ui::Application::Initialize();
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString skins = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  ui::TForm form;
  TssSkinForm skin(&form);
  // The drawn face also steps in when a folder is given but its about.bmp does not load.
  if (skins.isEmpty() || !skin.LoadGlyph(QDir(skins).filePath("about.bmp")))
    skin.SetPicture(DrawFace(420, 260));

  ui::TBitmap strip = DrawStrip(72, 28, 3);
  const char* names[] = {"normal", "mouse over", "pressed", "disabled"};
  // The states come from calling the buttons' own handlers, so no real mouse is needed. Buttons
  // and labels share the left edges 24, 120, 216 and 312.
  for (int i = 0; i < 4; ++i) {
    auto* button = new TssSkinButton(&form);
    button->SetName(QString("ssSB%1").arg(i));
    button->SetMask(true);
    button->SetSkin(strip);
    button->move(24 + i * 96, 150);
    if (i == 1) button->MouseEnter();
    if (i == 2) button->MouseDown(ui::mbLeft, ui::ssLeft, 5, 5);
    if (i == 3) button->SetEnabled(false);
    auto* label = new QLabel(names[i], &form);
    label->setStyleSheet("color: white; background: transparent");
    label->move(24 + i * 96, 182);
  }

  auto* slider = new TSkinProcess(&form);
  slider->setGeometry(24, 210, 372, 18);
  QString fill = skins.isEmpty() ? QString() : QDir(skins).filePath("pprog.bmp");
  QString knob = skins.isEmpty() ? QString() : QDir(skins).filePath("slide.bmp");
  // Both calls are made even with empty paths, since they create the fill and the knob that the
  // lines below work on.
  slider->SetImage2(fill);
  slider->SetImage3(knob);
  if (fill.isEmpty()) {
    // Its bottom-left pixel is the fill's transparent colour, as for the stored pictures.
    ui::TBitmap bar(8, 8);
    bar.FillRect(QRect(0, 0, 8, 8), ui::RGB(110, 200, 120));
    bar.SetPixel(0, 7, ui::clFuchsia);
    // The other three corners take the same colour and drop out too, which rounds the bar.
    bar.SetPixel(0, 0, ui::clFuchsia);
    bar.SetPixel(7, 0, ui::clFuchsia);
    bar.SetPixel(7, 7, ui::clFuchsia);
    slider->Fill()->Picture().Assign(bar);
    // Assigning to the picture does not resize the widget; the height set here is what SetBaseLine
    // centres by.
    slider->Fill()->resize(8, 8);
  }
  if (knob.isEmpty()) slider->Thumb()->SetSkin(DrawStrip(16, 16, 3));
  // Half of the track's height of 18. An 8 high fill gets its top at 210 + 9 - 4 = 215.
  slider->SetBaseLine(9);
  slider->SetExtRange(0, slider->width());
  // Pins the fill to x = 24 + 60 = 84 with a width of 200, whatever the position.
  slider->SetImage2Range(60, 200);
  // Lets the knob travel the whole extent instead of just the pinned fill.
  slider->SetFreeMode(true);
  // Comes last because the range calls above move the knob as well.
  slider->Setprocess(40);

  form.show();
  // Lets the pending show and paint events run before the picture is taken.
  QApplication::processEvents();
  if (!SaveWindowSnapshot(&form, out)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s %dx%d\n", argv[1], form.width(), form.height());
  return 0;
}
