#pragma once

#include <chrono>
#include <optional>

// Whether anyone is at the kiosk, as the idle reset judges it: nobody once no touch has come for
// the idle period (IdleResetSeconds; 0, the reset off: always someone).
enum class Presence { There, Gone };
Presence VisitorPresence(std::chrono::milliseconds sinceInput, std::chrono::seconds idleLimit);

// Whether a refused new-window request gets the restricted-site notice. A notice is for a
// visitor: nobody reads it once the kiosk has been left, and a page that asks again with no
// touch since its last notice was dismissed (a loop of window.open, a timer) has had its answer;
// the visitor's next touch makes the page heard again.
enum class RefusalNotice { Shown, Silent };
// `sinceDismissal`: how long ago the last input before the window's last notice went (the touch
// that dismissed it, taken in as it went) came; nothing when it has had no notice. Any input
// after it is a touch since.
RefusalNotice DecideRefusalNotice(std::chrono::milliseconds sinceInput,
                                  std::optional<std::chrono::milliseconds> sinceDismissal,
                                  std::chrono::seconds idleLimit);
