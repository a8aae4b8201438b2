// The yardstick of the start-up benchmark: the least a Qt program does to show one frameless
// window of the splash's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setWindowTitle(QStringLiteral("Tavo Orvex"));
  window.resize(560, 320);
  window.show();
  return QApplication::exec();
}
