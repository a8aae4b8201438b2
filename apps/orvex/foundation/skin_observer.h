// The skin-change observer: a new window background spread to every registered window.
#pragma once

#include <QString>

#include <map>

#include <win/types.h>

template <typename ReturnT, typename ParamT>
class ReceiverImplBase;

template <typename ReturnT, typename ParamT>
class ObserverImplBase {
 public:
  virtual ~ObserverImplBase() = default;
  virtual void ConnectReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual void DisconnectReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual ReturnT SendToReceivers(ParamT param) = 0;
  virtual ReturnT AskReceivers(ParamT param) = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase {
 public:
  virtual ~ReceiverImplBase() = default;
  virtual void RememberObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
  virtual void LeaveObservers() = 0;
  virtual ReturnT OnSkinChanged(ParamT param) = 0;
  virtual ReturnT OnSkinQuery(ParamT param, ObserverImplBase<ReturnT, ParamT>* observer) = 0;
};

// Receivers by key in connection order; keys are never reused. The receivers are not owned.
template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
 public:
  using Receiver = ReceiverImplBase<ReturnT, ParamT>;

  void ConnectReceiver(Receiver* receiver) override {
    if (!receiver) return;
    m_receivers[m_nextKey] = receiver;
    receiver->RememberObserver(this);
    ++m_nextKey;
  }
  // Removes the first entry of the receiver only.
  void DisconnectReceiver(Receiver* receiver) override {
    if (!receiver) return;
    for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
      if (it->second == receiver) {
        m_receivers.erase(it);
        return;
      }
    }
  }
  ReturnT SendToReceivers(ParamT param) override {
    for (const auto& [key, receiver] : m_receivers) receiver->OnSkinChanged(param);
    return ReturnT{};
  }
  ReturnT AskReceivers(ParamT param) override {
    for (const auto& [key, receiver] : m_receivers) receiver->OnSkinQuery(param, this);
    return ReturnT{};
  }
  std::size_t ReceiverCount() const { return m_receivers.size(); }

 private:
  std::map<int, Receiver*> m_receivers;
  int m_nextKey = 0;
};

// A receiver leaves its observers when it goes away, so that no sending reaches a destroyed
// window; an observer therefore outlives its receivers (the program's one never ends).
template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
 public:
  using Observer = ObserverImplBase<ReturnT, ParamT>;

  ~ReceiverImpl() override { LeaveObservers(); }
  void RememberObserver(Observer* observer) override { m_observers[m_nextKey++] = observer; }
  void LeaveObservers() override {
    for (const auto& [key, observer] : m_observers) observer->DisconnectReceiver(this);
  }
  ReturnT OnSkinChanged(ParamT) override { return ReturnT{}; }
  ReturnT OnSkinQuery(ParamT, Observer*) override { return ReturnT{}; }

 private:
  std::map<int, Observer*> m_observers;
  int m_nextKey = 0;
};

// Always passed by value.
struct SkinChangedParam {
  bool bColor = false;  // true: the background is the colour
  DWORD bkcolor = 0;    // ARGB
  QString bgimage;      // image description, used when bColor is false
};

using SkinChangedObserver = ObserverImpl<int, SkinChangedParam>;
using SkinChangedReceiver = ReceiverImpl<int, SkinChangedParam>;

// The program's one observer, made on the first call and never destroyed.
SkinChangedObserver* GetSkinObserver();
