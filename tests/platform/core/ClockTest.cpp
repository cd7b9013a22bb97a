/*
 * Checks that a time set on the Clock is what now and today report, and that clearing it makes now
 * fall between two system clock readings taken around the call.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

using kolvu::Clock;

TEST(Clock, FixedTimeIsWhatTodayAndNowReport) {
    const QDateTime fixed(QDate(1999, 12, 31), QTime(23, 59, 58));
    Clock::set(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    EXPECT_EQ(Clock::today(), QDate(1999, 12, 31));
}

TEST(Clock, ClearingReturnsToTheSystemClock) {
    Clock::set(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    Clock::set(std::nullopt);
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
