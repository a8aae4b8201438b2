// Builds a control tree from a skin file (format described in platform/dui/skin-format.md).
#pragma once
#include <dui/control.h>

namespace dui {

class CPaintManagerUI;

// Asked for every tag the builder does not know; the class name is the tag as written.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(const QString& className) = 0;
};

class CDialogBuilder {
 public:
  // xml is a file name (relative names are looked up in the window's skin folder) or, when it
  // starts with '<', the skin text itself. Window-level settings go to manager. Null on any error;
  // GetLastErrorMessage then says what and where.
  CControlUI* Create(const QString& xml, IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                     CControlUI* parent = nullptr);
  QString GetLastErrorMessage() const;

 private:
  QString m_sError;
};

}  // namespace dui
