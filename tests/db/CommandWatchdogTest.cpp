#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

#include "db/CommandWatchdog.h"

TEST(CommandWatchdog, InterruptsAtTheDeadlineRepeatsAndFinallyGivesUpTheConnection)
{
    std::atomic<int> interrupts{0}, aborts{0};
    db::CommandWatchdog watchdog([&] { ++interrupts; }, [&] { ++aborts; }, 1500);

    // A command that ends before its time is up is left alone.
    watchdog.start(1);
    QThread::msleep(50);
    watchdog.finish();
    QThread::msleep(1200);
    EXPECT_EQ(interrupts, 0);
    EXPECT_FALSE(watchdog.timedOut());
    EXPECT_FALSE(watchdog.stopRequested());

    // A command that outlives its time is interrupted, again a second later, then given up.
    watchdog.start(1);
    QThread::msleep(3300); // interrupts near 1.0 s and 2.0 s, given up near 2.5 s
    EXPECT_TRUE(watchdog.timedOut());
    EXPECT_TRUE(watchdog.stopRequested());
    EXPECT_EQ(interrupts, 2);
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(watchdog.aborted());
    watchdog.finish();

    // A stop request interrupts at once; no time limit is needed. The next command starts clean.
    interrupts = 0;
    aborts = 0;
    watchdog.start(0);
    EXPECT_FALSE(watchdog.stopRequested());
    watchdog.requestStop();
    QThread::msleep(100);
    EXPECT_EQ(interrupts, 1);
    EXPECT_TRUE(watchdog.stopRequested());
    EXPECT_FALSE(watchdog.timedOut());
    watchdog.finish();
    EXPECT_EQ(aborts, 0);
    watchdog.requestStop(); // no command runs: nothing happens
    QThread::msleep(100);
    EXPECT_EQ(interrupts, 1);
}

TEST(CommandWatchdog, WithoutAnAbortItKeepsInterrupting)
{
    std::atomic<int> interrupts{0};
    db::CommandWatchdog watchdog([&] { ++interrupts; }, {}, 500);
    watchdog.start(0);
    watchdog.requestStop();
    QThread::msleep(2300); // near 0, 1.0 and 2.0 s
    watchdog.finish();
    EXPECT_EQ(interrupts, 3);
    EXPECT_FALSE(watchdog.aborted());
}
