/*
 * Keeps the current cursor in g_cursor and mirrors it as at most one entry on Qt's stack of
 * override cursors.
 */
#include "ui/screen_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {

TCursor g_cursor = crDefault;

Qt::CursorShape ShapeOf(TCursor cursor) {
  switch (cursor) {
    case crArrow:
      return Qt::ArrowCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
      return Qt::SizeVerCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crHourGlass:
      return Qt::WaitCursor;
    case crNo:
      return Qt::ForbiddenCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    // Identifiers without a shape of their own show the arrow.
    default:
      return Qt::ArrowCursor;
  }
}

}  // namespace

void ScreenCursor::Set(TCursor cursor) {
  if (cursor == g_cursor) return;
  // Without a QApplication the value is still stored, so Get() answers, but Qt is not called.
  bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  // The old override is popped before the new one is pushed; otherwise a later crDefault would
  // uncover it again.
  if (gui && g_cursor != crDefault) QApplication::restoreOverrideCursor();
  g_cursor = cursor;
  if (gui && cursor != crDefault) QApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
}

TCursor ScreenCursor::Get() { return g_cursor; }

}  // namespace ui
