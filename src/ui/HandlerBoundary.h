#pragma once

#include <QObject>

#include <functional>
#include <type_traits>

class DesktopServices;

// Where the kiosk's own code meets Qt's (and the engine's): every handler of a window runs
// through here. A handler may throw (a glyph file that cannot be read); the exception is shown in
// the default exception box at this boundary and goes no further, since neither Qt's signal and
// event code nor the engine's callbacks may be unwound through.
void RunHandler(DesktopServices& desktop, const std::function<void()>& handler) noexcept;

// Calls a window's handler with the signal's arguments, with the window alone, or with nothing,
// whichever it takes. A function of its own so that the branches that do not apply are
// discarded: written inside ConnectHandler's generic lambda, those that do not depend on the
// lambda's arguments are checked all the same by clang (and so by clang-tidy).
template <typename Form, typename Handler, typename... Args>
void InvokeHandler(const Handler& handler, Form* form, Args&... args) {
    if constexpr (std::is_invocable_v<const Handler&, Form*, Args&...>)
        std::invoke(handler, form, args...);
    else if constexpr (std::is_invocable_v<const Handler&, Form*>)
        std::invoke(handler, form);
    else
        std::invoke(handler);
}

// connect() for a window's handlers: `handler` runs through RunHandler with the window's desktop.
// It is a member function of the window taking the signal's arguments or none, or any callable
// taking none.
template <typename Sender, typename Signal, typename Form, typename Handler>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Form* form, Handler handler) {
    return QObject::connect(sender, signal, form, [form, handler](auto... args) {
        RunHandler(form->KioskPlatform().desktop, [&] { InvokeHandler(handler, form, args...); });
    });
}
