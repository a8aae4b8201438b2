// The options dialog offscreen: its start and the order of its page switches, each selector's
// page, the options it fills, the e-mail edit, the choices written at once and on closing, the
// resolution rule, the language question, and screenshots of the eight pages.
#include "foundation/translate_xml.h"
#include "online/online_messages.h"
#include "settings_test_fixture.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace settings_test;
using startup_test::SaveScreenshot;

// Drives the options dialog by the control names of its skin and compares the visible page, the
// program's global values and the stored settings read back with Setting. The globals are the
// input: a test sets them before it opens the dialog, which fills its controls from them. Some
// choices are written on the click, others only when the dialog closes, so tests of the latter end
// it through its close button. ShowModal, the folder chooser and the message box hold up the
// caller, so their answer is always arranged before the call that opens them.
const char16_t* const kPages[] = {u"Set_System_SoftwareVersion", u"Set_System_LanguageSet", u"Set_System_Help",
                                  u"Set_Scanner_FrequencySet",   u"Set_Saving_Path",        u"Set_System_Privacy",
                                  u"Set_System_PicStorageType",  u"Set_Scanner_DPI"};

// Gives the visible pages in the order of kPages. Comparing the whole list with one name checks
// both that this page shows and that no other does. A page missing from the skin counts as not
// shown; the skin test is what reports it.
std::vector<std::u16string> ShownPages(ObservedSettingDialog& dialog) {
  std::vector<std::u16string> shown;
  for (const char16_t* page : kPages) {
    dui::CControlUI* control = dui::FindControlAs<dui::CControlUI>(dialog.GetPaintManager(), page);
    if (control && control->IsVisible()) shown.emplace_back(page);
  }
  return shown;
}

using SettingsDialog = SettingsTest;

// Every control the dialog looks up is in its skin, with the class the code takes it as.
TEST_F(SettingsDialog, SkinHasEveryNamedControlWithItsClass) {
  ObservedSettingDialog dialog;
  Open(dialog);
  // A null control means that the name is missing or has another class. The check does not stop
  // the test, so one run reports every such name.
  const auto has = [&dialog](auto* control, const char16_t* name) {
    EXPECT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
  };
  for (const char16_t* name : {u"Settings_System",
                               u"Settings_Scanner",
                               u"Settings_System_SoftwareVersion",
                               u"Settings_System_LanguageSet",
                               u"Settings_System_HelpUpdate",
                               u"Settings_System_Privacy",
                               u"Settings_Scanner_FrequencySet",
                               u"Settings_System_PicStorageType",
                               u"Settings_Scanner_Path",
                               u"Settings_Scanner_DPI",
                               u"Settings_System_FirmwareVersion",
                               u"AllowNetRequest",
                               u"Frequency_50HZ",
                               u"Frequency_60HZ",
                               u"Set_System_PicStorageQuality_low",
                               u"Set_System_PicStorageQuality_Middle",
                               u"Set_System_PicStorageQuality_high",
                               u"Auto_Page_Break",
                               u"Set_Page_Smart_Cut_Positive",
                               u"Set_Page_Smart_Cut_Reverse"})
    has(Find<dui::COptionUI>(dialog, name), name);
  for (const char16_t* name :
       {u"closebtn", u"SoftwareVersionUpdate", u"SoftwareVersionUpdateBreak", u"LanguageSetBtn", u"btnUpdataEMail",
        u"TechnicalSupportBtn", u"PrivacyStatement", u"Frequency_50HZ2", u"Frequency_60HZ2", u"SelectPath",
        u"OnlineDetectionUpdateConfirmBtn", u"OnlineDetectionUpdateConfirmBtnOK", u"OnlineDetectionUpdateRetryBtn"})
    has(Find<dui::CButtonUI>(dialog, name), name);
  for (const char16_t* name :
       {u"SoftwareVerNum", u"lab_Path", u"Set_System_PicStorageType_jpg", u"FirmwareVersionNum",
        u"FirmwareVersionCheckingLocal", u"FirmwareVersionNoConnect", u"OnlineDetectionUpdatePromptInfo"})
    has(Find<dui::CLabelUI>(dialog, name), name);
  for (const char16_t* name : {u"Set_System_HelpUpdate2_Slider", u"OnlineDetectionUpdateSlider"})
    has(Find<dui::CProgressUI>(dialog, name), name);
  for (const char16_t* name : {u"edtEmail", u"Set_Scanner_DPI_Other_Edit"}) has(Find<dui::CEditUI>(dialog, name), name);
  has(Find<dui::CComboUI>(dialog, u"Language_Combo"), u"Language_Combo");
  // Pages are asked for as plain controls: the tests only need them to exist and to be shown or
  // hidden.
  for (const char16_t* name : kPages) has(Find(dialog, name), name);
  for (const char16_t* name : {u"Update1", u"Update2", u"verEmailSetting", u"Set_Scanner_Page_Smart_Cut",
                               u"Set_System_FirmwareVersion", u"OnlineDetectionUpdate", u"OnlineDetectionUpdateTemp"})
    has(Find(dialog, name), name);
}

TEST_F(SettingsDialog, OpensOnTheSoftwarePageThroughTheQueuedSwitch) {
  ObservedSettingDialog dialog;
  Open(dialog);
  // windowinit runs to its end before the queued switch to the software page.
  const auto init = std::find(dialog.seen.begin(), dialog.seen.end(), QStringLiteral("windowinit "));
  const auto software = std::find(dialog.seen.begin(), dialog.seen.end(),
                                  QStringLiteral("selectchanged Settings_System_SoftwareVersion"));
  ASSERT_NE(init, dialog.seen.end());
  // A switch that never came would also satisfy this, as the end of the list lies behind init. The
  // page check that follows covers that case.
  EXPECT_LT(init, software);
  EXPECT_EQ(ShownPages(dialog), std::vector<std::u16string>{u"Set_System_SoftwareVersion"});
  EXPECT_TRUE(IsSelected(dialog, u"Settings_System"));
  EXPECT_FALSE(IsSelected(dialog, u"Settings_Scanner"));
  EXPECT_TRUE(IsSelected(dialog, u"Settings_System_SoftwareVersion"));
  EXPECT_TRUE(IsShown(dialog, u"Update1"));
  EXPECT_FALSE(IsShown(dialog, u"Update2"));

  // Network use is off: the version at once, no check, the update button off.
  EXPECT_EQ(Find<dui::CLabelUI>(dialog, u"SoftwareVerNum")->GetText(), QStringLiteral("当前版本 ：1.0.241126"));
  auto* update = Find<dui::CButtonUI>(dialog, u"SoftwareVersionUpdate");
  // Both are checked because they are separate states: a button that is shown again must not be
  // usable by that alone.
  EXPECT_FALSE(update->IsVisible());
  EXPECT_FALSE(update->IsEnabled());

  EXPECT_EQ(Find<dui::CLabelUI>(dialog, u"lab_Path")->GetText(), QString::fromStdU16String(g_appPaths.scanSaveFolder));
  EXPECT_FALSE(IsSelected(dialog, u"Auto_Page_Break"));
  // Selected although hidden while automatic page break is off. The hidden choice still counts: on
  // closing it is stored as 1.
  EXPECT_TRUE(IsSelected(dialog, u"Set_Page_Smart_Cut_Positive"));
  EXPECT_FALSE(IsSelected(dialog, u"Set_Page_Smart_Cut_Reverse"));
  EXPECT_FALSE(Find(dialog, u"Set_Page_Smart_Cut_Positive")->IsVisible());
  EXPECT_FALSE(Find(dialog, u"Set_Page_Smart_Cut_Reverse")->IsVisible());
  EXPECT_FALSE(Find(dialog, u"verEmailSetting")->IsVisible()) << "a device without the region flag";
  EXPECT_FALSE(IsSelected(dialog, u"AllowNetRequest"));
  // The default resolution of the model for the full capture width.
  EXPECT_EQ(Find<dui::CEditUI>(dialog, u"Set_Scanner_DPI_Other_Edit")->GetText(),
            QString::number(CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0)));
}

TEST_F(SettingsDialog, FromTheScanWindowTheSystemSelectorsAreHiddenAndThePicturePageStays) {
  ObservedSettingDialog scanWindow;  // any window stands in for the scan window's handle
  // The window must exist before the dialog is constructed, since its handle is an argument of the
  // constructor.
  ASSERT_NE(scanWindow.Create(nullptr, QString(), kModelessStyle, 0), nullptr);
  ObservedSettingDialog dialog(nullptr, scanWindow.GetHWND());
  // The page asked for is reached by a second switch, behind the usual one to the software page.
  Open(dialog, QStringLiteral("Settings_System_PicStorageType"));
  // Both queued switches ran, the software page's first.
  EXPECT_TRUE(dialog.HasSeen(QStringLiteral("selectchanged Settings_System_SoftwareVersion")));
  for (const char16_t* hidden : {u"Settings_System", u"Settings_System_SoftwareVersion", u"Settings_System_LanguageSet",
                                 u"Settings_System_HelpUpdate", u"Settings_System_Privacy"})
    EXPECT_FALSE(IsShown(dialog, hidden)) << QString::fromUtf16(hidden).toStdString();
  // The later switch wins, and hiding the system selectors does not bring the software page back.
  EXPECT_EQ(ShownPages(dialog), std::vector<std::u16string>{u"Set_System_PicStorageType"});
  EXPECT_TRUE(IsSelected(dialog, u"Settings_Scanner"));
  EXPECT_TRUE(IsSelected(dialog, u"Settings_System_PicStorageType"));
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("settings_from_scan_window"), QStringLiteral("online"));
}

TEST_F(SettingsDialog, EachSelectorShowsItsPageAndTheUpdatePanelsFollowTheRules) {
  g_bOverseasDevice = 1;  // the e-mail settings show
  ObservedSettingDialog dialog;
  Open(dialog);
  // What a selector does to the two update panels: kBothHidden hides both, kIdleShown shows
  // Update1 and hides Update2, and kLeft touches neither, so that they keep whatever state they
  // had.
  enum Panels {
    kBothHidden,
    kIdleShown,
    kLeft
  };
  // The software selector comes last because the dialog opens with it selected; after the other
  // rows, clicking it is a real change.
  const struct {
    const char16_t* selector;
    const char16_t* group;
    const char16_t* page;
    Panels panels;
    const char* screenshot;
  } cases[] = {
      {u"Settings_System_LanguageSet", u"Settings_System", u"Set_System_LanguageSet", kBothHidden, "settings_language"},
      {u"Settings_System_HelpUpdate", u"Settings_System", u"Set_System_Help", kBothHidden, "settings_email"},
      {u"Settings_System_Privacy", u"Settings_System", u"Set_System_Privacy", kLeft, "settings_privacy"},
      {u"Settings_Scanner_FrequencySet", u"Settings_Scanner", u"Set_Scanner_FrequencySet", kBothHidden,
       "settings_frequency"},
      {u"Settings_System_PicStorageType", u"Settings_Scanner", u"Set_System_PicStorageType", kLeft, "settings_quality"},
      {u"Settings_Scanner_Path", u"Settings_Scanner", u"Set_Saving_Path", kBothHidden, "settings_folder"},
      {u"Settings_Scanner_DPI", u"Settings_Scanner", u"Set_Scanner_DPI", kBothHidden, "settings_resolution"},
      {u"Settings_System_SoftwareVersion", u"Settings_System", u"Set_System_SoftwareVersion", kIdleShown,
       "settings_software"},
  };
  for (const auto& one : cases) {
    const std::string name = QString::fromUtf16(one.selector).toStdString();
    // The panels start from a state the row must change (or leave).
    Find(dialog, u"Update1")->SetVisible(false);
    // Update1 off and Update2 on is a state that neither kBothHidden nor kIdleShown may leave.
    // Only a kLeft row may end with it, so the three outcomes cannot be confused.
    Find(dialog, u"Update2")->SetVisible(true);
    Click(dialog, one.selector);
    EXPECT_EQ(ShownPages(dialog), std::vector<std::u16string>{one.page}) << name;
    EXPECT_TRUE(IsSelected(dialog, one.group)) << name;
    EXPECT_TRUE(IsSelected(dialog, one.selector)) << name;
    // For kLeft this expects Update1 still hidden, as set before the click.
    EXPECT_EQ(Find(dialog, u"Update1")->IsOwnVisible(), one.panels == kIdleShown) << name;
    EXPECT_EQ(Find(dialog, u"Update2")->IsOwnVisible(), one.panels == kLeft) << name;
    // Puts back an ordinary state for the screenshot, as a kLeft row still has the panels the
    // wrong way round.
    Find(dialog, u"Update2")->SetVisible(false);
    if (one.panels == kLeft) Find(dialog, u"Update1")->SetVisible(true);
    SaveScreenshot(dialog.GetPaintManager(), QString::fromLatin1(one.screenshot), QStringLiteral("online"));
  }
}

TEST_F(SettingsDialog, LanguageListQualityAndFrequencyFollowTheProgramValues) {
  ASSERT_GE(g_vecLanguageNames.size(), 2u);
  // Values outside the known ones fall back: quality 9 selects the middle option, and the
  // frequencies 7 and 0 select 50 Hz. Only 2 selects 60 Hz.
  const struct {
    int quality;
    const char16_t* qualityOption;
    int frequency;
    const char16_t* frequencyOption;
    std::u16string language;
  } cases[] = {
      {1, u"Set_System_PicStorageQuality_low", 1, u"Frequency_50HZ", u"eng"},
      {2, u"Set_System_PicStorageQuality_Middle", 2, u"Frequency_60HZ", u"zho"},
      {3, u"Set_System_PicStorageQuality_high", 7, u"Frequency_50HZ", u"eng"},
      {9, u"Set_System_PicStorageQuality_Middle", 0, u"Frequency_50HZ", u"zho"},
  };
  for (const auto& one : cases) {
    // Set before the dialog is made, since it reads them while it opens. Each row has a dialog of
    // its own for that reason.
    g_nStorageQuality = one.quality;
    g_nPowerLineFrequency = one.frequency;
    g_strLanguageCode = one.language;
    ObservedSettingDialog dialog;
    Open(dialog);
    for (const char16_t* option : {u"Set_System_PicStorageQuality_low", u"Set_System_PicStorageQuality_Middle",
                                   u"Set_System_PicStorageQuality_high", u"Frequency_50HZ", u"Frequency_60HZ"}) {
      // Compares the text through a string view; comparing two char16_t pointers would compare
      // addresses.
      const bool expected =
          option == std::u16string_view(one.qualityOption) || option == std::u16string_view(one.frequencyOption);
      EXPECT_EQ(IsSelected(dialog, option), expected) << one.quality << " " << QString::fromUtf16(option).toStdString();
    }
    auto* combo = Find<dui::CComboUI>(dialog, u"Language_Combo");
    // Stops on a wrong count, because the loop below uses each item without a check.
    ASSERT_EQ(combo->GetCount(), static_cast<int>(g_vecLanguageNames.size()));
    for (std::size_t i = 0; i < g_vecLanguageNames.size(); ++i)
      EXPECT_EQ(combo->GetItemAt(static_cast<int>(i))->GetText(), QString::fromStdU16String(g_vecLanguageNames[i]));
    // Names and codes are parallel lists: the position of the code is also the row of its name in
    // the combo box.
    const auto code = std::find(g_vecLanguageCodes.begin(), g_vecLanguageCodes.end(), one.language);
    EXPECT_EQ(combo->GetCurSel(), code - g_vecLanguageCodes.begin());
  }
}

TEST_F(SettingsDialog, FrequencyClicksSetTheValueAndTheTextButtonsMoveTheSelection) {
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_Scanner_FrequencySet");
  // This is the text beside the option, a button of its own. It has to move the selection as well
  // as set the value.
  Click(dialog, u"Frequency_60HZ2");
  EXPECT_EQ(g_nPowerLineFrequency, 2);
  EXPECT_TRUE(IsSelected(dialog, u"Frequency_60HZ"));
  EXPECT_FALSE(IsSelected(dialog, u"Frequency_50HZ"));
  // Now the option itself, which must have the same effect as its text. The values are 1 for 50 Hz
  // and 2 for 60 Hz.
  Click(dialog, u"Frequency_50HZ");
  EXPECT_EQ(g_nPowerLineFrequency, 1);
  EXPECT_TRUE(IsSelected(dialog, u"Frequency_50HZ"));
}

TEST_F(SettingsDialog, EMailEditPlaceholderColoursAndTheButtonRule) {
  g_bOverseasDevice = 1;
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_System_HelpUpdate");
  auto* edit = Find<dui::CEditUI>(dialog, u"edtEmail");
  auto* button = Find<dui::CButtonUI>(dialog, u"btnUpdataEMail");
  // The hint is ordinary text in the edit, so GetText returns it. That is why the button must stay
  // off here, and why focus has to remove the hint and bring it back.
  EXPECT_EQ(edit->GetText(), QStringLiteral("请输入邮箱地址"));
  EXPECT_FALSE(button->IsEnabled());

  // The focus messages are sent directly, so the test does not depend on the window really getting
  // the focus offscreen.
  dialog.GetPaintManager().SendNotify(edit, QStringLiteral("setfocus"));
  EXPECT_EQ(edit->GetText(), QString());
  EXPECT_EQ(edit->GetTextColor(), 0xFF000000u);
  dialog.GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
  EXPECT_EQ(edit->GetText(), QStringLiteral("请输入邮箱地址"));
  // An edit that was left has this grey; a stored address filled in by the dialog has a slightly
  // different one, checked further below.
  EXPECT_EQ(edit->GetTextColor(), 0xFFAAABB0u);

  // 248 letters and the eight characters of the ending make 256, the longest address accepted. One
  // more letter gives 257 and turns the button off.
  const QString local256 = QString(256 - 8, u'a') + QStringLiteral("@b.cd.ef");
  ASSERT_EQ(local256.size(), 256);
  // Dots, underscores and hyphens are allowed before the @, but a plus sign or a letter outside
  // ASCII is not, and the domain needs a dot.
  const struct {
    QString text;
    bool enabled;
  } cases[] = {
      {QStringLiteral("reader@example.org"), true},
      {QStringLiteral("first.last_2-x@mail.example.co"), true},
      {QStringLiteral("reader@example"), false},
      {QStringLiteral("reader+tag@example.org"), false},
      {QStringLiteral("读者@example.org"), false},
      {QString(), false},
      {local256, true},
      {u'a' + local256, false},
  };
  for (const auto& one : cases) {
    // Typed as the user types: a pasted text, or a last character taken back.
    edit->GetNativeEdit()->clear();
    // Inserting nothing into an empty edit would report no change, so the empty case types an x
    // and takes it back.
    edit->GetNativeEdit()->insert(one.text.isEmpty() ? QStringLiteral("x") : one.text);
    if (one.text.isEmpty()) QTest::keyClick(edit->GetNativeEdit(), Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), one.text);
    EXPECT_EQ(button->IsEnabled(), one.enabled) << one.text.toStdString();
  }

  // A stored address shows in its own colour; leaving it unchanged keeps the left colour.
  g_strTrainingEMail = u"reader@example.org";
  // Leaving the page and coming back makes the dialog fill the edit again, now from the stored
  // address.
  Click(dialog, u"Settings_System_Privacy");
  Click(dialog, u"Settings_System_HelpUpdate");
  EXPECT_EQ(edit->GetText(), QStringLiteral("reader@example.org"));
  EXPECT_EQ(edit->GetTextColor(), 0xFFA9ABB3u);
  dialog.GetPaintManager().SendNotify(edit, QStringLiteral("setfocus"));
  // Focus clears only the hint; a real address stays and just changes colour.
  EXPECT_EQ(edit->GetText(), QStringLiteral("reader@example.org"));
  EXPECT_EQ(edit->GetTextColor(), 0xFF000000u);
  dialog.GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
  EXPECT_EQ(edit->GetTextColor(), 0xFFAAABB0u);
}

TEST_F(SettingsDialog, NetworkPermissionIsWrittenAtOnce) {
  g_nAllowNetwork = 1;
  // The global and the stored value both start at 1, so that the first click has to change both.
  g_conctrlIni.SetInt(u"SettingInfo", u"AllowNetwork", 1);
  ObservedSettingDialog dialog;
  Open(dialog);
  EXPECT_TRUE(IsSelected(dialog, u"AllowNetRequest"));
  Click(dialog, u"Settings_System_Privacy");
  Click(dialog, u"AllowNetRequest");
  EXPECT_EQ(g_nAllowNetwork, 0);
  // Read while the dialog is still open: this choice does not wait for closing.
  EXPECT_EQ(Setting(u"SettingInfo", u"AllowNetwork"), u"0");
  Click(dialog, u"AllowNetRequest");
  EXPECT_EQ(g_nAllowNetwork, 1);
  EXPECT_EQ(Setting(u"SettingInfo", u"AllowNetwork"), u"1");
}

// Answers the next folder chooser with folder (or cancels it when folder is empty).
void AnswerFolderChooser(const QString& folder) {
  // The chooser runs its own event loop inside the click that opens it, so a timer has to find and
  // answer it from there. Call this before that click. The timer ends itself after one answer.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, folder] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* chooser = qobject_cast<QFileDialog*>(widget);
      if (chooser == nullptr || !chooser->isVisible()) continue;
      // Stopped before the answer, so that a later tick cannot answer the next chooser too.
      poll->stop();
      poll->deleteLater();
      if (folder.isEmpty()) {
        chooser->reject();
        return;
      }
      // Typed whole: the chooser's view of its folder may still be loading.
      chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
      // accept is a protected slot of QFileDialog, so it is called by name. Queued, it runs after
      // this handler has returned.
      QMetaObject::invokeMethod(chooser, "accept", Qt::QueuedConnection);
      return;
    }
  });
  poll->start(20);
}

TEST_F(SettingsDialog, ChosenStorageFolderIsWrittenAtOnceAndCancelKeepsIt) {
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_Scanner_Path");
  // Both copies are needed: cancelling must change neither the value in use nor the stored one.
  const std::u16string before = g_appPaths.scanSaveFolder;
  const std::u16string storedBefore = Setting(u"SettingInfo", u"SavePath");
  // An empty folder stands for the user pressing cancel.
  AnswerFolderChooser(QString());
  Click(dialog, u"SelectPath");
  EXPECT_EQ(g_appPaths.scanSaveFolder, before);
  EXPECT_EQ(Setting(u"SettingInfo", u"SavePath"), storedBefore);

  // The chooser accepts only a folder that exists.
  std::filesystem::create_directories(m_folder / "chosen");
  const QString chosen = QString::fromStdString((m_folder / "chosen").string());
  AnswerFolderChooser(chosen);
  Click(dialog, u"SelectPath");
  // The choice has to reach three places: the value in use, the stored setting and the label on
  // the page.
  EXPECT_EQ(QString::fromStdU16String(g_appPaths.scanSaveFolder), chosen);
  EXPECT_EQ(QString::fromStdU16String(Setting(u"SettingInfo", u"SavePath")), chosen);
  EXPECT_EQ(Find<dui::CLabelUI>(dialog, u"lab_Path")->GetText(), chosen);
}

TEST_F(SettingsDialog, AFolderNamedWithLineBreaksIsUsedButNotStored) {
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_Scanner_Path");
  const std::u16string storedBefore = Setting(u"SettingInfo", u"SavePath");
  // A legal folder name on Linux; stored as it is, its lines became settings of their own.
  const std::filesystem::path folder = m_folder / "scans\n[Extend]\nFRE_OCR_LOG=1";
  std::filesystem::create_directories(folder);
  const QString chosen = QString::fromStdString(folder.string());
  AnswerFolderChooser(chosen);
  Click(dialog, u"SelectPath");
  // The folder is used for this session, although the stored path stays the earlier one.
  EXPECT_EQ(QString::fromStdU16String(g_appPaths.scanSaveFolder), chosen);
  EXPECT_EQ(Setting(u"SettingInfo", u"SavePath"), storedBefore);
  // The folder's name contains a section and a line that sets this value to 1. Still 0, it shows
  // that no part of the name reached the settings.
  EXPECT_EQ(Setting(u"Extend", u"FRE_OCR_LOG"), u"0");
}

TEST_F(SettingsDialog, CloseButtonStoresTheChoicesOfPagesNeverShown) {
  // Set through the global alone. The quality page is never opened, yet closing must store this
  // value.
  g_nStorageQuality = 1;
  ObservedSettingDialog dialog;
  Open(dialog);
  // Queued before ShowModal, which does not return until the dialog ends; the click then runs in
  // its loop.
  QMetaObject::invokeMethod(
      qApp, [&dialog] { Click(dialog, u"closebtn"); }, Qt::QueuedConnection);
  EXPECT_EQ(dialog.ShowModal(), 1u);
  EXPECT_EQ(Setting(u"PicStorageQuality", u"Set_System_PicStorageQuality"), u"1");
  EXPECT_EQ(Setting(u"AutoPageBreak", u"Auto_Page_Break"), u"0");
  // 1 stands for the positive cut, which is selected although its option is hidden.
  EXPECT_EQ(Setting(u"PageSmartCutPositiveOrReverse", u"Set_Page_Smart_Cut_PositiveOrReverse"), u"1");
  EXPECT_EQ(g_nStorageQuality, 1);
  // The untouched edit shows the model's default, and that is stored as -1 and not as a number.
  EXPECT_EQ(g_nCustomResolution, -1);
}

TEST_F(SettingsDialog, ResolutionOutsideTheRangeOrTheModelDefaultIsStoredAsDefault) {
  const int modelDefault = CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
  // With 300 as the model's default, the row that expects 300 to be stored could not hold.
  ASSERT_NE(modelDefault, 300);
  // The top of the range is 600, as 601 is refused; 72 is still accepted and 50 is not. Anything
  // refused, an empty edit and the model's own default all become -1.
  const struct {
    QString typed;
    int stored;
  } cases[] = {{QStringLiteral("50"), -1},
               {QStringLiteral("601"), -1},
               {QString::number(modelDefault), -1},
               {QStringLiteral("72"), 72},
               {QStringLiteral("600"), 600},
               {QStringLiteral("300"), 300},
               {QString(), -1}};
  for (const auto& one : cases) {
    // Clears the result of the row before, so that a 600 or 300 left over cannot pass for this
    // row's.
    g_nCustomResolution = -1;
    ObservedSettingDialog dialog;
    Open(dialog);
    Click(dialog, u"Settings_System_PicStorageType");
    // A refused resolution must not hold up the other choices: the quality is stored as 2 in every
    // row.
    Click(dialog, u"Set_System_PicStorageQuality_Middle");
    // Puts the text in at once; the result is judged after closing, when the value is stored.
    Find<dui::CEditUI>(dialog, u"Set_Scanner_DPI_Other_Edit")->SetText(one.typed);
    QMetaObject::invokeMethod(
        qApp, [&dialog] { Click(dialog, u"closebtn"); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.ShowModal(), 1u);
    EXPECT_EQ(g_nCustomResolution, one.stored) << one.typed.toStdString();
    EXPECT_EQ(Setting(u"PicStorageQuality", u"Set_System_PicStorageQuality"), u"2");
  }
  // A stored custom resolution is what the edit shows next time.
  g_nCustomResolution = 300;
  ObservedSettingDialog dialog;
  Open(dialog);
  EXPECT_EQ(Find<dui::CEditUI>(dialog, u"Set_Scanner_DPI_Other_Edit")->GetText(), QStringLiteral("300"));
}

TEST_F(SettingsDialog, TheLanguageQuestionShowsOverTheDialogAndCancelledChangesNothing) {
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_System_LanguageSet");
  const std::u16string before = g_strLanguageCode;
  const std::u16string storedBefore = Setting(u"LanguageType", u"LanguageTypeSelect");
  auto* combo = Find<dui::CComboUI>(dialog, u"Language_Combo");
  // Aims at a row other than the current language: the second if English is set, otherwise the
  // first.
  combo->SelectItem(before == u"eng" ? 1 : 0);
  int asked = 0;
  // Goes back to null by itself should the widget be destroyed, so the comparison below never uses
  // a dead pointer.
  QPointer<QWidget> askedOver;
  // Arranged before the click, which does not return until the question is answered; false
  // declines it.
  AnswerNextMessageBox(false, &asked, &askedOver);
  Click(dialog, u"LanguageSetBtn");
  EXPECT_EQ(asked, 1);
  // Under the modal dialog the question would leave the user a dialog that does not answer.
  EXPECT_EQ(askedOver, dialog.GetWidget()) << "the question is owned by the dialog and shows above it";
  EXPECT_EQ(g_strLanguageCode, before);
  EXPECT_EQ(Setting(u"LanguageType", u"LanguageTypeSelect"), storedBefore);
  // The dialog is still open: declining the question must not close it.
  EXPECT_NE(dialog.GetHWND(), nullptr);
}

// The language list as the user sees it dropped down, the pointer over its second row.
TEST_F(SettingsDialog, TheLanguageListDropsDownUnderItsBox) {
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_System_LanguageSet");
  auto* combo = Find<dui::CComboUI>(dialog, u"Language_Combo");
  ASSERT_GE(combo->GetCount(), 2);
  dialog.GetPaintManager().RenderToImage();  // lays the page out
  combo->Activate();
  QWidget* popup = nullptr;
  // The list is a window of its own and may appear a little later, so the test waits for Qt to
  // report a visible popup.
  ASSERT_TRUE(WaitUntil([&] {
    popup = QApplication::activePopupWidget();
    return popup != nullptr && popup->isVisible();
  }));
  auto* list = popup->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  // The box's position is relative to the dialog, so its lower left corner is converted to screen
  // coordinates before it is compared with the popup.
  const RECT box = combo->GetPos();
  const QPoint under = dialog.GetWidget()->mapToGlobal(QPoint(box.left, box.bottom));
  EXPECT_EQ(popup->geometry().left(), under.x());
  // A small gap is allowed, but the list may not cover its box; its left edge and width must match
  // exactly.
  EXPECT_GE(popup->geometry().top(), under.y());
  EXPECT_EQ(popup->width(), box.right - box.left);
  EXPECT_EQ(list->count(), combo->GetCount());
  QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(1)).center());
  // The condition never holds, so this only gives the highlighted row time to be drawn.
  WaitUntil([] { return false; }, 200);
  // The popup is a separate window and is saved by itself. Saving a picture does not create its
  // folder, hence this line.
  std::filesystem::create_directories("screenshots/online");
  EXPECT_TRUE(popup->grab().save(QStringLiteral("screenshots/online/settings_language_list.png")));
  // Closed here so that the list does not outlive the test's dialog.
  popup->close();
}

TEST_F(SettingsDialog, ProgressMessagesMoveTheBars) {
  ObservedSettingDialog dialog;
  Open(dialog);
  auto* download = Find<dui::CProgressUI>(dialog, u"Set_System_HelpUpdate2_Slider");
  auto* firmware = Find<dui::CProgressUI>(dialog, u"OnlineDetectionUpdateSlider");
  // No total yet: the bar stays where it is rather than dividing by nothing.
  dialog.SendMessage(kMsgUpdateDownloadProgress, 500, 1);
  EXPECT_EQ(download->GetValue(), 0);
  // Download kind 4 sets the total and kind 1 the amount done: 1000 of 3000 gives 33, and 2999
  // gives 99, rounded down. Firmware kind 0 sets the total, here 200. The other results fit three
  // equal parts of 33: 100 of 200 gives 16, half of the second part gives 33 plus 16, or 49, and
  // the third part ends at 99, not 100.
  const struct {
    UINT message;
    WPARAM value;
    LPARAM kind;
    dui::CProgressUI* bar;
    int shown;
  } steps[] = {
      {kMsgUpdateDownloadProgress, 3000, 4, download, 0},  {kMsgUpdateDownloadProgress, 1000, 1, download, 33},
      {kMsgUpdateDownloadProgress, 2999, 1, download, 99}, {kMsgUpdateDownloadProgress, 3000, 1, download, 100},
      {kMsgFirmwareUpdateProgress, 200, 0, firmware, 0},   {kMsgFirmwareUpdateProgress, 100, 1, firmware, 16},
      {kMsgFirmwareUpdateProgress, 50, 2, firmware, 49},   {kMsgFirmwareUpdateProgress, 100, 3, firmware, 99},
  };
  // The order of the rows matters: each bar keeps its total from the earlier message.
  for (const auto& step : steps) {
    dialog.SendMessage(step.message, step.value, step.kind);
    EXPECT_EQ(step.bar->GetValue(), step.shown) << step.message << " " << step.value << " " << step.kind;
  }
}

// Clicks the close button of the open options dialog, where its skin puts it, once it shows,
// and again until it has gone (a dialog just shown may not have laid out its controls).
void CloseOpenDialogSoon(bool* wasTopmost) {
  auto* poll = new QTimer(qApp);
  // Shared between the ticks and kept by the handler, because this function has returned long
  // before the dialog opens. wasTopmost belongs to the caller and must stay valid until the dialog
  // has closed.
  auto dialog = std::make_shared<QPointer<QWidget>>();
  auto seen = std::make_shared<bool>(false);
  QObject::connect(poll, &QTimer::timeout, [poll, dialog, seen, wasTopmost] {
    // The end is reached only after the dialog was seen once; before that, no dialog simply means
    // that it is not open yet.
    if (*seen && (dialog->isNull() || !(*dialog)->isVisible())) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    if (!*seen) {
      // Found by its title, so the opener's window, which has another one, is not clicked.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == u"选项设置" && widget->isVisible()) *dialog = widget;
      }
      if (dialog->isNull()) return;
      *seen = true;
      *wasTopmost = static_cast<bool>((*dialog)->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    // The close button lies 24 pixels in from the right and the top edge, so a skin that moves it
    // needs this changed.
    QTest::mouseClick(dialog->data(), Qt::LeftButton, {}, QPoint((*dialog)->width() - 24, 24));
  });
  poll->start(20);
}

TEST_F(SettingsDialog, OpenersRunItModallyAndItsCloseButtonEndsItWithOne) {
  ObservedSettingDialog standIn;  // the opener's window
  ASSERT_NE(standIn.Create(nullptr, QStringLiteral("opener"), kModelessStyle, 0), nullptr);
  bool wasTopmost = false;
  // Started first, as OpenSettingDialog returns only after the dialog has closed.
  CloseOpenDialogSoon(&wasTopmost);
  EXPECT_EQ(OpenSettingDialog(standIn.GetHWND()), 1);
  EXPECT_TRUE(wasTopmost);
  EXPECT_EQ(Setting(u"AutoPageBreak", u"Auto_Page_Break"), u"0");

  // Replaces the 0 that the first run stored; otherwise the last check would pass even if the
  // second run wrote nothing.
  g_conctrlIni.SetString(u"AutoPageBreak", u"Auto_Page_Break", u"x");
  wasTopmost = false;
  CloseOpenDialogSoon(&wasTopmost);
  EXPECT_EQ(OpenSettingDialog(nullptr, standIn.GetHWND(), standIn.GetHWND()), 1);
  // Owned by the scan window, it is kept above that one only: above every window, it would hide its
  // own folder chooser and message boxes.
  EXPECT_FALSE(wasTopmost);
  EXPECT_EQ(Setting(u"AutoPageBreak", u"Auto_Page_Break"), u"0");
}

TEST_F(SettingsDialog, SupportOpensThePageAndTheInfoFolderAndPrivacyItsStatement) {
  const std::filesystem::path bin = m_folder / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path called = m_folder / "called";
  // Stands in for the desktop's opener: it adds each argument to a file, in brackets so that
  // blanks at the ends or a split argument would show. It is found first because its folder is put
  // at the front of PATH.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"[$1]\" >> '" << called.string() << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Kept so that the real PATH can be put back at the end; the change would otherwise reach the
  // later tests.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const std::filesystem::path ini = m_folder / "program.ini";
  std::ofstream(ini) << "[Services]\nSupportPage = https://support.test/page\nPrivacyPage = https://privacy.test/"
                        "statement\n";
  ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  // Moves the info folder into the test's own folder, where its full path is known.
  roamingAppDataFolder = Wide(m_folder / "roaming");
  // Sorted because the page and the folder are opened by separate processes that may write in
  // either order. The folder's line starts with a slash after the bracket and so comes before the
  // one with https.
  const auto lines = [&called] {
    std::ifstream in(called);
    std::vector<std::string> read;
    for (std::string line; std::getline(in, line);) read.push_back(line);
    std::sort(read.begin(), read.end());
    return read;
  };

  g_bOverseasDevice = 1;
  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_System_HelpUpdate");
  Click(dialog, u"TechnicalSupportBtn");
  // The support button also turns this setting on, which was 0 before.
  EXPECT_EQ(Setting(u"Extend", u"FRE_OCR_LOG"), u"1");
  // The openers run on their own after the click, so the lines are waited for. The check stops the
  // test if they do not come.
  ASSERT_TRUE(WaitUntil([&] { return lines().size() == 2; }, 20000));
  // The folder is passed with a slash at its end, and the page gets the serial number and the type
  // added to its address.
  const std::vector<std::string> support = {"[" + (m_folder / "roaming").string() + "/OrvexInfo/]",
                                            "[https://support.test/page?sn=VC00000000000001&type=manual]"};
  EXPECT_EQ(lines(), support);
  Click(dialog, u"Settings_System_Privacy");
  Click(dialog, u"PrivacyStatement");
  // The file keeps the two support lines, so the statement makes the third.
  ASSERT_TRUE(WaitUntil([&] { return lines().size() == 3; }, 20000));
  const std::vector<std::string> opened = lines();
  EXPECT_NE(std::find(opened.begin(), opened.end(), "[https://privacy.test/statement]"), opened.end());
  ::setenv("PATH", path.c_str(), 1);
  ::unsetenv("ORVEX_PROGRAM_INI");
}

TEST_F(SettingsDialog, EnglishInterface) {
  const auto map = CTranslateXml::GetInstance()->ReadTranslateMap(
      (startup_test::ProgramFolder() + QStringLiteral("skin/Language/translate_eng.xml")).toStdU16String());
  // The dialog translates its texts while it is being built, so the map is set first. Only a plain
  // pointer is passed, and map has to outlive its use.
  dui::CPaintManagerUI::SetTranslateMap(map.get());
  g_bOverseasDevice = 1;
  ObservedSettingDialog dialog;
  Open(dialog);
  // This text is put together by the code and not taken whole from the skin, so it shows that such
  // texts are translated as well.
  EXPECT_EQ(Find<dui::CLabelUI>(dialog, u"SoftwareVerNum")->GetText(), QStringLiteral("Current version: 1.0.241126"));
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("settings_software_eng"), QStringLiteral("online"));
  Click(dialog, u"Settings_System_HelpUpdate");
  // The hint is translated too, so code that tells it from an address has to compare with the
  // translated text.
  EXPECT_EQ(Find<dui::CEditUI>(dialog, u"edtEmail")->GetText(), QStringLiteral("Enter your e-mail address"));
  SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("settings_email_eng"), QStringLiteral("online"));
  // Taken back before map is destroyed, so that later tests run untranslated and no pointer to it
  // remains.
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
}

}  // namespace
