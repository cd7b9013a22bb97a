#pragma once
// The action words of the loan log as stored, and the words the screens show for them.

#include <QString>

namespace kolvu {

enum class LogAction { Ausleihe, Rueckgabe };

// protokoll.Aktion holds these words whatever the language, so that every
// comparison (log filter, statistics, loan repair, log check) finds every row;
// only the screens translate them.
struct LogWords {
    static QString ausleihe() { return QStringLiteral("Ausleihe"); }
    static QString rueckgabe() { return QStringLiteral("Rückgabe"); }
    static QString ohneRueckgabe() { return QStringLiteral("Ohne_Rückgabe"); }
    static QString of(LogAction action) { return action == LogAction::Ausleihe ? ausleihe() : rueckgabe(); }

    // The word shown for a stored one: the loan and return words of the current
    // language (the data module's AusleiheText and RueckgabeText); any other word as stored.
    static QString display(const QString& stored, const QString& ausleiheText, const QString& rueckgabeText);
};

} // namespace kolvu
