/*
 * Reads a list by rendering it onto a paint device that draws nothing and records each text with
 * its place. PartsOf first finds the surface of the rows, that of the header and the edges of the
 * columns. Each surface is rendered by itself, its texts are grouped into lines by height, and
 * each line is split into cells by where its texts start. Header and rows are split by the same
 * list of shown columns, which keeps captions and cells in step. Everything is measured in the
 * logical pixels of the surface rendered, so the column edges must already include the horizontal
 * scroll.
 */
#include "tests/journey/person/painted_rows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <vector>

#include "tests/journey/person/widget_actions.h"
#include "ui/virtual_tree_view.h"

namespace journey {
namespace {

struct PaintedText {
  qreal left = 0;  // where its first shown character starts
  // Height of the text's middle on the painted surface; Lines groups by it, so texts in fonts of
  // different size can still share a line.
  qreal middle = 0;
  QString text;
};

// Takes note of every text drawn and of the part of it that falls inside the painted widget
// and the painter's clip; draws nothing.
class TextCatcher : public QPaintEngine {
 public:
  // Claiming all features keeps QPainter from emulating any of them, so texts arrive as texts and
  // in untransformed coordinates; drawTextItem does the mapping itself.
  explicit TextCatcher(const QWidget* widget)
      : QPaintEngine(QPaintEngine::AllFeatures), widget_(widget), bounds_(widget->rect()) {}

  // With false here the painter would not become active and no text would arrive.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  // Nothing is stored, because drawTextItem asks the painter for its transform and clip when a
  // text comes.
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawPoints(const QPoint*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawEllipse(const QRect&) override {}
  Type type() const override { return QPaintEngine::User; }

  void drawTextItem(const QPointF& point, const QTextItem& item) override {
    const QTransform transform = painter()->combinedTransform();
    QRectF visible = bounds_;
    // The clip is given in the painter's logical coordinates and must be mapped before it is cut
    // with the widget's bounds.
    if (painter()->hasClipping()) visible &= transform.mapRect(painter()->clipBoundingRect());
    const QFontMetricsF metrics(item.font(), widget_);
    const QPointF start = transform.map(point);
    // The point lies on the baseline and y grows downwards: with baseline 20, ascent 12 and
    // descent 4 the text spans 8 to 24 and its middle is 16.
    const qreal middle = start.y() - (metrics.ascent() - metrics.descent()) / 2;
    // A row cut by the edge counts only while the middle of its text still shows.
    if (middle < visible.top() || middle > visible.bottom()) return;
    const QString text = item.text();
    PaintedText painted;
    painted.middle = middle;
    bool first = true;
    for (int i = 0; i < text.size();) {
      // A surrogate pair is two units but one character; measured or cut in halves it would give a
      // wrong width and broken text.
      const int next = text.at(i).isHighSurrogate() && i + 1 < text.size() ? i + 2 : i + 1;
      // Widths are taken of the whole text up to the character instead of summing single ones, so
      // kerning is included and roundings do not add up.
      const qreal left = start.x() + metrics.horizontalAdvance(text.left(i));
      const qreal right = start.x() + metrics.horizontalAdvance(text.left(next));
      // A glyph shows when it lies inside the visible part, give or take a rounding.
      if (left >= visible.left() - 0.5 && right <= visible.right() + 0.5) {
        if (first) painted.left = left;
        first = false;
        painted.text += text.mid(i, next - i);
      }
      i = next;
    }
    // Blank texts are dropped, since they would otherwise make lines or cells that nobody sees.
    if (!painted.text.trimmed().isEmpty()) texts.push_back(painted);
  }

  std::vector<PaintedText> texts;

 private:
  const QWidget* widget_;
  QRectF bounds_;
};

// A surface of the widget's size and resolution that only catches texts.
class CatchingDevice : public QPaintDevice {
 public:
  explicit CatchingDevice(const QWidget* widget) : widget_(widget), engine_(widget) {}
  ~CatchingDevice() override = default;

  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<PaintedText>& texts() { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return widget_->width();
      case PdmHeight:
        return widget_->height();
      case PdmWidthMM:
        // Pixels to millimetres at 25.4 mm an inch, in whole numbers: 960 px at 96 dpi give 254
        // mm. The lower bound of 1 prevents a division by zero.
        return widget_->width() * 254 / (10 * std::max(1, widget_->logicalDpiX()));
      case PdmHeightMM:
        return widget_->height() * 254 / (10 * std::max(1, widget_->logicalDpiY()));
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX:
        return widget_->logicalDpiX();
      case PdmDpiY:
      case PdmPhysicalDpiY:
        return widget_->logicalDpiY();
      case PdmDevicePixelRatio:
        // A ratio of 1 keeps the caught positions in the widget's logical pixels, the unit of the
        // bounds and the column edges.
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  const QWidget* widget_;
  // Mutable because paintEngine() is const in Qt's interface yet must hand out an engine that can
  // be changed.
  mutable TextCatcher engine_;
};

std::vector<PaintedText> PaintedTexts(QWidget* widget) {
  CatchingDevice device(widget);
  // The empty region stands for the whole widget. Without the DrawChildren flag, texts of child
  // widgets stay out of the result.
  widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  return std::move(device.texts());
}

struct Section {
  int left = 0, right = 0;  // in the coordinates of the rows' and the header's painting
};

struct ListParts {
  QWidget* rows = nullptr;    // where the rows are painted
  QWidget* header = nullptr;  // where the captions are painted; null without a header
  std::vector<Section> sections;
};

// A result without rows means the widget is no list. Without sections, Cells makes each text a
// cell of its own.
ListParts PartsOf(QWidget* found) {
  ListParts parts;
  // A combo box is read through its list view, which then takes one of the branches below.
  if (auto* combo = qobject_cast<QComboBox*>(found)) found = combo->view();
  if (auto* view = dynamic_cast<ui::VirtualTreeView*>(found)) {
    parts.rows = view->viewport();
    if (view->IconView() || view->HeaderHeight() == 0) return parts;
    for (QObject* child : view->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      // The header strip is the list's own child above its rows.
      if (widget && widget != view->viewport() && widget->isVisible() &&
          widget->geometry().bottom() < view->viewport()->geometry().top() && widget->height() > 0)
        parts.header = widget;
    }
    // Scrolling moves the columns left: scrolled by 30, columns of 100 and 80 px lie at -30 to 70
    // and 70 to 150.
    int left = -view->horizontalScrollBar()->value();
    for (const ui::TVirtualTreeColumn& column : view->Tree().Columns()) {
      parts.sections.push_back({left, left + column.width});
      left += column.width;
    }
    return parts;
  }
  auto* items = qobject_cast<QAbstractItemView*>(found);
  if (!items) return parts;
  parts.rows = items->viewport();
  QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<QTreeView*>(items)) header = tree->header();
  if (auto* table = qobject_cast<QTableView*>(items)) header = table->horizontalHeader();
  if (!header || !header->isVisible()) return parts;
  parts.header = header->viewport();
  for (int visual = 0; visual < header->count(); ++visual) {
    // Columns may have been moved, so they are walked in the order on the screen and translated to
    // the logical index that the other calls take.
    int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical)) continue;
    // This position already includes the header's scroll offset, so nothing is subtracted here.
    int left = header->sectionViewportPosition(logical);
    parts.sections.push_back({left, left + header->sectionSize(logical)});
  }
  return parts;
}

// Texts of one line, top to bottom; a line holds the texts whose middles lie within a few
// pixels of each other.
std::vector<std::vector<PaintedText>> Lines(std::vector<PaintedText> texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [](const PaintedText& a, const PaintedText& b) { return a.middle < b.middle; });
  std::vector<std::vector<PaintedText>> lines;
  for (const PaintedText& text : texts) {
    // The distance is taken to the line's first text, not its last, so small steps cannot chain
    // rows together: middles 10, 12 and 14 give one line of two texts and a second of one.
    if (lines.empty() || text.middle - lines.back().front().middle > 3) lines.emplace_back();
    lines.back().push_back(text);
  }
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(),
                     [](const PaintedText& a, const PaintedText& b) { return a.left < b.left; });
  return lines;
}

// The line's texts by the sections they are drawn in; without sections, one cell a text.
QStringList Cells(const std::vector<PaintedText>& line, const std::vector<Section>& sections) {
  QStringList cells;
  if (sections.empty()) {
    for (const PaintedText& text : line) cells << text.text;
    return cells;
  }
  // Each column gets a cell even if nothing is painted in it, so that a cell's place in the line
  // tells its column.
  for (std::size_t i = 0; i < sections.size(); ++i) cells << QString();
  for (const PaintedText& text : line) {
    // A text that starts beyond the last column's edge falls to the last column.
    std::size_t at = sections.size() - 1;
    // Sections run from left to right, so the first right edge beyond the text decides. With
    // columns 0 to 70 and 70 to 150, a text at 69.8 belongs to the second, because half a pixel is
    // allowed for rounding.
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (text.left < sections[i].right - 0.5) {
        at = i;
        break;
      }
    cells[static_cast<int>(at)] += (cells[static_cast<int>(at)].isEmpty() ? "" : " ") + text.text;
  }
  return cells;
}

}  // namespace

QString ReadPaintedRows(const QString& path, QString& rows) {
  QWidget* found = FindVisible(path);
  if (!found) return path + " does not show";
  ListParts parts = PartsOf(found);
  if (!parts.rows) return path + " is not a list";
  // Only the columns that show take part.
  std::vector<Section> shown;
  // Columns scrolled fully out on either side are left out; one that shows in part stays.
  for (const Section& section : parts.sections)
    if (section.right > 0 && section.left < parts.rows->width()) shown.push_back(section);
  QStringList lines;
  QStringList captions;
  if (parts.header)
    for (const auto& line : Lines(PaintedTexts(parts.header))) {
      // A caption painted on several lines is put together by column: "Track" above "No" reads
      // "Track No".
      QStringList cells = Cells(line, shown);
      for (int i = 0; i < cells.size(); ++i)
        if (captions.size() <= i)
          captions << cells[i];
        else if (!cells[i].isEmpty())
          captions[i] += " " + cells[i];
    }
  while (parts.header && captions.size() < static_cast<int>(shown.size())) captions << QString();
  // Without a header this adds an empty line, so the rows start at the second line either way.
  lines << captions.join('\t');
  for (const auto& line : Lines(PaintedTexts(parts.rows))) lines << Cells(line, shown).join('\t');
  rows = lines.join('\n');
  return QString();
}

}  // namespace journey
