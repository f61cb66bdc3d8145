#include "runtime/fiber.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZORV_FIBER_ASAN 1
#endif
#ifdef ZORV_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
// The address sanitizer is told of every switch, so that it checks the right stack (Boost's
// switch of its own tells it nothing). The frame that ends a fiber keeps nothing on the
// sanitizer's side stack of the fiber, which the end throws away while the frame runs.
#define ZORV_FIBER_END_FRAME __attribute__((no_sanitize_address))
#else
#define ZORV_FIBER_END_FRAME
#endif

namespace context = boost::context;

namespace {

Fiber* g_current = nullptr;
int g_count = 0;

struct SpareStack {
    std::size_t asked;
    context::stack_context stack;
};

// The stacks of fibers that have ended, kept for the next ones: a stack's pages are then
// already there, and mapping and unmapping is a system call each (a fleet starts a fiber a
// target). As many are kept as fibers were alive at once.
std::vector<SpareStack>& spareStacks() {
    static std::vector<SpareStack> stacks;
    return stacks;
}

// Boost.Context's stacks with a guard page below them (an overflow stops the program at once
// instead of writing over other memory), handed out again once their fiber has ended.
class PooledStack {
public:
    explicit PooledStack(std::size_t size) : m_size(size) {}

    context::stack_context allocate() {
        std::vector<SpareStack>& spare = spareStacks();
        for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
            if (it->asked == m_size) {
                const context::stack_context found = it->stack;
                spare.erase(std::next(it).base());
                return found;
            }
        }
        return context::protected_fixedsize_stack(m_size).allocate();
    }

    void deallocate(context::stack_context& stack) noexcept {
#ifdef ZORV_FIBER_ASAN
        // Frames a fiber left without returning keep the checker's marks on its stack.
        __asan_unpoison_memory_region(static_cast<char*>(stack.sp) - stack.size, stack.size);
#endif
        spareStacks().push_back({m_size, stack});
    }

private:
    std::size_t m_size;
};

void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef ZORV_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] std::size_t* size) {
#ifdef ZORV_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

// The library keeps one record of the exception being handled for the whole thread, not one
// for each fiber: a flow that waited inside a catch block (or in a destructor run by a throw)
// would hand that record to the next flow, which would then free the other's exception. No
// flow does it; one that would is stopped here, before any harm.
void refuseWaitWithAnExceptionActive() {
    if (std::uncaught_exceptions() == 0 && !std::current_exception()) {
        return;
    }
    std::fputs(
        "zorv: a flow waited while an exception is being handled (inside a catch block, "
        "or in a destructor during a throw); that corrupts the other flows' exceptions\n",
        stderr);
    std::abort();
}

}  // namespace

struct Fiber::Context {
    // The fiber where it waits, for resume() to go on with; empty once it has ended.
    context::fiber suspended;
    // Inside the fiber: whoever resumed it, to go back to.
    context::fiber caller;
    context::stack_context stack;
    bool started = false;
    // Where the stacks are, for the address sanitizer.
    void* fakeStack = nullptr;
    const void* callerStack = nullptr;
    std::size_t callerStackSize = 0;

    const void* stackBottom() const { return static_cast<char*>(stack.sp) - stack.size; }

    // The fiber's first frame: runs the body and goes back to whoever resumed it last.
    ZORV_FIBER_END_FRAME context::fiber run(Fiber& self, context::fiber&& resumer) {
        caller = std::move(resumer);
        finishSwitch(nullptr, &callerStack, &callerStackSize);
        try {
            // A fiber destroyed before it ever ran comes here once, without its body.
            if (self.m_body) {
                self.m_body();
            }
        } catch (const context::detail::forced_unwind&) {
            // Destroyed while it waited: the body's frames have run their destructors, and
            // Boost goes back to the one destroying it.
            self.m_finished = true;
            startSwitch(nullptr, callerStack, callerStackSize);
            throw;
        } catch (...) {
            self.m_failure = std::current_exception();
        }
        self.m_finished = true;
        g_current = nullptr;
        // The fiber's stack is done with: nothing of it is kept.
        startSwitch(nullptr, callerStack, callerStackSize);
        return std::move(caller);
    }
};

Fiber::Fiber(std::function<void()> body, std::size_t stackSize)
    : m_body(std::move(body)), m_context(std::make_unique<Context>()) {
    ++g_count;
    Context& c = *m_context;
    PooledStack stacks(stackSize);
    c.stack = stacks.allocate();
    c.suspended = context::fiber(
        std::allocator_arg, context::preallocated(c.stack.sp, c.stack.size, c.stack), stacks,
        [this](context::fiber&& resumer) { return m_context->run(*this, std::move(resumer)); });
}

Fiber::~Fiber() {
    --g_count;
    Context& c = *m_context;
    if (!c.suspended) {
        return;
    }
    Fiber* const outer = g_current;
    if (!c.started) {
        // It ends through its first frame without its body, so that the sanitizer sees the
        // way in and out.
        m_body = nullptr;
        switchIn();
    } else {
        // A fiber that waits is unwound: its frames' destructors run on its own stack (Boost
        // throws through them from where it waits), then its stack is given back.
        void* fakeStack = nullptr;
        startSwitch(&fakeStack, c.stackBottom(), c.stack.size);
        c.suspended = context::fiber();
        finishSwitch(fakeStack, nullptr, nullptr);
    }
    g_current = outer;
}

Fiber* Fiber::current() {
    return g_current;
}

int Fiber::count() {
    return g_count;
}

void Fiber::resume() {
    Context& c = *m_context;
    if (m_finished || g_current || !c.suspended) {
        return;
    }
    c.started = true;
    switchIn();
}

void Fiber::switchIn() {
    Context& c = *m_context;
    g_current = this;
    void* fakeStack = nullptr;
    startSwitch(&fakeStack, c.stackBottom(), c.stack.size);
    c.suspended = std::move(c.suspended).resume();
    finishSwitch(fakeStack, nullptr, nullptr);
    g_current = nullptr;
}

void Fiber::yield() {
    Fiber* self = g_current;
    if (!self) {
        return;
    }
    refuseWaitWithAnExceptionActive();
    self->switchOut();
}

void Fiber::switchOut() {
    Context& c = *m_context;
    g_current = nullptr;
    startSwitch(&c.fakeStack, c.callerStack, c.callerStackSize);
    try {
        c.caller = std::move(c.caller).resume();
    } catch (const context::detail::forced_unwind&) {
        // Destroyed while waiting: the destructors on the way out run inside this fiber.
        finishSwitch(c.fakeStack, &c.callerStack, &c.callerStackSize);
        g_current = this;
        throw;
    }
    finishSwitch(c.fakeStack, &c.callerStack, &c.callerStackSize);
    g_current = this;
}
