// The log line of a failed typed control look-up.
#include <cxxabi.h>
#include <dui/find_control.h>

#include <QDebug>
#include <cstdlib>
#include <memory>

namespace dui {

namespace {
// "dui::CButtonUI" rather than the mangled name, so the log line reads as the code does.
QString ReadableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}
}  // namespace

void ReportControlMismatch(QStringView name, const CControlUI* found, const std::type_info& wanted) {
  if (!found)
    qWarning().noquote() << "dui: the skin has no control" << name.toString() << "(wanted as"
                         << ReadableTypeName(wanted) + ")";
  else
    qWarning().noquote() << "dui: control" << name.toString() << "is a" << found->GetClass() << "not a"
                         << ReadableTypeName(wanted);
}

}  // namespace dui
