#pragma once
// Clean-up that must run on every way out of a scope: restoring a state,
// closing what was opened, telling a view the work has ended.
//
//     ScopeExit restore([&] { m_filterText = previous; });
//     refilter();          // may throw: the old filter text comes back
//     restore.dismiss();   // it worked: keep the new one
//
// The clean-up runs from a destructor, so it must not throw out of it: an
// exception it raises is dropped, since it would otherwise replace the
// error that is already leaving the scope (or end the program).

#include <utility>

namespace orvane {

template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        if (!m_armed)
            return;
        try {
            m_f();
        } catch (...) {
        }
    }

    // The scope succeeded: the clean-up is not wanted.
    void dismiss() { m_armed = false; }

private:
    F m_f;
    bool m_armed = true;
};

} // namespace orvane
