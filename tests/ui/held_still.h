// Watches a drag whose mouse is moved a little and then held still: a loop that waits for
// input comes to the headless host's idle wait with the button still down; one that looks
// at the queue over and over is let go after kTooMany looks and marked as spun.
#pragma once

#include "platform/host/headless.h"

namespace heldstill {

class Probe {
 public:
  static constexpr int kTooMany = 20000;

  Probe() {
    host::headless::SetPollHandler([this] {
      if (!held_ || ++polls_ < kTooMany) return;
      spun = true;
      held_ = false;
      host::headless::ReleaseButton();
    });
  }
  ~Probe() { host::headless::SetPollHandler(nullptr); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // After the press and the move are posted.
  void Held() {
    polls_ = 0;
    held_ = true;
  }
  // At the next wait: whether the button was still held there, then the release.
  void AtWait() {
    heldAtWait = held_;
    held_ = false;
    host::headless::ReleaseButton();
  }

  bool spun = false;
  bool heldAtWait = false;

 private:
  bool held_ = false;
  int polls_ = 0;
};

}  // namespace heldstill
