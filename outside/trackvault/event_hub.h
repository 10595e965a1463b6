#pragma once

#include <cstdint>
#include <memory>

#include "plug/track_vault.h"

namespace trackvault {

// Installs the host's dispatcher for every event of the library. Without one, events are
// posted to the Qt application's main thread, or delivered at once when there is no
// application.
void SetDispatcher(TrackVaultDispatchFn dispatch, void* context);
// Drops the events posted to the main thread and not yet run; called on the main thread when
// the library shuts down.
void ShutDownEvents();

// The listeners of one medium or device. Events go through the dispatcher to a snapshot of
// the listeners taken when the event is raised; one removed before its turn is skipped, so
// that a listener may add or remove listeners from inside its handler.
class ListenerSet {
 public:
  ListenerSet();
  ~ListenerSet();
  ListenerSet(const ListenerSet&) = delete;
  ListenerSet& operator=(const ListenerSet&) = delete;

  void Add(IPodListener2* listener);  // a listener already present stays once
  void Remove(IPodListener2* listener);
  void Raise(std::int8_t kind);
  // After Close no further event is delivered, also none already handed to the dispatcher.
  void Close();

  struct State;  // shared with the deliveries handed to the dispatcher

 private:
  std::shared_ptr<State> state_;
};

}  // namespace trackvault
