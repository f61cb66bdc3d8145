#include <QTimer>

#include "runtime/tick_counter.h"
#include "tests/support/window_test.h"

namespace {

// A tick counter the test drives: a real timer moves it on by 10 ms every millisecond.
class SteppedTicks : public TickCounter {
public:
    explicit SteppedTicks(quint32 start) : value(start) {
        setTickCounter(this);
        stepper.callOnTimeout([this] { value += 10; });
        stepper.start(1);
    }
    ~SteppedTicks() override { setTickCounter(nullptr); }
    quint32 ticks() override { return value; }

    quint32 value;
    QTimer stepper;
};

struct DelayCase {
    const char* name;
    quint32 start;
};

const DelayCase kDelayCases[] = {
    {"low", 1000},
    {"across_2_to_the_31st", 0x7FFFFFF0u},
    {"above_2_to_the_31st", 0x80000010u},
    {"across_the_wrap_around", 0xFFFFFFC0u},
    {"just_before_the_wrap_around", 0xFFFFFFFFu},
};

}  // namespace

TEST_F(WindowTest, DelayWaitsTheTimeWhateverTheCounterShows) {
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        SteppedTicks ticks(c.start);
        session().Delay(100);
        const quint32 passed = ticks.value - c.start;
        EXPECT_GE(passed, 100u);
        EXPECT_LT(passed, 0x80000000u);
    }
}

TEST_F(WindowTest, DelayHandlesEventsWhileItWaits) {
    bool fired = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] { fired = true; });
    session().Delay(20);
    EXPECT_TRUE(fired);
}

TEST_F(WindowTest, DelayOfZeroReturnsWithoutHandlingEvents) {
    bool fired = false;
    // The timer ends with the test, so it never fires into a later one.
    QObject context;
    QTimer::singleShot(0, &context, [&] { fired = true; });
    session().Delay(0);
    EXPECT_FALSE(fired);
}
