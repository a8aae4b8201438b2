// ImageControlEx: the page edits: crop, the floating selection, the clipboard, turns and
// flips, property adjustment, saving and the one-level backup.
#include <fcntl.h>
#include <pixfunc/pixfunc.h>
#include <unistd.h>
#include <win/text.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <system_error>
#include <opencv2/imgproc.hpp>

#include "app_paths.h"
#include "controls/rubber_band.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"
#include "image_files.h"
#include "imageviews/image_control_ex.h"
#include "imageviews/image_edits.h"
#include "logger.h"
#include "page_files.h"
#include "page_list.h"

namespace {

// The whole picture goes to the clipboard up to this size.
constexpr int kClipboardSide = 1500;

std::filesystem::path path_of(const std::u16string& path) { return std::filesystem::path(win::utf16_to_utf8(path)); }

std::string temp_folder() {
  if (!g_appPaths.tempFolder.empty()) return win::utf16_to_utf8(g_appPaths.tempFolder);
  return std::filesystem::temp_directory_path().string() + "/";
}

// Writes bytes to a new file of a name no one else holds in the temp folder; its name, or an
// empty text when it could not be written whole.
std::u16string write_own_temp_file(const std::vector<uchar>& bytes) {
  std::string name = temp_folder() + "temp-XXXXXX.jpg";
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return {};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool whole = written == bytes.size() && ::close(fd) == 0;
  if (!whole) {
    ::unlink(name.c_str());
    return {};
  }
  return win::utf8_to_utf16(name);
}

// Hands a picture made for the holder over without copying its pixels again: a turned or adjusted
// page is tens of megabytes.
void take_into(CvvImage& holder, cv::Mat picture) {
  if (picture.empty()) return;
  if (cv::Mat* held = holder.GetImage()) {
    *held = std::move(picture);
  } else {
    holder.CopyOf(picture);
  }
}

}  // namespace

void ImageControlEx::ForgetSelectionFile() {
  if (m_selectionFile.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_of(m_selectionFile), ignored);
  m_selectionFile.clear();
}

void ImageControlEx::DeleteTempFile() { ForgetSelectionFile(); }

bool ImageControlEx::WriteSelectionFile() {
  ForgetSelectionFile();
  const std::vector<uchar> jpeg = til::encode_picture(til::PictureKind::jpeg, m_selection);
  if (jpeg.empty()) return false;
  m_selectionFile = write_own_temp_file(jpeg);
  return !m_selectionFile.empty();
}

void ImageControlEx::SetCurveMode(bool on) {
  m_panEnabled = on ? 0 : 1;
  m_mode = on ? kModeBrush : kModePan;
  if (!m_selectionFile.empty() && std::filesystem::exists(path_of(m_selectionFile))) return;
  std::ifstream shown(path_of(m_imageFile), std::ios::binary | std::ios::ate);
  const std::streamoff size = shown.tellg();
  if (!shown || size < 0) return;
  // Read in one piece: a page file is megabytes.
  std::vector<uchar> bytes(static_cast<std::size_t>(size));
  shown.seekg(0);
  if (!shown.read(reinterpret_cast<char*>(bytes.data()), size)) return;
  m_selectionFile = write_own_temp_file(bytes);
}

void ImageControlEx::CropToSelection(int whiteCanvas) {
  const cv::Mat* image = m_working.GetImage();
  if (m_pRubberBand == nullptr || image == nullptr) return;
  const cv::Rect region = GetSelectionInImage();
  if (region.width < 1 || region.height < 1) return;
  const cv::Mat cropped = CropImage(*image, region, whiteCanvas != 0);
  if (cropped.empty()) return;
  take_into(m_working, cropped);
  m_steps.Record([region, whiteCanvas](PictureEditState& s) {
    cv::Mat cut = CropImage(s.working, region, whiteCanvas != 0);
    if (!cut.empty()) s.working = std::move(cut);
  });
  HideSelectionFrame();
  NeedUpdate();
}

int ImageControlEx::GrabSelection() {
  cv::Mat* image = m_working.GetImage();
  if (m_pRubberBand == nullptr || image == nullptr) return 0;
  const cv::Rect region = GetSelectionInImage();
  if (region.width == 0 || region.height == 0) return 0;
  const cv::Rect lifted = region & cv::Rect(0, 0, image->cols, image->rows);
  if (lifted.area() == 0) return 0;
  m_selection = (*image)(lifted).clone();
  if (WriteSelectionFile()) m_pRubberBand->SetBkImageFile(QString::fromStdU16String(m_selectionFile));
  // The whole lifted region goes white, so nothing of it stays behind a moved selection.
  WhitenRegion(*OwnWorkingImage(), lifted);
  m_steps.Record([lifted](PictureEditState& s) {
    const cv::Rect inside = lifted & cv::Rect(0, 0, s.working.cols, s.working.rows);
    if (inside.area() == 0) return;
    s.selection = s.working(inside).clone();
    WhitenRegion(s.OwnWorking(), inside);
  });
  Invalidate();
  m_modified = 1;
  return 1;
}

bool ImageControlEx::PasteSelectionAtFrame() {
  cv::Mat* image = m_working.GetImage();
  if (m_selection.empty() || m_pRubberBand == nullptr || image == nullptr) return false;
  const cv::Rect region = GetSelectionInImage();
  if (region.width == 0 || region.height == 0) return false;
  const RECT frame = m_pRubberBand->GetPos();
  int ox = frame.left - m_imageRect.left;
  int oy = frame.top - m_imageRect.top;
  if (ox < 0 || oy < 0) return false;
  ox = static_cast<int>(ox / m_scale);
  oy = static_cast<int>(oy / m_scale);
  if (ox >= image->cols || oy >= image->rows || m_selection.type() != image->type()) return false;
  // A selection reaching past the picture is squeezed into the part that fits.
  const int width = std::min(m_selection.cols, image->cols - ox);
  const int height = std::min(m_selection.rows, image->rows - oy);
  cv::Mat fitted;
  cv::resize(m_selection, fitted, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  fitted.copyTo((*OwnWorkingImage())(cv::Rect(ox, oy, width, height)));
  m_steps.Record([ox, oy](PictureEditState& s) {
    if (s.selection.empty() || ox >= s.working.cols || oy >= s.working.rows) return;
    const int w = std::min(s.selection.cols, s.working.cols - ox);
    const int h = std::min(s.selection.rows, s.working.rows - oy);
    if (s.selection.type() != s.working.type()) return;
    cv::Mat placed;
    cv::resize(s.selection, placed, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    placed.copyTo(s.OwnWorking()(cv::Rect(ox, oy, w, h)));
  });
  m_pRubberBand->SetBkImageFile(QString());
  Invalidate();
  return true;
}

void ImageControlEx::ResizeSelection(int width, int height) {
  cv::resize(m_selection, m_selection, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  m_steps.Record([width, height](PictureEditState& s) {
    if (!s.selection.empty()) cv::resize(s.selection, s.selection, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  });
}

void ImageControlEx::ApplyImageFusion() {
  if (m_selection.empty()) return;
  ForgetSelectionFile();
  if (m_pRubberBand != nullptr && m_scale > 0.0f) {
    const RECT frame = m_pRubberBand->GetPos();
    const int width = static_cast<int>((frame.right - frame.left) / m_scale);
    const int height = static_cast<int>((frame.bottom - frame.top) / m_scale);
    if (width > 0 && height > 0) ResizeSelection(width, height);
  }
  if (!PasteSelectionAtFrame()) std::printf("图像融合出错\n");
  m_armed = 0;
  m_selection.release();
  m_steps.Record([](PictureEditState& s) { s.selection.release(); });
  HideSelectionFrame();
  NeedUpdate();
}

bool ImageControlEx::EndFrameSelection() {
  m_grabFrame = RECT{};
  if (m_drawState == 7 && m_mode == kModeFrameSelect && m_armed != 0) {
    g_lastGrabResult = GrabSelection();
    if (g_lastGrabResult == 0) std::printf("获的框选图像出错!\n");
    m_armed = 0;
    m_grabDone = true;
  }
  if (m_pRubberBand == nullptr) return false;
  m_pRubberBand->SetBkImageFile(QString());
  m_pRubberBand->SetVisible(false);
  if (m_cornerLayout != nullptr) m_cornerLayout->SetVisible(false);
  m_pRubberBand->ClearBand();
  Invalidate();
  return true;
}

bool ImageControlEx::CancelFrameSelection() {
  if (m_pRubberBand != nullptr && !m_pRubberBand->IsOwnVisible() && m_mode == kModeFrameSelect) {
    m_working.Load(path_of(m_imageFile), -1);
    m_selection.release();
    m_steps.Record([](PictureEditState& s) {
      s.working = s.loaded.clone();
      s.selection.release();
    });
    m_pRubberBand->SetBkImageFile(QString());
    Invalidate();
  }
  return true;
}

void ImageControlEx::CopySelectionToClipboard(HWND, int* copied) {
  if (!FrameVisible()) {
    if (copied != nullptr) *copied = 0;
    return;
  }
  if (m_selection.empty()) return;
  const RECT frame = m_pRubberBand->GetPos();
  const int grabbed_width = m_grabFrame.right - m_grabFrame.left;
  const int grabbed_height = m_grabFrame.bottom - m_grabFrame.top;
  // The selection as large as the band has become since the grab.
  const float ex = grabbed_width > 0 ? static_cast<float>(frame.right - frame.left) / grabbed_width : 1.0f;
  const float ey = grabbed_height > 0 ? static_cast<float>(frame.bottom - frame.top) / grabbed_height : 1.0f;
  const int width = static_cast<int>(m_selection.cols * ex);
  const int height = static_cast<int>(m_selection.rows * ey);
  if (width < 1 || height < 1) return;
  const QImage picture = IplImageToBitmap(m_selection);
  dui::SetClipboardImage(picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ImageControlEx::CopyImageToClipboard(HWND) {
  const cv::Mat* image = m_working.GetImage();
  if (image == nullptr) return;
  const cv::Rect shown(0, 0, std::min(image->cols, kClipboardSide), std::min(image->rows, kClipboardSide));
  dui::SetClipboardImage(IplImageToBitmap((*image)(shown)));
}

void ImageControlEx::RotationImage(int rotation, const QString& kind) {
  try {
    const cv::Mat* image = m_working.GetImage();
    // Turned or flipped straight into a new picture, which the base then shares: a page is tens
    // of megabytes, each copy counts.
    cv::Mat turned;
    if (image != nullptr && (kind == u"L" || kind == u"R") && rotation >= 0 && rotation <= 2) {
      static constexpr int kTurns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
      cv::rotate(*image, turned, kTurns[rotation]);
    } else if (image != nullptr && (kind == u"LR" || kind == u"TB")) {
      cv::flip(*image, turned, kind == u"LR" ? 1 : 0);
    }
    if (!turned.empty()) {
      take_into(m_working, std::move(turned));
      m_base.Share(m_working);
      m_steps.Record([rotation, kind](PictureEditState& s) {
        static constexpr int kTurns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
        cv::Mat result;
        if (kind == u"L" || kind == u"R") {
          cv::rotate(s.working, result, kTurns[rotation]);
        } else {
          cv::flip(s.working, result, kind == u"LR" ? 1 : 0);
        }
        s.working = result;
        s.base = result;
      });
    }
  } catch (...) {
    g_logger.LogError("[%s--%d]RotationImage Failed", "ImageControlEx::RotationImage", __LINE__);
  }
  m_modified = 1;
  NeedUpdate();
}

void ImageControlEx::RotateAnyAngle(int degrees) {
  try {
    if (const cv::Mat* base = m_base.GetImage()) {
      take_into(m_working, RotateImageAnyAngle(*base, degrees));
      m_steps.Record([degrees](PictureEditState& s) { s.working = RotateImageAnyAngle(s.base, degrees); });
    }
  } catch (...) {
    g_logger.LogError("[%s--%d]RotateAnyAngle Failed", "ImageControlEx::RotateAnyAngle", __LINE__);
  }
  m_modified = 1;
  NeedUpdate();
}

void ImageControlEx::ImgPropertyAdjust(int weight, int contrast, int sharpness, int order) {
  try {
    if (const cv::Mat* base = m_base.GetImage()) {
      take_into(m_working, AdjustImageProperties(*base, weight, contrast, sharpness, order));
      m_steps.Record([weight, contrast, sharpness, order](PictureEditState& s) {
        s.working = AdjustImageProperties(s.base, weight, contrast, sharpness, order);
      });
    }
  } catch (...) {
    g_logger.LogError("[%s--%d]ImgPropertyAdjust Failed", "ImageControlEx::ImgPropertyAdjust", __LINE__);
  }
  m_modified = 1;
  NeedUpdate();
}

std::vector<uchar> ImageControlEx::EncodeForSave(const std::filesystem::path& target, int quality) const {
  int dpi = kDefaultImageDpi;
  if (!GetMyExifInfo(target, &dpi))
    g_logger.LogError("[%s--%d]GetMyExifInfo Failed", "ImageControlEx::SaveEx", __LINE__);
  const cv::Mat* base = m_base.GetImage();
  const cv::Mat* image = m_working.GetImage();
  if (base == nullptr || image == nullptr) return {};
  cv::Mat saved = *image;
  // A page whose file was grey stays grey, whatever colour the edits gave it.
  if (base->channels() == 1 && image->channels() != 1)
    cv::cvtColor(*image, saved, image->channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  // A name without an extension is written as a JPEG.
  const std::optional<til::PictureKind> kind =
      target.extension().empty() ? til::PictureKind::jpeg : til::picture_kind(target);
  if (!kind) return {};
  std::vector<uchar> bytes = til::encode_picture(*kind, saved, {.jpeg_quality = quality});
  if (bytes.empty()) return {};
  // The old density goes into the new file before it takes the page's name.
  StampJpegDpi(bytes, dpi);
  return bytes;
}

std::vector<uchar> ImageControlEx::EncodeSource(const std::filesystem::path& source, int quality) const {
  // A source of another size than the shown picture is brought to it, so the edits' places mean
  // the same in both.
  const auto decode = [](const cv::Mat& picture, cv::Size size) {
    cv::Mat usable = picture;
    if (usable.channels() != 1 && usable.channels() != 3) cv::cvtColor(usable, usable, cv::COLOR_BGRA2BGR);
    if (!usable.empty() && !size.empty() && usable.size() != size) {
      cv::resize(usable, usable, size, 0, 0, cv::INTER_AREA);
    }
    return usable;
  };
  try {
    const cv::Mat picture = decode(ReadPicture(source, 1, JpegDecoding::accurate).decoded.pixels, m_loadedSize);
    if (picture.empty()) return {};
    cv::Mat backup;
    for (const auto& [path, pixels] : m_sourceBackups) {
      if (path == source) backup = decode(pixels, m_backup.size());
    }
    cv::Mat edited = m_steps.Replay(picture, backup);
    if (edited.empty()) return {};
    if (picture.channels() == 1 && edited.channels() != 1) cv::cvtColor(edited, edited, cv::COLOR_BGR2GRAY);
    int dpi = kDefaultImageDpi;
    GetMyExifInfo(source, &dpi);
    std::vector<uchar> encoded = til::encode_picture(til::PictureKind::jpeg, edited, {.jpeg_quality = quality});
    if (encoded.empty()) return {};
    StampJpegDpi(encoded, dpi);
    return encoded;
  } catch (const cv::Exception&) {
    return {};
  }
}

FileProblem ImageControlEx::WriteSaved(const std::filesystem::path& target, const std::vector<uchar>& bytes,
                                       int quality) {
  // The page's own file takes its colour sources along: a later colour mode keeps the edits.
  std::vector<std::filesystem::path> files = {target};
  if (target == path_of(m_imageFile) && !m_steps.Empty()) {
    for (std::filesystem::path& source : ColourSourcesOfListedPage(m_imageFile, g_nCurrentPage.load())) {
      files.push_back(std::move(source));
    }
  }
  for (std::size_t i = 1; i < files.size() && m_sourceBackupArmed; ++i) {
    const bool kept = std::any_of(m_sourceBackups.begin(), m_sourceBackups.end(),
                                  [&](const auto& backup) { return backup.first == files[i]; });
    if (!kept) m_sourceBackups.emplace_back(files[i], ReadPicture(files[i], 1, JpegDecoding::accurate).decoded.pixels);
  }
  const FileProblem problem =
      ReplaceFilesTogether(files, [&](const std::filesystem::path& file, const std::filesystem::path& temporary) {
        if (file == target) return WriteBytesInto(temporary, bytes.data(), bytes.size());
        const std::vector<uchar> edited = EncodeSource(file, quality);
        if (edited.empty()) return FileProblem::kNotEncoded;
        return WriteBytesInto(temporary, edited.data(), edited.size());
      });
  if (problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]Save Failed, FileName:%s", "ImageControlEx::SaveEx", __LINE__, target.c_str());
    return problem;
  }
  m_modified = 0;
  if (target == path_of(m_imageFile)) m_steps.Clear();
  return FileProblem::kNone;
}

FileProblem ImageControlEx::SaveEx(const std::u16string& path, int quality) {
  const std::filesystem::path target = path_of(path);
  const std::vector<uchar> bytes = EncodeForSave(target, quality);
  const FileProblem problem = bytes.empty() ? FileProblem::kNotEncoded : WriteSaved(target, bytes, quality);
  // A cut or frame already in the picture has cleared the flag; unsaved, it counts as an edit.
  if (problem != FileProblem::kNone) m_modified = 1;
  return problem;
}

FileProblem ImageControlEx::SaveAndReload(int quality) {
  const std::filesystem::path target = path_of(m_imageFile);
  const std::vector<uchar> bytes = EncodeForSave(target, quality);
  // Unsaved, the edit stays on screen for another try.
  if (bytes.empty()) {
    m_modified = 1;
    return FileProblem::kNotEncoded;
  }
  // The file's new content is at hand: it is decoded while the write waits for the disk.
  std::future<std::optional<DecodedImage>> decoding;
  try {
    decoding = std::async(std::launch::async | std::launch::deferred, [&bytes] { return DecodeJpegBytes(bytes); });
  } catch (const std::system_error&) {
    // No thread to spare: the file is read back below.
  }
  const FileProblem problem = WriteSaved(target, bytes, quality);
  if (problem != FileProblem::kNone) {
    if (decoding.valid()) decoding.wait();
    m_modified = 1;
    return problem;
  }
  try {
    if (decoding.valid()) {
      if (std::optional<DecodedImage> decoded = decoding.get(); decoded && HoldBoth(std::move(*decoded))) {
        NeedUpdate();
        Invalidate();
        return FileProblem::kNone;
      }
    }
  } catch (...) {
    // Read back from the file as any other load.
  }
  LoadImageFile(m_imageFile);
  return FileProblem::kNone;
}

long ImageControlEx::SaveAs() {
  cv::Mat* image = m_working.GetImage();
  if (image == nullptr) return 1;
  IplImage picture = cvIplImage(*image);
  return SaveImg(&picture, 1, nullptr);
}

void ImageControlEx::BackupImage(int tag) {
  try {
    const cv::Mat* image = m_working.GetImage();
    const cv::Mat* base = m_base.GetImage();
    // Unchanged since loading, the picture is its base, which is only ever replaced, never
    // changed in place: the backup shares it rather than copying a whole page.
    if (image != nullptr && base != nullptr && m_modified == 0 && base->size == image->size &&
        base->type() == image->type()) {
      m_backup = *base;
    } else {
      m_backup = image != nullptr ? image->clone() : cv::Mat();
    }
    m_backupTag = tag;
  } catch (...) {
    m_backup.release();
  }
  // The page's sources as they are now are what a restore brings back; they are kept once a save
  // is about to change them.
  m_sourceBackups.clear();
  m_sourceBackupArmed = true;
}

int ImageControlEx::RestoreBackupImage() {
  try {
    if (!m_backup.empty()) {
      m_working.CopyOf(m_backup);
      m_steps.Record([](PictureEditState& s) { s.working = s.backup.clone(); });
    }
  } catch (...) {
    return m_backupTag;
  }
  NeedUpdate();
  return m_backupTag;
}
