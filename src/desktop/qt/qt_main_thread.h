// Running work on the main (user-interface) thread, where every window lives.
#pragma once

#include <functional>

namespace vigilato::qt_shell {

// Runs `work` on the thread of the application object and returns when it has finished; an exception
// thrown by `work` is rethrown in the caller. On the main thread itself `work` runs at once. From another
// thread the call waits while the main thread's event loop runs `work` (it must be running, which it is
// for the whole life of the program; the main thread never waits for the worker). Throws
// std::logic_error when no application object exists.
void RunOnMainThreadAndWait(const std::function<void()>& work);

// Whether the calling thread is the application object's thread.
bool OnMainThread();

}  // namespace vigilato::qt_shell
