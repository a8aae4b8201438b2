// Building the main window's skin2.xml to its first layout against building the same control tree
// with dui's classes directly: the window-level part (size, fonts, styles) and the root come from
// a skin of their own on both sides, the controls below the root from the skin file or from code.
// Run under Xvfb or with QT_QPA_PLATFORM=offscreen.
#include "qt_application.h"
#include <benchmark/benchmark.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/edit.h>
#include <dui/list.h>
#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <dui/window.h>
#include <skin_folder.h>

#include <QApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

#include "controls/file_list.h"
#include "controls/shared_controls.h"
#include "support/bench_timing.h"

namespace {

using bench_timing::median;
using bench_timing::seconds_of;

// One control of the skin: its tag, its attributes in the skin's order (the style first, as the
// builder applies it) and its children.
struct Node {
  QString tag;
  std::vector<std::pair<QString, QString>> attributes;
  std::vector<Node> children;
};

// Every attribute brings its own leading space, so the result can be put straight after a tag
// name, and an element without attributes gives an empty string. The reader hands values over
// unescaped, so they are escaped again: a text of A&B comes out as A&amp;B.
QString Attributes(const QXmlStreamAttributes& attributes) {
  QString text;
  for (const QXmlStreamAttribute& a : attributes) {
    // The two-argument form of arg() fills both places in one pass, so a value that itself
    // contains %1 or %2 stays as it is.
    text += QStringLiteral(" %1=\"%2\"").arg(a.name().toString(), a.value().toString().toHtmlEscaped());
  }
  return text;
}

// Expects the reader on a start element and returns with the matching end element consumed, so the
// caller's next readNextStartElement() finds the following sibling. The children are read by
// recursion.
Node ReadNode(QXmlStreamReader& reader) {
  Node node{reader.name().toString(), {}, {}};
  const QXmlStreamAttributes attributes = reader.attributes();
  if (attributes.hasAttribute(QLatin1String("style"))) {
    node.attributes.emplace_back(QStringLiteral("style"), attributes.value(QLatin1String("style")).toString());
  }
  for (const QXmlStreamAttribute& a : attributes) {
    const QString name = a.name().toString();
    // The style already stands at the front; without this it would be applied a second time, after
    // attributes that may differ from it.
    if (name == u"style") continue;
    QString value = a.value().toString();
    // Translated while reading, before the benchmark loop, so the direct build is not charged for
    // it.
    if (name == u"text" || name == u"tooltip") value = dui::CPaintManagerUI::TranslateText(value);
    node.attributes.emplace_back(name, value);
  }
  while (reader.readNextStartElement()) node.children.push_back(ReadNode(reader));
  return node;
}

// skin2.xml split into the window-level skin with an empty root and the controls below the root.
struct SplitSkin {
  QString file;
  // Skin XML as text, not a path: the Window element with its fonts, styles and defaults, and the
  // root without children.
  QString header;
  // Stays empty when the file cannot be opened or does not start with a Window element; the
  // benchmark takes that as its sign to stop.
  std::vector<Node> controls;
  int count = 0;
};

// Counts whole subtrees: one node with two leaf children gives 3, an empty list 0.
int CountNodes(const std::vector<Node>& nodes) {
  int count = 0;
  for (const Node& node : nodes) count += 1 + CountNodes(node.children);
  return count;
}

SplitSkin ReadSkin() {
  SplitSkin skin;
  skin.file = QStringLiteral(ORVEX_PROGRAM_DIR "/") + SkinFolderOfLanguage(u"") + QStringLiteral("skin2.xml");
  QFile file(skin.file);
  if (!file.open(QIODevice::ReadOnly)) return skin;
  QXmlStreamReader reader(&file);
  if (!reader.readNextStartElement() || reader.name() != u"Window") return skin;
  skin.header = QStringLiteral("<Window%1>").arg(Attributes(reader.attributes()));
  while (reader.readNextStartElement()) {
    const QString tag = reader.name().toString();
    if (tag == u"Font" || tag == u"Style" || tag == u"Default") {
      skin.header += QStringLiteral("<%1%2/>").arg(tag, Attributes(reader.attributes()));
      // Moves on to the end of this element. Otherwise the next readNextStartElement() would meet
      // that end tag, return false and finish the loop after the first Font, before the root was
      // reached.
      reader.skipCurrentElement();
      continue;
    }
    // Any other tag is taken for the root: it goes into the header childless and its children into
    // the controls. The inner loop also consumes the root's end tag, which lets the outer one go
    // on.
    skin.header += QStringLiteral("<%1%2/>").arg(tag, Attributes(reader.attributes()));
    while (reader.readNextStartElement()) skin.controls.push_back(ReadNode(reader));
  }
  skin.header += QStringLiteral("</Window>");
  // The root is not among the controls, hence the one added.
  skin.count = CountNodes(skin.controls) + 1;
  return skin;
}

// The caller receives a bare pointer and has to hand it to a container. The result is never null:
// a tag that neither this list nor CreateSharedControl knows becomes a plain CControlUI.
dui::CControlUI* MakeControl(const QString& tag) {
  if (tag == u"Button") return new dui::CButtonUI;
  if (tag == u"Option") return new dui::COptionUI;
  if (tag == u"HorizontalLayout") return new dui::CHorizontalLayoutUI;
  if (tag == u"VerticalLayout") return new dui::CVerticalLayoutUI;
  if (tag == u"Label") return new dui::CLabelUI;
  if (tag == u"Text") return new dui::CTextUI;
  if (tag == u"Slider") return new dui::CSliderUI;
  if (tag == u"Edit") return new dui::CEditUI;
  if (tag == u"List") return new dui::CListUI;
  if (tag == QLatin1String(kFileListTag)) return new CMyDuiListviewUI;
  if (dui::CControlUI* shared = CreateSharedControl(tag)) return shared;
  return new dui::CControlUI;
}

// Builds depth first: a control is added, given its manager and parent, then its attributes, and
// only then its children. The parent must offer the Container interface whenever there are nodes
// to add, because the pointer is used directly.
void AddControls(dui::CPaintManagerUI& manager, dui::CControlUI* parent, const std::vector<Node>& nodes) {
  auto* container = static_cast<dui::CContainerUI*>(parent->GetInterface(QStringLiteral("Container")));
  for (const Node& node : nodes) {
    dui::CControlUI* control = MakeControl(node.tag);
    container->Add(control);
    control->SetManager(&manager, parent, false);
    for (const auto& [name, value] : node.attributes) control->SetAttribute(name, value);
    if (!node.children.empty()) AddControls(manager, control, node.children);
  }
}

class SkinWindow : public dui::WindowImplBase {
 public:
  // Takes either a skin file's path or the skin's XML text, so the same window class serves both
  // sides of the comparison.
  explicit SkinWindow(QString skin) : m_skin(std::move(skin)) {}

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SkinBenchWindow"); }
  // ReadSkin has already joined the folder and the file name, so there is nothing to put in front.
  QString GetSkinFolder() override { return QString(); }
  QString GetSkinFile() override { return m_skin; }
  // Must agree with MakeControl on the file list and the shared controls, or the two trees would
  // consist of different classes.
  dui::CControlUI* CreateControl(const QString& className) override {
    return className == QLatin1String(kFileListTag) ? new CMyDuiListviewUI : CreateSharedControl(className);
  }

 private:
  QString m_skin;
};

// A tree without pic_list gives an all-zero rectangle, which the benchmark's width check then
// turns down.
RECT ListPosition(SkinWindow& window) {
  const dui::CControlUI* list = window.GetPaintManager().FindControl(QStringLiteral("pic_list"));
  return list ? list->GetPos() : RECT{0, 0, 0, 0};
}

void Discard(std::unique_ptr<SkinWindow>& window) {
  window.reset();
  // processEvents() alone does not deliver deferred deletions when no event loop is running, so
  // they are sent explicitly. This way one window's leftovers are not worked off during the next
  // measurement.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Google Benchmark's own time covers the skin-file side, as the direct build runs while timing is
// paused. The counters come from the separately measured seconds of both sides.
void BM_SkinBuildToFirstLayout(benchmark::State& state) {
  EnsureQtApplication("offscreen", ORVEX_PROGRAM_DIR "/");
  const SplitSkin skin = ReadSkin();
  if (skin.controls.empty()) {
    state.SkipWithError("skin2.xml not found");
    return;
  }
  std::vector<double> built, direct;
  for (auto _ : state) {
    std::unique_ptr<SkinWindow> window;
    built.push_back(seconds_of([&] {
      window = std::make_unique<SkinWindow>(skin.file);
      window->Create(nullptr, QStringLiteral("bench"), dui::UI_WNDSTYLE_FRAME, 0);
      window->GetPaintManager().UpdateLayout();
    }));
    // Read now, since Discard destroys the window and its controls before the comparison.
    const RECT builtList = ListPosition(*window);
    state.PauseTiming();
    Discard(window);
    direct.push_back(seconds_of([&] {
      window = std::make_unique<SkinWindow>(skin.header);
      window->Create(nullptr, QStringLiteral("bench"), dui::UI_WNDSTYLE_FRAME, 0);
      dui::CPaintManagerUI& manager = window->GetPaintManager();
      // Create has to come first, because the root that receives the controls comes from the
      // header skin.
      AddControls(manager, manager.GetRoot(), skin.controls);
      // As attaching a built tree does: names and managers of every control.
      manager.InitControls(manager.GetRoot());
      manager.UpdateLayout();
    }));
    const RECT directList = ListPosition(*window);
    Discard(window);
    // The same tree lays the page list out in the same place.
    if (builtList.left != directList.left || builtList.top != directList.top || builtList.right != directList.right ||
        builtList.bottom != directList.bottom || builtList.right <= builtList.left) {
      // A list without width ends here too: if both trees lacked pic_list, their zero rectangles
      // would be equal and the comparison alone would pass.
      state.SkipWithError("the trees differ");
      return;
    }
    state.ResumeTiming();
  }
  state.counters["controls"] = skin.count;
  state.counters["floor_ms"] = median(direct) * 1000;
  // A value of 1.2 means that building from the skin file takes 20 % longer than building
  // directly.
  state.counters["x_floor"] = median(built) / median(direct);
}
BENCHMARK(BM_SkinBuildToFirstLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
