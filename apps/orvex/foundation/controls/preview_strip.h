// CMyDuiPreviewListUI: the scan window's strip of captured pages, one tile per page with its
// thumbnail, caption and loading mark.
#pragma once

#include <dui/containers.h>

#include <memory>
#include <mutex>
#include <string>

#include "program_messages.h"

namespace dui {
class CLabelUI;
class CGifAnimUI;
}  // namespace dui

inline constexpr const char* kPreviewListTag = "MyDuiPreviewListUI";

class CMyDuiPreviewListUI : public dui::CContainerUI, public dui::IMessageFilterUI {
 public:
  // Posted to the strip's window when a tile's thumbnail is ready; wParam is the tile's id.
  static constexpr UINT kThumbnailReadyEvent = kMsgPreviewThumbnailReady;
  static constexpr int kItemWidth = 110;
  static constexpr int kItemHeight = 149;
  static constexpr int kRowHeight = 140;
  static constexpr int kThumbnailSize = 106;

  class CPreviewListItem : public dui::CContainerUI {
   public:
    CPreviewListItem();
    ~CPreviewListItem() override;
    QString GetClass() const override;
    void* GetInterface(const QString& name) override;
    void DoEvent(dui::TEventUI& event) override;

    void SetTitle(const QString& text);
    void ShowLoading(bool flag);
    bool IsLoading() const;
    // Makes the thumbnail of picturePath on the thumbnail pool; the tile shows it when
    // kThumbnailReadyEvent with its id arrives.
    void LoadShellThumbnail(const std::u16string& picturePath);
    int GetItemId() const { return itemId; }
    const std::u16string& GetCurrentImage() const { return currentImage; }
    SIZE GetThumbSize() const;

    // What a worker hands over; shared so that a removed tile is never touched by its worker.
    struct Pending {
      std::mutex mutex;
      std::u16string pendingImage;
      SIZE thumbSize{};
      bool tileGone = false;
      // Requests are numbered; a slower older request never replaces a newer thumbnail.
      int lastRequest = 0;
      int handedRequest = 0;
    };

   private:
    void ShowPendingThumbnail();

    std::u16string currentImage;
    std::u16string imagePath;
    const int itemId;
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    dui::CContainerUI* m_pImageFrame = nullptr;
    dui::CLabelUI* m_pThumbImage = nullptr;
    dui::CControlUI* m_pMark = nullptr;
    dui::CGifAnimUI* m_pGif = nullptr;
    dui::CLabelUI* m_pCaption = nullptr;
  };

  CMyDuiPreviewListUI() = default;
  ~CMyDuiPreviewListUI() override;
  QString GetClass() const override;
  void* GetInterface(const QString& name) override;
  void SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init = true) override;
  void DoEvent(dui::TEventUI& event) override;
  // Turns kThumbnailReadyEvent reaching the window into the strip's event.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  void SetItemArea(RECT rect);
  CPreviewListItem* InsertItem(int index);
  CPreviewListItem* AddItem(const std::u16string& fallbackPath, const std::u16string& picturePath);
  void UpdateItem(int index, const std::u16string& picturePath, bool setTitle, bool setUserData);
  void UpdateItemsAt(int index, int count);
  void RemoveItem(int index);
  void ShowItemLoading(int index, bool flag);
  void SetItemUserData(int index, const QString& text);
  int GetItemCount() const;
  CPreviewListItem* GetItem(int index) const;
  void ScrollToEnd();
  void ScrollPageUp();
  void ScrollPageDown();
  void ScrollToStart();
  // Whether the strip can scroll towards its start or its end from where it now shows.
  bool CanScrollUp() const;
  bool CanScrollDown() const;
  // The window's buttons that scroll the strip (to its start, a page up, a page down, to its end;
  // an empty name for none): each is enabled only while the strip can scroll its way, and kept so
  // whenever the strip is laid out (tiles come or go, it scrolls or is resized).
  void SetScrollButtons(const QString& toStart, const QString& pageUp, const QString& pageDown, const QString& toEnd);

  int GetRowCount() const { return rowCount; }
  int GetRowGap() const { return rowGap; }
  int GetLeftInset() const { return leftInset; }

 private:
  void CreateInnerList();
  void EnableScrollButtons();

  dui::CContainerUI* column = nullptr;
  dui::CContainerUI* innerList = nullptr;
  RECT stripRect{};
  int rowCount = 0;
  int rowGap = 0;
  int leftInset = 0;
  QString scrollButtons[4];
};
