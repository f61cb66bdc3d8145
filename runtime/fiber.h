#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

// A flow written as straight-line code (connect, read, save, wait) that runs on a stack of its
// own, on the one thread. Where it would wait for events it hands the thread back to whoever
// resumed it (the event loop's side), which resumes it later; so many flows share one event
// loop without nesting it and without threads. Stacks are switched by Boost.Context.
//
// A fiber destroyed while it waits is unwound: the destructors of its frames run. A flow never
// waits while an exception is being handled (inside a catch block, or in a destructor during
// a throw): the thread has one record of it for all flows, so the program stops instead.
class Fiber {
public:
    explicit Fiber(std::function<void()> body, std::size_t stackSize = kDefaultStackSize);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the fiber until it waits or ends. Only from outside any fiber.
    void resume();
    bool finished() const { return m_finished; }
    // What the body threw, if anything; it ends the fiber.
    std::exception_ptr failure() const { return m_failure; }

    // The fiber running now, or nullptr outside every fiber.
    static Fiber* current();
    // How many fibers there are (not yet destroyed, whether they have ended or not).
    static int count();
    // From inside a fiber: back to whoever resumed it.
    static void yield();

    // Something the fiber may wait for has happened: whoever resumes it is told (onWake),
    // so that it need not wait for its next look. From outside the fiber.
    void wake() {
        if (onWake && !m_finished) {
            onWake();
        }
    }
    std::function<void()> onWake;

    static constexpr std::size_t kDefaultStackSize = 512 * 1024;

private:
    struct Context;
    void switchIn();
    void switchOut();

    std::function<void()> m_body;
    std::unique_ptr<Context> m_context;
    bool m_finished = false;
    std::exception_ptr m_failure;
};
