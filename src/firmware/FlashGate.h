#pragma once

#include <atomic>

// Decides which comes first, the operator's Cancel (on the GUI thread) or the
// flashing worker's first write to the board (on its own thread): a Cancel
// taken before that write means nothing reaches the board; once the write
// began the Cancel is refused and the flash runs to its outcome. Without it a
// Cancel queued behind a flash already under way said "cancelled" while the
// board went on to be erased and written.
class FlashGate
{
public:
    // A flash has been handed to the worker; nothing was written yet.
    void arm() { m_state.store(Armed); }

    // The operator's Cancel: false once the board is being written.
    bool cancel()
    {
        int state = m_state.load();
        while (state != Writing) {
            if (m_state.compare_exchange_weak(state, Cancelled))
                return true;
        }
        return false;
    }

    // The worker, right before its first write to the board: false when a
    // Cancel came first, and then the board must not be touched.
    bool beginWriting()
    {
        int expected = Armed;
        return m_state.compare_exchange_strong(expected, Writing);
    }

    // The flash has its outcome: a Cancel is no longer refused.
    void finish() { m_state.store(Idle); }

    bool writing() const { return m_state.load() == Writing; }

private:
    enum State { Idle, Armed, Cancelled, Writing };
    std::atomic<int> m_state{Idle};
};
