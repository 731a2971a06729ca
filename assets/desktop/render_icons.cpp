// Renders the project's SVG icons into the PNG sizes desktops look for:
//   render_icons OUT_DIR SIZE,SIZE,... ICON.svg...
// writes OUT_DIR/<size>x<size>/<context>/<name>.png, the application icon under
// "apps" and the file type icons under "mimetypes", as the icon theme lays them out.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: render_icons OUT_DIR SIZE,SIZE,... ICON.svg...\n");
    return 2;
  }
  // No display is needed: the icons are drawn into images, never shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QStringList sizes = QString::fromLocal8Bit(argv[2]).split(',');
  for (int i = 3; i < argc; ++i) {
    const QString svg = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
      std::fprintf(stderr, "render_icons: %s is not a valid SVG picture\n", argv[i]);
      return 1;
    }
    const QString name = QFileInfo(svg).completeBaseName();
    const QString context = name.contains('-') ? "mimetypes" : "apps";
    for (const QString& size_text : sizes) {
      const int size = size_text.toInt();
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      renderer.render(&painter, QRectF(0, 0, size, size));
      painter.end();
      const QString folder = QString("%1x%1/%2").arg(size).arg(context);
      const QString path = out.filePath(folder + "/" + name + ".png");
      if (!out.mkpath(folder) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(path));
        return 1;
      }
    }
  }
  return 0;
}
