// The one object the account pages reach through the web channel: its only method hands the
// page's command text to the window.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class FormulaWebChannelObject : public QObject {
  Q_OBJECT

 public:
  explicit FormulaWebChannelObject(std::function<void(const QString& text)> handler, QObject* parent = nullptr);

  Q_INVOKABLE void jsToNative(const QString& text);

 private:
  std::function<void(const QString& text)> m_handler;
};
