// The main program's HTTP client: one request or one download at a time, progress to a window.
#pragma once

#include <atomic>
#include <string>

#include <win/types.h>

class IHttpInterface {
 public:
  // method 1 is GET, any other POST; an empty header block sends the default one. The reply
  // body; empty on failure (GetLastErrorInfo then says why).
  virtual std::string Request(const std::u16string& url, int method, const std::u16string& body,
                              const std::u16string& headers) = 0;
  virtual std::string RequestA(const std::string& url, int method, const std::string& body,
                               const std::string& headers) = 0;
  virtual bool DownloadA(const std::string& url, const std::string& target) = 0;
  // True when the whole file arrived; it is then at target, otherwise nothing is.
  virtual bool Download(const std::u16string& url, const std::u16string& target) = 0;
  virtual void SetNotifyWindow(HWND window) = 0;
  virtual void SetNotifyMessage(UINT message) = 0;
  virtual const std::u16string& GetLastErrorInfo() = 0;
  virtual const char16_t* GetLastErrorText() = 0;
  virtual std::u16string AnsiToWide(const std::string& text) = 0;
  virtual std::string WideToAnsi(const std::u16string& text) = 0;
  virtual std::u16string Utf8ToUnicode(const std::string& text) = 0;
  virtual void Release() = 0;
  virtual ~IHttpInterface() = default;
};

class CHttpConnect : public IHttpInterface {
 public:
  CHttpConnect();

  std::string Request(const std::u16string& url, int method, const std::u16string& body,
                      const std::u16string& headers) override;
  std::string RequestA(const std::string& url, int method, const std::string& body,
                       const std::string& headers) override;
  bool DownloadA(const std::string& url, const std::string& target) override;
  bool Download(const std::u16string& url, const std::u16string& target) override;
  void SetNotifyWindow(HWND window) override { notify_window_ = window; }
  void SetNotifyMessage(UINT message) override { notify_message_ = message; }
  const std::u16string& GetLastErrorInfo() override { return last_error_; }
  const char16_t* GetLastErrorText() override { return last_error_.c_str(); }
  std::u16string AnsiToWide(const std::string& text) override;
  std::string WideToAnsi(const std::u16string& text) override;
  std::u16string Utf8ToUnicode(const std::string& text) override;
  void Release() override;

 private:
  void SetLastErrorText(const char16_t* text, unsigned int code);
  std::string BuildDefaultHeaders(const std::string& url) const;

  HWND notify_window_ = nullptr;
  UINT notify_message_ = 0;
  std::u16string last_error_;
};

// A new client; creating one lets downloads run again (g_bAllowDownload = 1).
IHttpInterface* CreateHttpInstance();

// Cleared by the settings window to stop a running download after its current block.
extern std::atomic<unsigned char> g_bAllowDownload;
