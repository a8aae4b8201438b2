// Shared parts of the batch window tests.
#include "batch_window_test_base.h"

#include <algorithm>

#include <win/messages.h>

#include "foundation/page_list.h"

namespace batch_test {

// Carries out the shared steps of the window tests: it makes pages, answers the window's
// questions, drives controls by name and judges what a stopped run left on disk. Clicks go in as
// notifications through the paint manager, and answers are read from the fixture's own fields. The
// page list is global, so it is cleared here to keep one test's pages from reaching the next.
BatchWindowTest::~BatchWindowTest() { g_vecImageUnits.clear(); }

// The lambdas keep this and read chosen and answer when called, so a test can change them between
// two clicks; an empty chosen counts as a cancelled choice.
BatchToolHooks BatchWindowTest::MakeHooks() {
  BatchToolHooks hooks;
  hooks.chooseFolder = [this](std::u16string& folder) {
    folder = chosen;
    return chosen.empty() ? 0 : 1;
  };
  hooks.messageBox = [this](const QString& text, bool) {
    asked.push_back(text);
    return answer;
  };
  return hooks;
}

std::vector<std::filesystem::path> BatchWindowTest::MakePages(const std::vector<std::pair<std::string, PageKind>>& made,
                                                              int quality, int width, int height) {
  std::vector<std::filesystem::path> files;
  for (const auto& [name, kind] : made) {
    files.push_back(pages.path() / name);
    MakePage(files.back(), kind, width, height);
  }
  FillPageList(list, files, quality);
  return files;
}

std::vector<std::pair<std::string, PageKind>> BatchWindowTest::ManyPages(int count) {
  std::vector<std::pair<std::string, PageKind>> made;
  // Starting at 100 keeps three digits, so names sort in page order for up to 900 pages.
  for (int i = 0; i < count; ++i) made.emplace_back("p" + std::to_string(100 + i) + ".jpg", PageKind::kColour);
  return made;
}

std::vector<std::string> BatchWindowTest::Md5s(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> sums;
  for (const auto& file : files) sums.push_back(Md5(file));
  return sums;
}

void BatchWindowTest::ExpectStoppedRunLeftPagesWhole(const std::vector<std::filesystem::path>& files,
                                                     const std::vector<std::string>& before,
                                                     const std::vector<std::string>& entries, const StopPlan& plan) {
  std::size_t changed = 0;
  // With 3 shares, share 1 walks pages 1, 4, 7 and so on; after its first unchanged page none may
  // have changed.
  for (std::size_t share = 0; share < plan.shares; ++share) {
    bool stopped = false;
    for (std::size_t i = share; i < files.size(); i += plan.shares) {
      // Tested first: such a page stays unchanged without any stop and would otherwise set
      // stopped.
      if (plan.failing.count(i) != 0) {
        EXPECT_EQ(Md5(files[i]), before[i]) << files[i];
        continue;
      }
      if (Md5(files[i]) == before[i]) {
        stopped = true;
        continue;
      }
      ++changed;
      EXPECT_TRUE(DecodesCleanly(files[i])) << files[i];
      EXPECT_FALSE(stopped) << files[i] << ": a page after the stop changed";
    }
  }
  // Done pages may include failing ones: 3 done with 1 failing still need 2 changed. The
  // subtraction is unsigned, so doneBefore must not be below the number failing.
  EXPECT_GE(changed, static_cast<std::size_t>(plan.doneBefore) - plan.failing.size());
  EXPECT_LT(changed, files.size() - plan.failing.size()) << "the run stopped";
  // An empty name set returns every entry; both lists are sorted because directory order is
  // unspecified.
  std::vector<std::string> after = StrayFiles(pages.path(), {});
  std::vector<std::string> expected = entries;
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected) << "no temporary file is left";
}

void BatchWindowTest::SystemClose(HWND window) { win::send_message(window, dui::WM_SYSCOMMAND, dui::SC_CLOSE, 0); }

void BatchWindowTest::Click(dui::CPaintManagerUI& pm, const QString& name) {
  dui::CControlUI* control = pm.FindControl(name);
  ASSERT_NE(control, nullptr) << name.toStdString();
  pm.SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_CLICK));
}

void BatchWindowTest::Type(dui::CPaintManagerUI& pm, const QString& name, const QString& text) {
  dui::CControlUI* field = pm.FindControl(name);
  ASSERT_NE(field, nullptr) << name.toStdString();
  field->SetText(text);
  pm.SendNotify(field, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
}

QString BatchWindowTest::Text(dui::CPaintManagerUI& pm, const QString& name) {
  dui::CControlUI* control = pm.FindControl(name);
  return control != nullptr ? control->GetText() : QStringLiteral("<missing>");
}

bool BatchWindowTest::Enabled(dui::CPaintManagerUI& pm, const QString& name) {
  dui::CControlUI* control = pm.FindControl(name);
  // A missing control counts as disabled, so a false result does not prove that it exists.
  return control != nullptr && control->IsEnabled();
}

bool BatchWindowTest::Visible(dui::CPaintManagerUI& pm, const QString& name) {
  dui::CControlUI* control = pm.FindControl(name);
  return control != nullptr && control->IsVisible();
}

}  // namespace batch_test
