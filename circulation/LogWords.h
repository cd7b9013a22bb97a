#pragma once
// The action words stored in protokoll.Aktion: always these German words,
// whatever the language; screens translate them for display.

#include <QString>

namespace kolvu {

enum class LogAction { Ausleihe, Rueckgabe };

inline QString logWordAusleihe() {
    return QStringLiteral("Ausleihe");
}
inline QString logWordRueckgabe() {
    return QStringLiteral("Rückgabe");
}
inline QString logWordOhneRueckgabe() {
    return QStringLiteral("Ohne_Rückgabe");
}

inline QString logWord(LogAction action) {
    return action == LogAction::Ausleihe ? logWordAusleihe() : logWordRueckgabe();
}

} // namespace kolvu
