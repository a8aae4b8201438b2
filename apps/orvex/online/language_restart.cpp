// Changing the interface language: the translation and the skins are read only at start, so the
// program writes the choice and hands over to a new copy of itself.
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "foundation/text_lookup.h"
#include "settings_dialog.h"

#include "foundation/video_engines.h"
#include <dui/list.h>
#include <win/messages.h>
#include <win/process.h>
#include <win/text.h>

void CSettingDialogUnfinished::OnLanguageSet() {
  if (DuiMessageBox(GetHWND(), TranslateText(QStringLiteral("切换语言软件将自动重启，是否继续？")), QString(), 1, 1,
                    0) != 1)
    return;
  const int chosen = m_languageCombo ? m_languageCombo->GetCurSel() : -1;
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < g_vecLanguageCodes.size())
    g_strLanguageCode = g_vecLanguageCodes[static_cast<std::size_t>(chosen)];
  RestartForLanguage();
}

void CSettingDialogUnfinished::RestartForLanguage() {
  if (const VideoEngines* engines = VideoEnginesLoaded()) engines->release_image_processing();
  g_logger.Close();
  g_conctrlIni.SetString(u"LanguageType", u"LanguageTypeSelect", g_strLanguageCode);
  ReleaseSingleInstance();
  win::post_quit_message(0);
  // The new copy is not waited for: it reads the language at its own start while this one ends.
  win::Process::start(win::utf16_to_utf8(g_strProgramFolder) + "TavoOrvex", {});
}
