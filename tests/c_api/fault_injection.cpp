// The test build's fault point: faults at the armed site (see fault_injection.h).
#include "fault_injection.h"

#include <mutex>
#include <string>

#include "c_api/fault_point.hpp"
#include "utils/fault.hpp"

namespace {

struct Armed {
  std::mutex lock;
  std::string site;  // empty: disarmed
  unsigned long skip = 0;
  unsigned long fired = 0;
};

Armed& armed() {
  static Armed state;
  return state;
}

// Whether this run of `site` is the one to fault; disarms when it is.
bool take_shot(const char* site) {
  Armed& a = armed();
  const std::lock_guard hold(a.lock);
  if (a.site.empty() || a.site != site) return false;
  if (a.skip > 0) {
    --a.skip;
    return false;
  }
  a.site.clear();
  ++a.fired;
  return true;
}

}  // namespace

void qv::capi::fault_point(const char* site, const std::source_location& where) {
  if (take_shot(site)) qv::fault(std::string("injected fault at ") + site, where);
}

extern "C" void qv_fault_arm(const char* site, unsigned long skip) {
  Armed& a = armed();
  const std::lock_guard hold(a.lock);
  a.site = site;
  a.skip = skip;
  a.fired = 0;
}

extern "C" void qv_fault_disarm(void) {
  Armed& a = armed();
  const std::lock_guard hold(a.lock);
  a.site.clear();
}

extern "C" unsigned long qv_fault_fired(void) {
  Armed& a = armed();
  const std::lock_guard hold(a.lock);
  return a.fired;
}
