// The notice e-mail edit of the e-mail window and the help dialog: a placeholder while empty,
// the send button enabled only for a valid address.
#pragma once

#include <QString>

#include <string>

namespace dui {
class CControlUI;
class CEditUI;
struct TNotifyUI;
}  // namespace dui

class NoticeEMailField {
 public:
  // Shows the stored address, or the placeholder when there is none.
  void Attach(dui::CEditUI* edit, dui::CControlUI* sendButton);
  // Handles "textchanged", "setfocus" and "killfocus" of the edit; false for anything else.
  bool Notify(const dui::TNotifyUI& msg);
  // The typed address; empty while the placeholder shows.
  std::u16string Address() const;

 private:
  void SetColour(unsigned colour);

  dui::CEditUI* m_edit = nullptr;
  dui::CControlUI* m_send = nullptr;
};
