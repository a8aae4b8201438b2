// Reading colours, numbers, rectangles, sizes, lists and alignments from skin attributes, reporting bad ones.
#include "attributes.h"

#include <dui/control.h>

#include <QDebug>

namespace dui::attr {

namespace {
// Attribute text is read in two layers: the Parse functions only say whether the text was valid,
// and Color, Int, Rect and Size wrap them, report a bad value and return zeros instead. Reports go
// to the innermost ErrorScope alive on the current thread, or to the log when there is none.
// Scopes nest by remembering the one before, so they must end in the reverse order of their
// creation.
thread_local ErrorScope* t_scope = nullptr;
// Points at the error list inside t_scope and changes together with it; Report needs it because
// that list is private to ErrorScope.
thread_local QStringList* t_errors = nullptr;

void Report(const QString& message) {
  if (t_errors)
    t_errors->append(message);
  else
    qWarning().noquote() << "dui:" << message;
}
}  // namespace

ErrorScope::ErrorScope() : m_previous(t_scope) {
  t_scope = this;
  t_errors = &m_errors;
}

ErrorScope::~ErrorScope() {
  t_scope = m_previous;
  t_errors = m_previous ? &m_previous->m_errors : nullptr;
}

// Leaves the list empty but in place, so t_errors stays valid and later errors are still
// collected.
QStringList ErrorScope::Take() { return std::exchange(m_errors, {}); }

void ReportBadValue(const QString& name, const QString& value, const char* expected) {
  // One arg call fills all three places in a single pass, so a value that itself contains "%3" is
  // not substituted again.
  Report(QStringLiteral("attribute %1=\"%2\": expected %3").arg(name, value, QLatin1String(expected)));
}

void ReportUnknown(const QString& name) { Report(QStringLiteral("unknown attribute %1").arg(name)); }

// The prefix is required, and *color is written only on success. Six digits get full alpha, so
// "#FF8000" gives 0xFFFF8000; eight digits are taken as they are.
bool ParseColor(const QString& value, DWORD* color) {
  QStringView digits(value);
  digits = digits.trimmed();
  if (digits.startsWith(u'#'))
    digits = digits.mid(1);
  else if (digits.startsWith(u"0x") || digits.startsWith(u"0X"))
    digits = digits.mid(2);
  else
    return false;
  if (digits.size() != 6 && digits.size() != 8) return false;
  bool ok = false;
  const uint parsed = digits.toUInt(&ok, 16);
  if (!ok) return false;
  *color = digits.size() == 6 ? (0xFF000000u | parsed) : parsed;
  return true;
}

bool ParseInt(const QString& value, int* number) {
  bool ok = false;
  const int parsed = value.trimmed().toInt(&ok);
  if (ok) *number = parsed;
  return ok;
}

namespace {
// Needs exactly count numbers; "1,,3,4" has four parts but fails on the empty one. A failure can
// leave out partly written, which is why ParseRect and ParseSize read into a local array first.
bool ParseInts(const QString& value, int* out, int count) {
  const QStringList parts = value.split(u',');
  if (parts.size() != count) return false;
  for (int i = 0; i < count; ++i)
    if (!ParseInt(parts[i], &out[i])) return false;
  return true;
}
}  // namespace

bool ParseRect(const QString& value, RECT* rc) {
  int v[4];
  if (!ParseInts(value, v, 4)) return false;
  *rc = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseSize(const QString& value, SIZE* size) {
  int v[2];
  if (!ParseInts(value, v, 2)) return false;
  *size = SIZE{v[0], v[1]};
  return true;
}

DWORD Color(const QString& name, const QString& value) {
  DWORD color = 0;
  if (!ParseColor(value, &color)) ReportBadValue(name, value, "a colour like #FFRRGGBB");
  return color;
}

int Int(const QString& name, const QString& value) {
  int number = 0;
  if (!ParseInt(value, &number)) ReportBadValue(name, value, "a whole number");
  return number;
}

bool Bool(const QString& name, const QString& value) {
  if (value == u"true") return true;
  if (value != u"false") ReportBadValue(name, value, "true or false");
  return false;
}

RECT Rect(const QString& name, const QString& value) {
  RECT rc{};
  if (!ParseRect(value, &rc)) ReportBadValue(name, value, "four numbers left,top,right,bottom");
  return rc;
}

SIZE Size(const QString& name, const QString& value) {
  SIZE size{};
  if (!ParseSize(value, &size)) ReportBadValue(name, value, "two numbers width,height");
  return size;
}

// An empty list is valid, and spaces around the equals sign are allowed. There are no escapes: a
// value holding one kind of quote must be wrapped in the other. Pairs read before an error stay in
// the vector, so a false result does not mean it is unchanged.
bool ParseList(const QString& list, std::vector<std::pair<QString, QString>>* pairs) {
  qsizetype i = 0;
  const qsizetype n = list.size();
  while (true) {
    while (i < n && list[i].isSpace()) ++i;
    if (i >= n) return true;
    const qsizetype nameStart = i;
    while (i < n && list[i] != u'=' && !list[i].isSpace()) ++i;
    const QString name = list.mid(nameStart, i - nameStart);
    while (i < n && list[i].isSpace()) ++i;
    if (name.isEmpty() || i >= n || list[i] != u'=') return false;
    ++i;
    while (i < n && list[i].isSpace()) ++i;
    if (i >= n || (list[i] != u'"' && list[i] != u'\'')) return false;
    const QChar quote = list[i++];
    const qsizetype valueStart = i;
    while (i < n && list[i] != quote) ++i;
    if (i >= n) return false;
    pairs->emplace_back(name, list.mid(valueStart, i - valueStart));
    ++i;
  }
}

// Words change the current flags from left to right, horizontal and vertical separately:
// "right,vcenter" replaces both, "right" alone keeps the vertical flags, and in "left,right" the
// last word wins. An unknown word is reported and the others still apply.
UINT Align(const QString& name, const QString& value, UINT current) {
  UINT style = current;
  for (const QString& word : value.split(u',', Qt::SkipEmptyParts)) {
    const QString w = word.trimmed();
    if (w == u"left")
      style = (style & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    else if (w == u"center")
      style = (style & ~(DT_LEFT | DT_RIGHT)) | DT_CENTER;
    else if (w == u"right")
      style = (style & ~(DT_LEFT | DT_CENTER)) | DT_RIGHT;
    else if (w == u"top")
      style = style & ~(DT_BOTTOM | DT_VCENTER);
    else if (w == u"vcenter")
      style = (style & ~DT_BOTTOM) | DT_VCENTER;
    else if (w == u"bottom")
      style = (style & ~DT_VCENTER) | DT_BOTTOM;
    else
      ReportBadValue(name, value, "left, center, right, top, vcenter or bottom");
  }
  return style;
}

}  // namespace dui::attr
