// Parsing of attribute values, with errors collected while a skin is being built.
#pragma once
#include <dui/types.h>

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace dui::attr {

// While alive, attribute errors are collected here instead of being logged.
class ErrorScope {
 public:
  ErrorScope();
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;
  // Errors reported since the last call.
  QStringList Take();

 private:
  QStringList m_errors;
  ErrorScope* m_previous;
};

void ReportBadValue(const QString& name, const QString& value, const char* expected);
void ReportUnknown(const QString& name);

// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
bool ParseColor(const QString& value, DWORD* color);
bool ParseInt(const QString& value, int* number);
bool ParseRect(const QString& value, RECT* rc);
bool ParseSize(const QString& value, SIZE* size);

// The same, reporting a bad value under the attribute's name (and giving 0 / false / empty).
DWORD Color(const QString& name, const QString& value);
int Int(const QString& name, const QString& value);
bool Bool(const QString& name, const QString& value);
RECT Rect(const QString& name, const QString& value);
SIZE Size(const QString& name, const QString& value);

// Splits  name="value" name2='value2'  into pairs; false on a malformed list.
bool ParseList(const QString& list, std::vector<std::pair<QString, QString>>* pairs);

// Text alignment flags from "left", "center", "right", "top", "vcenter", "bottom" words.
UINT Align(const QString& name, const QString& value, UINT current);

}  // namespace dui::attr
