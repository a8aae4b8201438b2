// The animated picture: frames decoded once, played on the control's timer, paused and stopped.
#include <dui/animation.h>
#include <dui/paint_manager.h>

#include "attributes.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>

namespace dui {

namespace {
// The id that SetTimer, KillTimer and the test in DoEvent have to agree on.
constexpr UINT kFrameTimer = 1;
// Decoded frames are kept; a huge or endless file plays only the frames that fit in this.
constexpr qsizetype kMaxDecodedBytes = 64 * 1024 * 1024;
}  // namespace

// The two vectors run in parallel: delays[i] is the time in milliseconds that images[i] stays up,
// so entries must be added in pairs.
struct CGifAnimUI::Frames {
  std::vector<QImage> images;
  std::vector<int> delays;
};

CGifAnimUI::CGifAnimUI() = default;
CGifAnimUI::~CGifAnimUI() = default;

QString CGifAnimUI::GetClass() const { return QStringLiteral("GifAnimUI"); }

void* CGifAnimUI::GetInterface(const QString& name) {
  if (name == u"GifAnim") return this;
  return CControlUI::GetInterface(name);
}

void CGifAnimUI::SetBkImage(const QString& image) {
  // Setting the same picture again leaves a loaded animation running where it is.
  if (image == m_sBkImage && m_frames) return;
  // Stopping first ends the timer and returns to frame 0, so m_nFrame can't point past the end of
  // a shorter new picture.
  StopGif();
  m_frames.reset();
  m_sBkImage = image;
  if (m_pManager && m_bAutoPlay) PlayGif();
  Invalidate();
}

void CGifAnimUI::SetAutoPlay(bool autoPlay) { m_bAutoPlay = autoPlay; }
bool CGifAnimUI::IsAutoPlay() const { return m_bAutoPlay; }

bool CGifAnimUI::LoadFrames() {
  // An existing Frames object means that loading was already tried. An empty one records the
  // failure, so painting does not search the disk again until SetBkImage resets it.
  if (m_frames) return !m_frames->images.empty();
  m_frames = std::make_unique<Frames>();
  if (m_sBkImage.isEmpty() || !m_pManager) return false;
  const QString file = QString(m_sBkImage).replace(u'\\', u'/');
  QStringList candidates{file};
  if (!QDir::isAbsolutePath(file))
    candidates = {QDir(m_pManager->GetResourcePath()).filePath(file),
                  QDir(CPaintManagerUI::GetInstancePath()).filePath(file)};
  for (const QString& path : candidates) {
    QImageReader reader(path);
    if (!reader.canRead()) continue;
    QImage frame;
    qsizetype decoded = 0;
    // The budget is tested before each read, so the last frame may exceed it. Frames of 1000 by
    // 1000 take 4,000,000 bytes each: after 16 the total is still under 67,108,864, and a 17th is
    // read.
    while (decoded < kMaxDecodedBytes && reader.read(&frame)) {
      m_frames->images.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      // The floor of 20 ms also covers formats without timing, for which Qt reports a delay of 0.
      m_frames->delays.push_back(std::max(20, reader.nextImageDelay()));
      decoded += m_frames->images.back().sizeInBytes();
    }
    break;
  }
  return !m_frames->images.empty();
}

void CGifAnimUI::PlayGif() {
  // Starts from m_nFrame, so play after a pause resumes at the same frame, while StopGif has set
  // it back to 0.
  if (m_bPlaying || !LoadFrames() || !m_pManager) return;
  m_bPlaying = true;
  m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_frames->delays[m_nFrame]));
}

void CGifAnimUI::PauseGif() {
  if (!m_bPlaying) return;
  m_bPlaying = false;
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CGifAnimUI::StopGif() {
  PauseGif();
  m_nFrame = 0;
  Invalidate();
}

int CGifAnimUI::GetFrameCount() const { return m_frames ? static_cast<int>(m_frames->images.size()) : 0; }
int CGifAnimUI::GetCurrentFrame() const { return m_nFrame; }

void CGifAnimUI::DoInit() {
  if (m_bAutoPlay) PlayGif();
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer && m_frames && !m_frames->images.empty()) {
    // Wraps after the last frame: with three images the order is 0, 1, 2, 0. The timer is set
    // again on each step because every frame has its own delay.
    m_nFrame = (m_nFrame + 1) % static_cast<int>(m_frames->images.size());
    if (m_pManager) m_pManager->SetTimer(this, kFrameTimer, static_cast<UINT>(m_frames->delays[m_nFrame]));
    Invalidate();
    return;
  }
  CControlUI::DoEvent(event);
}

void CGifAnimUI::SetAttribute(const QString& name, const QString& value) {
  if (name == u"bkimage")
    SetBkImage(value);
  else if (name == u"autoplay")
    SetAutoPlay(attr::Bool(name, value));
  else
    CControlUI::SetAttribute(name, value);
}

void CGifAnimUI::PaintBkImage(QPainter& painter) {
  // Loads on the first paint if nothing has played yet, so a picture without autoplay still shows
  // its first frame.
  if (!LoadFrames()) return;
  const QImage& frame = m_frames->images[static_cast<std::size_t>(m_nFrame)];
  const QRect area(m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
  // Shrinks but does not enlarge: a 200 by 100 frame in a 100 by 100 area is drawn 100 by 50,
  // while one that fits keeps its size. Either way it is centred.
  QSize size = frame.size().scaled(area.size(), Qt::KeepAspectRatio);
  if (frame.width() <= area.width() && frame.height() <= area.height()) size = frame.size();
  QRect target(QPoint(0, 0), size);
  target.moveCenter(area.center());
  painter.drawImage(target, frame);
}

}  // namespace dui
