#pragma once
// The busy cursor of a long piece of work on the user-interface thread. The work calls Tick
// now and then; once it has run longer than the delay, the application shows the busy cursor
// until Stop, so short work never makes the cursor flicker.

#include <QElapsedTimer>
#include <chrono>

class TBusyCursor {
  public:
    static constexpr std::chrono::milliseconds DefaultDelay{100};

    explicit TBusyCursor(std::chrono::milliseconds delay = DefaultDelay) : delay_(delay) {}
    ~TBusyCursor() { Stop(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    void SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }

    // The work begins; the clock starts.
    void Start();
    // Shows the busy cursor once the work has run for the delay. The window system is told at
    // once; no event is handled, so user input is left for after the work.
    void Tick();
    // The work has ended: the cursor the application had before comes back.
    void Stop();

  private:
    std::chrono::milliseconds delay_;
    QElapsedTimer clock_;
    bool shown_ = false;
};
