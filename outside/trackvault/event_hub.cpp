#include "outside/trackvault/event_hub.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/thread_handoff.h"

namespace trackvault {

namespace {

std::mutex dispatcherMutex;  // guards dispatcher, dispatcherContext and poster
TrackVaultDispatchFn dispatcher = nullptr;
void* dispatcherContext = nullptr;
// Receives the events posted to the application's main thread; deleting it drops the ones
// not yet run, so none runs after the library is gone.
QObject* poster = nullptr;

}  // namespace

void SetDispatcher(TrackVaultDispatchFn dispatch, void* context) {
  std::lock_guard lock(dispatcherMutex);
  dispatcher = dispatch;
  dispatcherContext = context;
}

struct ListenerSet::State {
  std::mutex mutex;  // guards listeners and closed
  std::vector<IPodListener2*> listeners;
  bool closed = false;

  bool Contains(IPodListener2* listener) {
    std::lock_guard lock(mutex);
    return !closed && std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
  }
};

namespace {

struct Delivery {
  std::shared_ptr<ListenerSet::State> state;
  std::int8_t kind;
  std::vector<IPodListener2*> listeners;  // registered when the event was raised
};

void DeliverNow(const Delivery* delivery) {
  for (IPodListener2* listener : delivery->listeners) {
    if (delivery->state->Contains(listener)) listener->OnDeviceEvent(delivery->kind, nullptr);
  }
}

void Deliver(void* arg) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(arg));
  DeliverNow(delivery.get());
}

}  // namespace

ListenerSet::ListenerSet() : state_(std::make_shared<State>()) {}

ListenerSet::~ListenerSet() { Close(); }

void ListenerSet::Add(IPodListener2* listener) {
  if (listener == nullptr) return;
  std::lock_guard lock(state_->mutex);
  if (std::find(state_->listeners.begin(), state_->listeners.end(), listener) == state_->listeners.end())
    state_->listeners.push_back(listener);
}

void ListenerSet::Remove(IPodListener2* listener) {
  std::lock_guard lock(state_->mutex);
  std::erase(state_->listeners, listener);
}

void ListenerSet::Close() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->listeners.clear();
}

void ListenerSet::Raise(std::int8_t kind) {
  TrackVaultDispatchFn dispatch;
  void* context;
  {
    std::lock_guard lock(dispatcherMutex);
    dispatch = dispatcher;
    context = dispatcherContext;
  }
  auto delivery = std::make_unique<Delivery>(Delivery{state_, kind, {}});
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return;
    delivery->listeners = state_->listeners;
  }
  if (dispatch != nullptr) return dispatch(context, &Deliver, delivery.release());
  // Without a dispatcher of the host's, events are posted to the application's main thread:
  // the window changes its widgets in its handler, and it never gets an event from inside one
  // of its own calls into the library.
  QCoreApplication* application = QCoreApplication::instance();
  if (application != nullptr) {
    std::shared_ptr<Delivery> posted(std::move(delivery));
    std::lock_guard lock(dispatcherMutex);
    if (poster == nullptr) {
      poster = new QObject;
      poster->moveToThread(application->thread());
    }
    QMetaObject::invokeMethod(poster, platform::HandOff([posted] { DeliverNow(posted.get()); }),
                              Qt::QueuedConnection);
    return;
  }
  DeliverNow(delivery.get());
}

void ShutDownEvents() {
  QObject* ending;
  {
    std::lock_guard lock(dispatcherMutex);
    ending = poster;
    poster = nullptr;
  }
  delete ending;
}

}  // namespace trackvault
