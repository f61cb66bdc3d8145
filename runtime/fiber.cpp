#include "runtime/fiber.h"

#include <sys/mman.h>
#include <unistd.h>
#if !defined(__x86_64__)
#include <ucontext.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <new>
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
#endif

namespace {

#if defined(__x86_64__)

// Where a flow stopped: its stack pointer, with its callee-saved registers pushed below it.
// A switch saves and restores only what the calling convention says a call keeps, and no
// signal mask: the system's own context switch asks the kernel for the mask at every switch,
// and a fleet switches a few dozen times a target.
struct Continuation {
    void* stackPointer = nullptr;
};

extern "C" void zorvSwitchStack(void** save, void* next);
asm(R"(
    .text
    .p2align 4
    .globl zorvSwitchStack
    .type zorvSwitchStack, @function
zorvSwitchStack:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw (%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    fldcw (%rsp)
    ldmxcsr 8(%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size zorvSwitchStack, .-zorvSwitchStack
)");

// A fresh stack whose first switch "returns" into the entry, as if the entry had been called
// (the stack aligned as a call leaves it). The entry never returns.
void startOn(Continuation& flow, void* stack, std::size_t size, void (*entry)()) {
    auto top =
        reinterpret_cast<std::uintptr_t>(static_cast<char*>(stack) + size) & ~std::uintptr_t{15};
    auto* slot = reinterpret_cast<std::uint64_t*>(top);
    *--slot = 0;  // the entry's return address: it has none
    *--slot = reinterpret_cast<std::uint64_t>(entry);
    for (int saved = 0; saved < 6; ++saved) {
        *--slot = 0;  // rbp, rbx, r12 to r15
    }
    *--slot = 0x1f80;  // the MXCSR's default
    *--slot = 0x037f;  // the x87 control word's default
    flow.stackPointer = slot;
}

void switchTo(Continuation& from, Continuation& to) {
    zorvSwitchStack(&from.stackPointer, to.stackPointer);
}

#else

struct Continuation {
    ucontext_t context{};
};

void startOn(Continuation& flow, void* stack, std::size_t size, void (*entry)()) {
    ::getcontext(&flow.context);
    flow.context.uc_stack.ss_sp = stack;
    flow.context.uc_stack.ss_size = size;
    flow.context.uc_link = nullptr;
    ::makecontext(&flow.context, entry, 0);
}

void switchTo(Continuation& from, Continuation& to) {
    ::swapcontext(&from.context, &to.context);
}

#endif

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

Fiber* g_current = nullptr;
// The fiber whose entry runs next: makecontext passes no pointer portably.
Fiber* g_starting = nullptr;

// A stack's mapping: its guard page, then the stack.
struct StackMapping {
    void* start;
    std::size_t size;
};

// The stacks of fibers that have ended, kept for the next ones: a stack's pages are then
// already there, and mapping and unmapping is a system call each (a fleet starts a fiber a
// target). As many are kept as fibers were alive at once.
std::vector<StackMapping>& spareStacks() {
    static std::vector<StackMapping> stacks;
    return stacks;
}

StackMapping takeStack(std::size_t stackSize) {
    const std::size_t page = pageSize();
    const std::size_t size = stackSize + page;
    std::vector<StackMapping>& spare = spareStacks();
    for (auto it = spare.begin(); it != spare.end(); ++it) {
        if (it->size == size) {
            const StackMapping found = *it;
            spare.erase(it);
            return found;
        }
    }
    // One page below the stack stays unmapped, so that an overflow stops the program at once
    // instead of writing over other memory.
    void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::mprotect(start, page, PROT_NONE);
    return {start, size};
}

void giveBackStack(const StackMapping& stack) {
#ifdef ZORV_FIBER_ASAN
    // A fiber that never ended leaves the checker's marks of its frames on the stack.
    const std::size_t page = pageSize();
    __asan_unpoison_memory_region(static_cast<char*>(stack.start) + page, stack.size - page);
#endif
    spareStacks().push_back(stack);
}

}  // namespace

struct Fiber::Context {
    Continuation fiber;
    Continuation caller;
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    void* stack = nullptr;
    std::size_t stackSize = 0;
    bool started = false;
    // The address sanitizer is told of every switch, so that it checks the right stack.
    void* fakeStack = nullptr;
    const void* callerStack = nullptr;
    std::size_t callerStackSize = 0;
};

Fiber::Fiber(std::function<void()> body, std::size_t stackSize)
    : m_body(std::move(body)), m_context(std::make_unique<Context>()) {
    const std::size_t page = pageSize();
    stackSize = (stackSize + page - 1) / page * page;
    Context& c = *m_context;
    const StackMapping mapping = takeStack(stackSize);
    c.mapping = mapping.start;
    c.mappingSize = mapping.size;
    c.stack = static_cast<char*>(c.mapping) + page;
    c.stackSize = stackSize;
    startOn(c.fiber, c.stack, c.stackSize, &Fiber::entry);
}

Fiber::~Fiber() {
    giveBackStack({m_context->mapping, m_context->mappingSize});
}

Fiber* Fiber::current() {
    return g_current;
}

void Fiber::entry() {
    Fiber* self = g_starting;
    g_starting = nullptr;
#ifdef ZORV_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &self->m_context->callerStack,
                                    &self->m_context->callerStackSize);
#endif
    try {
        self->m_body();
    } catch (...) {
        self->m_failure = std::current_exception();
    }
    self->m_finished = true;
    g_current = nullptr;
    Context& c = *self->m_context;
#ifdef ZORV_FIBER_ASAN
    // The fiber's stack is done with: nothing of it is kept.
    __sanitizer_start_switch_fiber(nullptr, c.callerStack, c.callerStackSize);
#endif
    // Back to the caller of resume(), for good: a finished fiber is never resumed.
    switchTo(c.fiber, c.caller);
    std::abort();
}

void Fiber::resume() {
    if (m_finished || g_current) {
        return;
    }
    g_current = this;
    Context& c = *m_context;
    if (!c.started) {
        c.started = true;
        g_starting = this;
    }
#ifdef ZORV_FIBER_ASAN
    void* callerFake = nullptr;
    __sanitizer_start_switch_fiber(&callerFake, c.stack, c.stackSize);
#endif
    switchTo(c.caller, c.fiber);
#ifdef ZORV_FIBER_ASAN
    __sanitizer_finish_switch_fiber(callerFake, nullptr, nullptr);
#endif
    g_current = nullptr;
}

void Fiber::yield() {
    Fiber* self = g_current;
    if (!self) {
        return;
    }
    self->switchOut();
}

void Fiber::switchOut() {
    Context& c = *m_context;
    g_current = nullptr;
#ifdef ZORV_FIBER_ASAN
    __sanitizer_start_switch_fiber(&c.fakeStack, c.callerStack, c.callerStackSize);
#endif
    switchTo(c.fiber, c.caller);
#ifdef ZORV_FIBER_ASAN
    __sanitizer_finish_switch_fiber(c.fakeStack, &c.callerStack, &c.callerStackSize);
#endif
    g_current = this;
}
