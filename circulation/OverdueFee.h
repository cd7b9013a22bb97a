#pragma once
// The overdue fee of a return: computed from the loan date, the media type's
// loan period and the fee settings, shown to the librarian and never stored.

#include <QDate>
#include <QString>
#include <optional>

namespace kolvu {

// The fee columns of the settings row, in cents.
struct FeeSettings {
    bool on = false; // vorgaben.Gebuehr is "T"
    qint64 centsPerDay = 0;
    qint64 centsPerWeek = 0;
};

struct OverdueFee {
    int daysOverdue = 0;
    int weeks = 0;
    int days = 0;
    qint64 cents = 0;
};

// Money of a currency column to whole cents (0.1 stays 10, not 9.999...).
qint64 toCents(double amount);

// The fee, or nothing when fees are off, the copy came back in time or the
// loan date is unknown.
std::optional<OverdueFee> computeOverdueFee(const QDate& loanDate, int loanPeriodDays, const QDate& today,
                                            const FeeSettings& settings);

// Two decimals with a point and no grouping, whatever the language: "0.80".
QString feeAmountText(qint64 cents);

// "Ausleihe war am <date> Fristüberschreitung = <w> Wochen + <d> Tage\r\nGebühr: <fee>€".
QString overdueFeeMessage(const QDate& loanDate, const OverdueFee& fee);

} // namespace kolvu
