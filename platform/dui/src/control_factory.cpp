// Makes a built-in control from the class name a skin element gives.
#include "control_factory.h"

#include <dui/animation.h>
#include <dui/edit.h>
#include <dui/list.h>
#include <dui/rich_edit.h>
#include <dui/treeview.h>

#include <QHash>

namespace dui {

namespace {
template <typename T>
CControlUI* Make() {
  return new T;
}
}  // namespace

CControlUI* CreateBuiltInControl(const QString& tag) {
  static const QHash<QString, CControlUI* (*)()> kFactories = {
      {QStringLiteral("Control"), &Make<CControlUI>},
      {QStringLiteral("Container"), &Make<CContainerUI>},
      {QStringLiteral("VerticalLayout"), &Make<CVerticalLayoutUI>},
      {QStringLiteral("HorizontalLayout"), &Make<CHorizontalLayoutUI>},
      {QStringLiteral("TabLayout"), &Make<CTabLayoutUI>},
      {QStringLiteral("Label"), &Make<CLabelUI>},
      {QStringLiteral("Text"), &Make<CTextUI>},
      {QStringLiteral("Button"), &Make<CButtonUI>},
      {QStringLiteral("Option"), &Make<COptionUI>},
      {QStringLiteral("CheckBox"), &Make<CCheckBoxUI>},
      {QStringLiteral("Edit"), &Make<CEditUI>},
      {QStringLiteral("RichEdit"), &Make<CRichEditUI>},
      {QStringLiteral("Progress"), &Make<CProgressUI>},
      {QStringLiteral("Slider"), &Make<CSliderUI>},
      {QStringLiteral("Combo"), &Make<CComboUI>},
      {QStringLiteral("List"), &Make<CListUI>},
      {QStringLiteral("ListLabelElement"), &Make<CListLabelElementUI>},
      {QStringLiteral("ListContainerElement"), &Make<CListContainerElementUI>},
      {QStringLiteral("TreeView"), &Make<CTreeViewUI>},
      {QStringLiteral("TreeNode"), &Make<CTreeNodeUI>},
      {QStringLiteral("GifAnim"), &Make<CGifAnimUI>},
      {QStringLiteral("AnimLayout"), &Make<CAnimLayoutUI>},
  };
  const auto factory = kFactories.value(tag, nullptr);
  return factory ? factory() : nullptr;
}

}  // namespace dui
