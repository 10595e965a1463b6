// Writes a launcher picture in the sizes of the desktop's icon theme, as
// OUT_DIR/<size>x<size>/apps/NAME.png, for the install rules.
//   icon_sizes PICTURE NAME OUT_DIR SIZE...

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: icon_sizes PICTURE NAME OUT_DIR SIZE...\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QImage picture(QString::fromLocal8Bit(argv[1]));
  if (picture.isNull()) {
    std::fprintf(stderr, "icon_sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QString out = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) return 2;
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!QDir().mkpath(folder) || !icon.save(folder + "/" + name + ".png")) {
      std::fprintf(stderr, "icon_sizes: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
