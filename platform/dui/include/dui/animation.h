// Animated pictures and the animated layout.
#pragma once
#include <dui/containers.h>

#include <memory>

namespace dui {

// Plays an animated GIF given as "bkimage" (or SetBkImage).
class CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetBkImage(const QString& image);
  void SetAutoPlay(bool autoPlay);
  bool IsAutoPlay() const;
  void PlayGif();
  void PauseGif();
  void StopGif();
  int GetFrameCount() const;
  int GetCurrentFrame() const;
  void DoInit() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const QString& name, const QString& value) override;
  void PaintBkImage(QPainter& painter) override;

 private:
  struct Frames;
  bool LoadFrames();
  std::unique_ptr<Frames> m_frames;
  int m_nFrame = 0;
  bool m_bAutoPlay = true;
  bool m_bPlaying = false;
};

// A vertical layout that can play an entrance effect over its content.
// Effects are skipped (the content shows at once) while animations are switched off.
class CAnimLayoutUI : public CVerticalLayoutUI {
 public:
  CAnimLayoutUI();
  ~CAnimLayoutUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  // Effect kinds: even numbers fade in, odd numbers slide in from the left; duration in ms.
  void StartEffect(int kind = 23, int durationMs = 400);
  bool IsAnimating() const;
  void DoEvent(TEventUI& event) override;
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;
  void SetAttribute(const QString& name, const QString& value) override;

  static void SetAnimationEnabled(bool enabled);
  static bool IsAnimationEnabled();

 private:
  int m_nKind = 0;
  int m_nDuration = 400;
  std::int64_t m_startMs = -1;
  double m_progress = 1.0;
};

}  // namespace dui
