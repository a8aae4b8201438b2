// Makes a built-in control from the class name a skin element gives.
#include "control_factory.h"

#include <dui/animation.h>
#include <dui/edit.h>
#include <dui/list.h>
#include <dui/rich_edit.h>
#include <dui/treeview.h>

#include <QLatin1StringView>

namespace dui {

namespace {
// Turns a skin's tag into a new control through a fixed table that pairs each tag with an instance
// of this template. The template gives the different constructors one common signature, so the
// table can hold them as plain function pointers. The object comes from new and passes to the
// caller, who must see to its deletion.
template <typename T>
CControlUI* Make() {
  return new T;
}
}  // namespace

CControlUI* CreateBuiltInControl(const QString& tag) {
  // A skin names few distinct tags; a scan that compares lengths first beats hashing every tag.
  struct Factory {
    QLatin1StringView tag;
    CControlUI* (*make)();
  };
  // Built at compile time, so a lookup allocates nothing. A new entry needs a type that derives
  // from CControlUI and can be constructed without arguments. On a duplicate tag the first entry
  // would win.
  static constexpr Factory kFactories[] = {
      {QLatin1StringView("Control"), &Make<CControlUI>},
      {QLatin1StringView("Container"), &Make<CContainerUI>},
      {QLatin1StringView("VerticalLayout"), &Make<CVerticalLayoutUI>},
      {QLatin1StringView("HorizontalLayout"), &Make<CHorizontalLayoutUI>},
      {QLatin1StringView("TabLayout"), &Make<CTabLayoutUI>},
      {QLatin1StringView("Label"), &Make<CLabelUI>},
      {QLatin1StringView("Text"), &Make<CTextUI>},
      {QLatin1StringView("Button"), &Make<CButtonUI>},
      {QLatin1StringView("Option"), &Make<COptionUI>},
      {QLatin1StringView("CheckBox"), &Make<CCheckBoxUI>},
      {QLatin1StringView("Edit"), &Make<CEditUI>},
      {QLatin1StringView("RichEdit"), &Make<CRichEditUI>},
      {QLatin1StringView("Progress"), &Make<CProgressUI>},
      {QLatin1StringView("Slider"), &Make<CSliderUI>},
      {QLatin1StringView("Combo"), &Make<CComboUI>},
      {QLatin1StringView("List"), &Make<CListUI>},
      {QLatin1StringView("ListLabelElement"), &Make<CListLabelElementUI>},
      {QLatin1StringView("ListContainerElement"), &Make<CListContainerElementUI>},
      {QLatin1StringView("TreeView"), &Make<CTreeViewUI>},
      {QLatin1StringView("TreeNode"), &Make<CTreeNodeUI>},
      {QLatin1StringView("GifAnim"), &Make<CGifAnimUI>},
      {QLatin1StringView("AnimLayout"), &Make<CAnimLayoutUI>},
  };
  // For "Edit", the six entries before "Text" differ in length and are skipped, "Text" is compared
  // and fails, and "Edit" then matches.
  for (const Factory& factory : kFactories)
    if (factory.tag.size() == tag.size() && factory.tag == tag) return factory.make();
  return nullptr;
}

}  // namespace dui
