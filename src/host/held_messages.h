// The messages of the commands run while one is alive, held back from the user.
#pragma once

#include "host/host.h"

namespace host {

/// Holds the console's messages from its making until Drop() lets them go unseen or Show()
/// shows them. Without either (an error ended the step) they are shown at its end, where they
/// would have stood.
class HeldMessages {
 public:
  explicit HeldMessages(Console& console) : console_(console) { console_.HoldMessages(); }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  ~HeldMessages() {
    if (ended_) return;
    try {
      console_.EndHolding(true);
    } catch (...) {
      // A console that cannot show them any more has no place left to show them.
    }
  }
  void Drop() { End(false); }
  void Show() { End(true); }

 private:
  void End(bool show) {
    ended_ = true;
    console_.EndHolding(show);
  }

  Console& console_;
  bool ended_ = false;
};

}  // namespace host
