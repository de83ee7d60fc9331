// Calls posted to the event loop: work a control puts off until the events waiting now have been
// handled (a batch of changes shown once at its end), as PostMessage does for messages.
#pragma once

#include <functional>

#include "toolkit/Component.h"

namespace toolkit {

// Runs `call` from the event loop after the events already waiting; not at all when `target` has
// been freed by then. Calls posted for one target run in the order they were posted. Errors of
// the call are the call's own: it handles them (e.g. through Control::Dispatch).
void PostCall(Persistent* target, std::function<void()> call);

}  // namespace toolkit
