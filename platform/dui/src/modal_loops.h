#pragma once
// The nested modal loops running on the UI thread, innermost last.
#include <QEventLoop>
#include <vector>

namespace dui::detail {

class ModalLoops {
 public:
  static ModalLoops& Instance();
  void Push(QEventLoop* loop);
  void Pop(QEventLoop* loop);
  // Ends every modal loop, and the main loop when one runs.
  void QuitAll(int exitCode);

 private:
  std::vector<QEventLoop*> m_loops;
};

}  // namespace dui::detail
