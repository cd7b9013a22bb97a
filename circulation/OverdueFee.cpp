/*
 * Computes the overdue fee of a return and formats it. computeOverdueFee splits the days past the
 * loan period into whole weeks and leftover days, and charges each at its own rate. feeAmountText
 * renders cents as a signed amount with two decimals. overdueFeeMessage fills a string-table
 * template with the loan date, the weeks, the days and the amount.
 */
#include "circulation/OverdueFee.h"

#include "common/StringTable.h"
#include "platform/core/Formats.h"
#include "platform/core/Placeholders.h"

#include <cmath>

namespace kolvu {

qint64 toCents(double amount) {
    // llround rounds to the nearest cent, so 1.23 becomes 123 even when the product lands just
    // below or above it.
    return std::llround(amount * 100.0);
}

std::optional<OverdueFee> computeOverdueFee(const QDate& loanDate, int loanPeriodDays, const QDate& today,
                                            const FeeSettings& settings) {
    if (!settings.on || !loanDate.isValid()) {
        return std::nullopt;
    }
    // Example: a 14-day period and 31 days since the loan give 17 overdue days, which is 2 weeks
    // and 3 days. At 10 cents a day and 50 cents a week the fee is 3*10 + 2*50 = 130.
    const qint64 overdue = loanDate.daysTo(today) - loanPeriodDays;
    // A copy back on the last day of its period (0 overdue days) costs nothing.
    if (overdue <= 0) {
        return std::nullopt;
    }
    OverdueFee fee;
    fee.daysOverdue = int(overdue);
    fee.weeks = int(overdue / 7);
    fee.days = int(overdue % 7);
    fee.cents = fee.days * settings.centsPerDay + fee.weeks * settings.centsPerWeek;
    return fee;
}

QString feeAmountText(qint64 cents) {
    const bool negative = cents < 0;
    // The sign is written once, in front of the magnitude, so -5 gives "-0.05" and 80 gives
    // "0.80".
    const qint64 magnitude = negative ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString overdueFeeMessage(const QDate& loanDate, const OverdueFee& fee) {
    return fillPlaceholders(S(60898), {Formats::formatDate(loanDate), QString::number(fee.weeks),
                                       QString::number(fee.days), feeAmountText(fee.cents)});
}

} // namespace kolvu
