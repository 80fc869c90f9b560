// Starts a program on the current display, waits until its window has been
// drawn and stays unchanged, and writes the screen's picture as a PNG,
// cropped to what differs from the empty screen.
//
// Usage: tbf_screenshot OUTPUT.png PROGRAM [ARGUMENTS...]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kPollMs = 250;

QImage GrabScreen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
      QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel that differs from `empty`.
QRect ChangedArea(const QImage& image, const QImage& empty) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == empty.pixel(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 3) {
    std::fputs("usage: tbf_screenshot OUTPUT.png PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const QString output = arguments.at(1);
  const QImage empty = GrabScreen();

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(arguments.at(2), arguments.mid(3));
  if (!program.waitForStarted()) {
    std::fprintf(stderr, "tbf_screenshot: cannot start %s\n", qPrintable(arguments.at(2)));
    return 1;
  }

  QElapsedTimer clock;
  clock.start();
  QImage previous;
  QRect area;
  for (;;) {
    QThread::msleep(kPollMs);
    if (program.state() == QProcess::NotRunning) {
      std::fputs("tbf_screenshot: the program ended before its window was drawn\n", stderr);
      return 1;
    }
    const QImage current = GrabScreen();
    area = ChangedArea(current, empty);
    if (!area.isEmpty() && current == previous) break;  // drawn, and no longer changing
    previous = current;
    if (clock.elapsed() > kTimeoutMs) {
      std::fputs("tbf_screenshot: no window appeared on the screen\n", stderr);
      program.kill();
      program.waitForFinished();
      return 1;
    }
  }

  const bool saved = previous.copy(area).save(output, "PNG");
  program.terminate();
  if (!program.waitForFinished(5000)) {
    program.kill();
    program.waitForFinished();
  }
  if (!saved) {
    std::fprintf(stderr, "tbf_screenshot: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s: %dx%d at %d,%d\n", qPrintable(output), area.width(), area.height(), area.x(),
              area.y());
  return 0;
}
