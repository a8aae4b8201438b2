// Building a 300-control window from its skin, with its first layout, against building the
// same widget tree directly in Qt.
#include "qt_application.h"
#include <dui/dui.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds one window per iteration, forces its layout, reads something back from the
// result and destroys the window with the timer paused. The skin side passes generated XML through
// a small window class to dui, while the Qt side creates matching widgets by hand. The two row
// descriptions are separate, so a control added to one has to be added to the other to keep the
// comparison even. Both sides first make sure a Qt application exists, because widgets cannot be
// created without one.
constexpr int kRows = 30;  // 10 controls a row

QString SkinOf300Controls() {
  QString skin = QStringLiteral("<Window size=\"900,1200\"><VerticalLayout inset=\"8,8,8,8\" childpadding=\"4\">");
  for (int row = 0; row < kRows; ++row) {
    // arg() replaces every %1 with the same row number, so row 29 yields the label "Row 29", the
    // button b29 and the option group g29. A group per row lets every row keep its own selected
    // option.
    skin += QStringLiteral(
                "<HorizontalLayout height=\"32\" childpadding=\"8\">"
                "<Label text=\"Row %1\" width=\"60\"/>"
                "<Button name=\"b%1\" text=\"Run\" width=\"80\" style=\"secondary\"/>"
                "<Option group=\"g%1\" text=\"A\" width=\"60\" selected=\"true\"/>"
                "<CheckBox text=\"Check\" width=\"80\"/>"
                "<Edit width=\"120\" prompttext=\"name\"/>"
                "<Combo width=\"100\"><ListLabelElement text=\"JPEG\" selected=\"true\"/></Combo>"
                "<Progress width=\"100\" height=\"6\" padding=\"0,13,0,13\" value=\"40\"/>"
                "<Slider value=\"30\"/>"
                "</HorizontalLayout>")
                .arg(row);
  }
  return skin + QStringLiteral("</VerticalLayout></Window>");
}

// GetSkinFile hands over the XML text itself, not a file name, and the skin folder is empty to go
// with it.
class BenchWindow : public dui::WindowImplBase {
 public:
  explicit BenchWindow(const QString& skin) : m_skin(skin) {}

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("BenchWindow"); }
  QString GetSkinFolder() override { return QString(); }
  QString GetSkinFile() override { return m_skin; }

 private:
  QString m_skin;
};

void BM_SkinWindowBuildAndFirstLayout(benchmark::State& state) {
  EnsureQtApplication();
  const QString skin = SkinOf300Controls();
  for (auto _ : state) {
    auto window = std::make_unique<BenchWindow>(skin);
    if (!window->Create(nullptr, QStringLiteral("bench"), dui::UI_WNDSTYLE_DIALOG, 0)) {
      state.SkipWithError("the skin did not build");
      return;
    }
    window->GetPaintManager().UpdateLayout();
    // b29 is the button of the last row, so this lookup depends on kRows being at least 30.
    benchmark::DoNotOptimize(window->GetPaintManager().FindControl(QStringLiteral("b29"))->GetPos());
    state.PauseTiming();
    window.reset();
    // processEvents alone leaves deleteLater objects queued when no event loop is running, so they
    // are sent by type here. Otherwise they could pile up from one iteration to the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  // A row counts as 10: the HorizontalLayout, its eight children and the list element inside the
  // Combo. The one extra is the VerticalLayout, giving 30 * 10 + 1 = 301.
  state.counters["controls"] = kRows * 10 + 1;
}
BENCHMARK(BM_SkinWindowBuildAndFirstLayout)->Unit(benchmark::kMillisecond);

void BM_QtWidgetTreeBuildAndFirstLayout(benchmark::State& state) {
  EnsureQtApplication();
  for (auto _ : state) {
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    for (int row = 0; row < kRows; ++row) {
      auto* line = new QWidget;
      line->setFixedHeight(32);
      auto* cells = new QHBoxLayout(line);
      cells->setSpacing(8);
      cells->addWidget(new QLabel(QStringLiteral("Row %1").arg(row)));
      cells->addWidget(new QPushButton(QStringLiteral("Run")));
      auto* option = new QRadioButton(QStringLiteral("A"));
      // Radio buttons exclude each other among siblings, and each row has its own parent widget,
      // so all 30 can stay checked.
      option->setChecked(true);
      cells->addWidget(option);
      cells->addWidget(new QCheckBox(QStringLiteral("Check")));
      auto* edit = new QLineEdit;
      edit->setPlaceholderText(QStringLiteral("name"));
      cells->addWidget(edit);
      auto* combo = new QComboBox;
      combo->addItem(QStringLiteral("JPEG"));
      cells->addWidget(combo);
      auto* progress = new QProgressBar;
      progress->setValue(40);
      cells->addWidget(progress);
      auto* slider = new QSlider(Qt::Horizontal);
      slider->setValue(30);
      cells->addWidget(slider);
      // addWidget reparents the row to the window, so resetting the window later deletes the whole
      // tree.
      column->addWidget(line);
    }
    window->resize(900, 1200);
    // The window is never shown, so the layout has to be activated by hand to be part of the timed
    // work.
    column->activate();
    benchmark::DoNotOptimize(window->childAt(100, 100));
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QtWidgetTreeBuildAndFirstLayout)->Unit(benchmark::kMillisecond);

}  // namespace
