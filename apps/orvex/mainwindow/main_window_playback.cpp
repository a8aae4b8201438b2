// Video pages played inside the picture panel: play, pause, resume, stop and seek.
#include "main_window.h"

#include <logger.h>
#include <page_list.h>
#include <start_mode_chooser.h>

#include "main_window_layout.h"

namespace layout = main_window_layout;

namespace {

// Plays the video selected in the page list through m_subjects.video and keeps buttons, slider and
// times in step with it. m_nPlayState links the methods: 0 is stopped, 1 playing, 2 paused.
// PlayVideo starts a file or resumes a paused one, and StopVideoPlayback returns everything to 0.
// PauseVideoPlayback and SeekVideo act only while m_nVideoDuration is above 0, which a successful
// start sets and a stop clears.
void ShowButton(dui::CControlUI* button, bool enabled, bool visible) {
  if (!button) return;
  button->SetEnabled(enabled);
  button->SetVisible(visible);
}

}  // namespace

void MainWindow::PlayVideo() {
  if (!m_subjects.video) return;
  if (m_nPlayState == 1) return;
  if (m_nPlayState == 2) {
    ShowButton(Find(u"videoPlaybtnPlay"), true, false);
    ShowButton(Find(u"videoPlaybtnPause"), true, true);
    m_subjects.video->Pause(false);
    m_nPlayState = 1;
    return;
  }
  // The file comes from the list's selection, not from m_nCurrentPage; without a selection nothing
  // starts.
  const int current = m_pFileList ? m_pFileList->GetCurSel() : -1;
  const auto page = current >= 0 ? g_vecImageUnits.copy(static_cast<std::size_t>(current)) : std::nullopt;
  if (!page) return;
  RECT display{};
  if (m_pImagePanel) {
    const dui::CControlUI* menu = Find(u"TelescopicMenu");
    display = layout::VideoArea(m_pImagePanel->GetPos(), menu ? menu->GetPos().right : 0, g_nVideoStartMode != 0);
  }
  m_playingFile = page->filePath;
  const std::int64_t duration = m_subjects.video->StartPlay(GetHWND(), m_playingFile, display);
  if (duration < 0) {
    // A file the grabber cannot play leaves everything as after a stop.
    g_logger.LogError("[%s--%d]StartPlay failed: %lld", "MainWindow::PlayVideo", __LINE__,
                      static_cast<long long>(duration));
    // The state is still 0 here, so this resets the controls without calling Stop on the subject.
    StopVideoPlayback();
    return;
  }
  m_nVideoDuration = duration;
  m_nPlayState = 1;
  m_frameThinning.Reset();
  // The duration is in seconds and the text takes milliseconds: 75 becomes 75000.
  if (m_pPlayTime2) m_pPlayTime2->SetText(PlayTimeText(duration * 1000));
  ShowButton(Find(u"videoPlaybtnPlay"), false, false);
  SetEnabled(u"videoPlaybtnStop", true);
  ShowButton(Find(u"videoPlaybtnPause"), true, true);
}

void MainWindow::PauseVideoPlayback() {
  if (m_nVideoDuration <= 0 || !m_subjects.video) return;
  m_subjects.video->Pause(true);
  m_nPlayState = 2;
  ShowButton(Find(u"videoPlaybtnPlay"), true, true);
  SetEnabled(u"videoPlaybtnStop", true);
  ShowButton(Find(u"videoPlaybtnPause"), false, false);
}

void MainWindow::StopVideoPlayback() {
  if (m_pSliderPlay) m_pSliderPlay->SetValue(0);
  if (m_pPlayTime1) m_pPlayTime1->SetText(PlayTimeText(0));
  // Stop is sent only for a playing or paused video, so the method can also be used just to reset
  // the controls.
  if (m_subjects.video && m_nPlayState != 0) m_subjects.video->Stop();
  m_nPlayState = 0;
  ShowButton(Find(u"videoPlaybtnPlay"), true, true);
  SetEnabled(u"videoPlaybtnStop", false);
  ShowButton(Find(u"videoPlaybtnPause"), false, false);
  SetVisible(u"VideoPreviewImageHor", true);
  m_nVideoDuration = 0;
}

void MainWindow::SeekVideo(int sliderValue) {
  if (!m_pSliderPlay) return;
  // With nothing to seek in, the slider jumps back to its start.
  if (m_nVideoDuration <= 0 || !m_subjects.video) {
    m_pSliderPlay->SetValue(m_pSliderPlay->GetMinValue());
    return;
  }
  const int range = m_pSliderPlay->GetMaxValue() - m_pSliderPlay->GetMinValue();
  if (range <= 0) return;
  // Seconds per slider step times the value: 100 s over a range of 200 is 0.5 s a step, so value
  // 50 seeks to second 25. Any fraction is cut off below.
  const float second =
      static_cast<float>(m_nVideoDuration) / static_cast<float>(range) * static_cast<float>(sliderValue);
  // Seeking in a paused video resumes it first, with the buttons switched to match.
  if (m_nPlayState == 2) {
    m_subjects.video->Pause(false);
    m_nPlayState = 1;
    ShowButton(Find(u"videoPlaybtnPlay"), true, false);
    ShowButton(Find(u"videoPlaybtnPause"), true, true);
  }
  m_subjects.video->Seek(static_cast<std::int64_t>(second));
}
