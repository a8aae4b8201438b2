// Answering the program's message boxes in tests, from a timer, so that it works inside a box's
// own loop too.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace message_box_answer {

// The message box that is open now, if any.
inline QWidget* OpenMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == u"MsgDialog" && widget->isVisible()) return widget;
  }
  return nullptr;
}

// Answers the next message box when it shows, from a timer, so that it works inside the box's
// own loop too: OK is clicked where the box's skin puts it, or the box is closed (2). The click
// is repeated until the box has gone, since a box just shown may not have laid out its buttons.
// owner, when given, receives the window the box was shown over.
inline void AnswerNextMessageBox(bool isOk, int* answered = nullptr, QPointer<QWidget>* owner = nullptr) {
  auto* poll = new QTimer(qApp);
  auto box = std::make_shared<QPointer<QWidget>>();
  auto seen = std::make_shared<bool>(false);
  QObject::connect(poll, &QTimer::timeout, [poll, box, seen, isOk, answered, owner] {
    if (*seen && (box->isNull() || !(*box)->isVisible())) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    if (!*seen) {
      *box = OpenMessageBox();
      if (box->isNull()) return;
      *seen = true;
      if (answered) ++*answered;
      if (owner) *owner = (*box)->parentWidget();
    }
    QWidget* shown = box->data();
    if (isOk) {
      QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(shown->width() - 24 - 48, shown->height() - 16 - 18));
    } else {
      shown->close();
    }
  });
  poll->start(20);
}

}  // namespace message_box_answer
