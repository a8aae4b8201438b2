// For tests that drive the program from outside: when the environment variable ORVEX_CONTROL_MAP
// names a folder, each window writes its named controls and list items (class, screen rectangle,
// state, text) to "<pid>-<n>.json" there as it is shown, moved, laid out, painted or hidden, and
// removes the file when it goes. Without the variable nothing is made.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QWidget;

namespace dui {
class CPaintManagerUI;
}

namespace dui::detail {

class ControlMapWriter : public QObject {
 public:
  // Null when the variable is not set.
  static std::unique_ptr<ControlMapWriter> ForWindow(CPaintManagerUI* manager, QWidget* widget);
  ControlMapWriter(CPaintManagerUI* manager, QWidget* widget, QString path);
  ~ControlMapWriter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Write();
  QByteArray Describe() const;

  CPaintManagerUI* m_manager;
  QWidget* m_widget;
  QString m_path;
  QByteArray m_written;
  // Many events in a row make one file, written once they have been handled.
  QTimer m_pending;
};

}  // namespace dui::detail
