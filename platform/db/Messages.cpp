#include "platform/db/Messages.h"

namespace kolvu::db {

namespace {

MessageSource& source() {
    static MessageSource installed;
    return installed;
}

// One pass, so that a value holding "#2#" stays as it is.
QString fill(const QString& text, const QString& first, const QString& second) {
    QString result;
    result.reserve(text.size() + first.size() + second.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('#') && i + 2 < text.size() && text.at(i + 2) == QLatin1Char('#') &&
            (text.at(i + 1) == QLatin1Char('1') || text.at(i + 1) == QLatin1Char('2'))) {
            result += text.at(i + 1) == QLatin1Char('1') ? first : second;
            i += 2;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

} // namespace

QString builtinMessage(int id) {
    switch (id) {
    case msg::DatabaseNotOpen:
        return QStringLiteral("Die Datenbank ist nicht geöffnet.");
    case msg::DataSetNotOpen:
        return QStringLiteral("#1#: Die Datenmenge ist nicht geöffnet.");
    case msg::DataSetReadOnly:
        return QStringLiteral("#1#: Die Datenmenge kann nicht geändert werden.");
    case msg::ValueRequired:
        return QStringLiteral("Feld '#1#' muss einen Wert haben.");
    case msg::FieldReadOnly:
        return QStringLiteral("Das Feld '#1#' kann nicht geändert werden.");
    case msg::ChangedElsewhere:
        return QStringLiteral(
            "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.");
    case msg::ChangedElsewhereInBulk:
        return QStringLiteral("#1# der Datensätze wurden inzwischen an einem anderen Arbeitsplatz geändert "
                              "oder gelöscht; es wurde nichts gespeichert.");
    case msg::Locked:
        return QStringLiteral("Die Datenbank ist gerade an einem anderen Arbeitsplatz gesperrt. "
                              "Bitte versuchen Sie es gleich noch einmal.");
    case msg::Constraint:
        return QStringLiteral("Der Datensatz verletzt eine Regel der Datenbank (#1#).");
    case msg::ReadOnlyFile:
        return QStringLiteral("Die Datenbank kann nicht geändert werden, sie ist schreibgeschützt.");
    case msg::CannotOpenFile:
        return QStringLiteral("Die Datenbankdatei kann nicht geöffnet werden (#1#).");
    case msg::Damaged:
        return QStringLiteral("Die Datenbankdatei ist beschädigt (#1#).");
    case msg::DiskFull:
        return QStringLiteral("Der Datenträger ist voll; die Änderung konnte nicht gespeichert werden.");
    case msg::ReadWriteError:
        return QStringLiteral("Fehler beim Lesen oder Schreiben der Datenbankdatei (#1#).");
    case msg::DatabaseError:
        return QStringLiteral("Datenbankfehler: #1#");
    case msg::NotExclusive:
        return QStringLiteral("Die Tabelle \"#1#\" kann nicht exklusiv geöffnet werden, weil die Datenbank "
                              "noch an einem anderen Arbeitsplatz geöffnet ist (#2#).");
    case msg::NoSuchTable:
        return QStringLiteral("Die Tabelle \"#1#\" gibt es in der Datenbank nicht.");
    case msg::BadFilter:
        return QStringLiteral("Der Filter \"#1#\" ist ungültig: #2#");
    case msg::NothingToDelete:
        return QStringLiteral("#1#: Die Datenmenge ist leer, es gibt keinen Datensatz zum Löschen.");
    case msg::CannotOpenNamedFile:
        return QStringLiteral("Die Datenbankdatei #1# kann nicht geöffnet werden (#2#).");
    case msg::NoInteger:
        return QStringLiteral("'#1#' ist kein gültiger ganzzahliger Wert.");
    case msg::NoNumber:
        return QStringLiteral("'#1#' ist keine gültige Zahl.");
    case msg::NoDate:
        return QStringLiteral("'#1#' ist kein gültiges Datum.");
    case msg::NoDateTime:
        return QStringLiteral("'#1#' ist kein gültiger Zeitpunkt.");
    case msg::NoTime:
        return QStringLiteral("'#1#' ist keine gültige Uhrzeit.");
    case msg::LockedBy:
        return QStringLiteral("Die Datenbank wird gerade von #1# benutzt (seit #2#)…\nBitte versuchen Sie es "
                              "gleich noch einmal.");
    case msg::OthersUseOtherProtocol:
        return QStringLiteral(
            "Der Datenordner #1# liegt auf einem Netzlaufwerk und wird dafür\nauf ein anderes Sperrverfahren "
            "umgestellt. Das geht erst, wenn Kolvu\nan diesen Arbeitsplätzen beendet ist: #2#");
    case msg::UnknownLockProtocol:
        return QStringLiteral("Der Datenordner #1# verlangt das Sperrverfahren \"#2#\",\ndas diese "
                              "Programmversion nicht kennt. Bitte installieren Sie an diesem\nArbeitsplatz "
                              "dieselbe Kolvu-Version wie an den anderen.");
    case msg::CannotRecordLockProtocol:
        return QStringLiteral(
            "Im Datenordner #1# kann das Sperrverfahren für mehrere Arbeitsplätze\nnicht eingerichtet werden "
            "(#2#). Bitte prüfen Sie, ob Sie im Datenordner\nDateien und Ordner anlegen dürfen.");
    default:
        return {};
    }
}

QString message(int id, const QString& first, const QString& second) {
    std::optional<QString> text;
    if (const MessageSource& installed = source()) {
        text = installed(id);
    }
    return fill(text && !text->isEmpty() ? *text : builtinMessage(id), first, second);
}

void setMessageSource(MessageSource installed) {
    source() = std::move(installed);
}

} // namespace kolvu::db
