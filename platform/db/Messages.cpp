/*
 * Looks up the user-facing text for a numeric message id and fills in its placeholders. A message
 * source installed through setMessageSource is asked first; when it is unset, gives no text or
 * gives an empty text, the German text from builtinMessage is used instead. The chosen text then
 * goes through fill, which puts the two arguments in place of "#1#" and "#2#". The only shared
 * state is the installed source, a function-local static that setMessageSource writes and message
 * reads.
 */
#include "platform/db/Messages.h"

namespace kolvu::db {

namespace {

// Created empty on first use and shared by message and setMessageSource. An unset source converts
// to false, so message skips it and falls back to the built-in texts.
MessageSource& source() {
    static MessageSource installed;
    return installed;
}

// One pass, so that a value holding "#2#" stays as it is.
QString fill(const QString& text, const QString& first, const QString& second) {
    // Reserving the text plus both arguments is only an estimate. A placeholder used twice, or a
    // long argument, simply grows the string.
    QString result;
    result.reserve(text.size() + first.size() + second.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A placeholder is exactly '#', '1' or '2', '#'. Anything else, such as "#3#", a lone '#'
        // or a "#1" at the very end, is copied character by character. For example, "##1#" copies
        // the first '#' (its third character is '1', not '#') and then replaces "#1#", giving "#"
        // followed by first.
        if (text.at(i) == QLatin1Char('#') && i + 2 < text.size() && text.at(i + 2) == QLatin1Char('#') &&
            (text.at(i + 1) == QLatin1Char('1') || text.at(i + 1) == QLatin1Char('2'))) {
            // Each occurrence is replaced, so "Feld '#1#'" with first "Name" becomes "Feld
            // 'Name'". A text with no placeholder comes back unchanged, whatever arguments are
            // passed.
            result += text.at(i + 1) == QLatin1Char('1') ? first : second;
            // Skips the digit and the closing '#'; the loop's ++i then steps past the placeholder.
            // Text inserted from first or second is never scanned again.
            i += 2;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

} // namespace

// Maps each id to its German text, with "#1#" and "#2#" still unfilled; message does the filling.
// An id without a case returns an empty string. Some texts carry "\n" so that the longer ones
// break into lines where they are shown.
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
    case msg::ValueOfField:
        // Wraps another text, in #1#, with the name of the field it concerns, in #2#.
        return QStringLiteral("#1# (Feld '#2#')");
    case msg::NoWholeNumberInRange:
        return QStringLiteral("Der Wert des Feldes '#1#' ist keine ganze Zahl im gültigen Bereich.");
    case msg::TooLargeForInteger:
        return QStringLiteral("Der Wert #1# des Feldes '#2#' ist für eine Ganzzahl zu groß.");
    case msg::ValueOfParameter:
        // Like ValueOfField, but names a parameter in #2# as the place of the text in #1#.
        return QStringLiteral("Parameter '#1#': #2#");
    case msg::EmptyStatement:
        return QStringLiteral("Die SQL-Anweisung ist leer.");
    case msg::ParameterNotInStatement:
        return QStringLiteral("Der Parameter '#1#' kommt in der SQL-Anweisung nicht vor.");
    case msg::TooManyParameters:
        return QStringLiteral("Zu viele Parameter für die SQL-Anweisung.");
    case msg::QueryWithoutStatement:
        return QStringLiteral("#1#: Die Abfrage hat keine SQL-Anweisung.");
    case msg::StatementWithoutRows:
        return QStringLiteral("#1#: Die SQL-Anweisung liefert keine Datenmenge.");
    case msg::NoTransaction:
        return QStringLiteral("Es ist keine Transaktion offen.");
    case msg::NoSuchParameter:
        return QStringLiteral("#1#: Parameter '#2#' nicht gefunden.");
    case msg::FilterValueExpected:
        return QStringLiteral("Im Filterausdruck wird an Stelle #1# ein Feldname oder ein Wert erwartet.");
    case msg::FilterUnclosedText:
        return QStringLiteral(
            "Im Filterausdruck fehlt das schließende Anführungszeichen zum Text ab Stelle #1#.");
    case msg::FilterUnclosedName:
        return QStringLiteral(
            "Im Filterausdruck fehlt die schließende eckige Klammer zum Feldnamen ab Stelle #1#.");
    case msg::FilterEmptyName:
        return QStringLiteral("Im Filterausdruck steht an Stelle #1# ein leerer Feldname.");
    case msg::FilterBadNumber:
        return QStringLiteral("Im Filterausdruck steht an Stelle #1# die ungültige Zahl \"#2#\".");
    case msg::FilterUnexpectedCharacter:
        return QStringLiteral("Im Filterausdruck steht an Stelle #1# das unerwartete Zeichen \"#2#\".");
    case msg::FilterExtraBracket:
        return QStringLiteral("Im Filterausdruck steht an Stelle #1# eine schließende Klammer zu viel.");
    case msg::FilterAndOrEndExpected:
        return QStringLiteral(
            "Im Filterausdruck wird an Stelle #1# AND, OR oder das Ende erwartet, nicht \"#2#\".");
    case msg::FilterTooDeep:
        return QStringLiteral("Der Filterausdruck ist an Stelle #1# zu tief verschachtelt (mehr als #2# "
                              "Klammern oder NOT ineinander).");
    case msg::FilterBracketNotClosed:
        return QStringLiteral("Im Filterausdruck fehlt die schließende Klammer zur Klammer an Stelle #1#.");
    case msg::FilterEndsBeforeValue:
        return QStringLiteral(
            "Der Filterausdruck endet zu früh: an Stelle #1# fehlt ein Feldname oder ein Wert.");
    case msg::FilterNullWithNull:
        return QStringLiteral("Im Filterausdruck wird NULL an Stelle #1# mit NULL verglichen.");
    case msg::FilterNullOnlyEqual:
        return QStringLiteral(
            "Im Filterausdruck kann NULL an Stelle #1# nur mit = oder <> verglichen werden.");
    case msg::FilterNullComparisonExpected:
        return QStringLiteral("Im Filterausdruck wird an Stelle #1# ein Vergleich mit NULL erwartet.");
    case msg::FilterNullAfterIs:
        return QStringLiteral("Im Filterausdruck wird an Stelle #1# nach IS das Wort NULL erwartet.");
    case msg::FilterPatternExpected:
        return QStringLiteral(
            "Im Filterausdruck wird an Stelle #1# ein Suchmuster in Anführungszeichen erwartet.");
    case msg::FilterEndsBeforeComparison:
        return QStringLiteral("Der Filterausdruck endet zu früh: an Stelle #1# fehlt ein Vergleich.");
    case msg::FilterOperatorExpected:
        return QStringLiteral("Im Filterausdruck wird an Stelle #1# ein Vergleichsoperator (=, <>, <, >, <=, "
                              ">=) erwartet, nicht \"#2#\".");
    case msg::FilterBracketAfterIn:
        return QStringLiteral("Im Filterausdruck wird an Stelle #1# nach IN eine Klammer erwartet.");
    case msg::FilterOnlyValuesInList:
        return QStringLiteral("Die Liste nach IN im Filterausdruck darf nur Werte enthalten.");
    case msg::FilterCommaOrBracketExpected:
        return QStringLiteral(
            "Im Filterausdruck wird an Stelle #1# ein Komma oder eine schließende Klammer erwartet.");
    case msg::FilterNoSuchField:
        return QStringLiteral("Feld '#1#' nicht gefunden");
    case msg::FilterWithoutTable:
        return QStringLiteral("Der Filter \"#1#\" ist an keine Tabelle gebunden.");
    case msg::CopyFailed:
        return QStringLiteral("Die Datenbank konnte nicht nach #1# gesichert werden (#2#).");
    case msg::CopyLocked:
        // Has no leading capital or full stop. Its wording reads as a reason set into another
        // message's placeholder, as in CopyFailed's "(#2#)".
        return QStringLiteral("die Datenbank ist an einem anderen Arbeitsplatz gesperrt");
    case msg::DotLockMissing:
        // Holds the same word that LockProtocol.cpp writes into the protocol record for the dot
        // lock.
        return QStringLiteral("unix-dotfile fehlt");
    case msg::LockTakenMeanwhile:
        return QStringLiteral("die Sperre wurde inzwischen neu vergeben");
    case msg::LockFolderNotRemoved:
        return QStringLiteral("der Ordner #1# konnte nicht entfernt werden");
    // This and PosixLockProtocol are the two names lockProtocolText returns for the dot-lock and
    // POSIX protocols.
    case msg::DotLockProtocol:
        return QStringLiteral("Sperrordner neben der Datei (unix-dotfile)");
    case msg::PosixLockProtocol:
        return QStringLiteral("POSIX-Sperren des Dateisystems");
    // writeProtocolRecord uses this text when creating the record with O_EXCL succeeds but the
    // write or the fsync fails.
    case msg::LockFileNotWritten:
        return QStringLiteral("die Datei konnte nicht geschrieben werden");
    case msg::BulkNoSuchField:
        return QStringLiteral("Feld '#1#' nicht gefunden.");
    case msg::WorkFinished:
        return QStringLiteral("Die Arbeit ist schon abgeschlossen.");
    case msg::NoSuchField:
        return QStringLiteral("#1#: Feld '#2#' nicht gefunden.");
    case msg::FieldTwice:
        return QStringLiteral("#1#: Feld '#2#' gibt es schon.");
    case msg::CalculatedOnlyWhileCalculating:
        return QStringLiteral("#1#: Das berechnete Feld '#2#' wird nur beim Berechnen gesetzt.");
    case msg::NoChangeWhileCalculating:
        return QStringLiteral("#1#: Beim Berechnen kann das Feld '#2#' nicht geändert werden.");
    case msg::NotEditing:
        return QStringLiteral("#1#: Der Datensatz ist nicht im Bearbeitungs- oder Einfügemodus.");
    case msg::FieldWithoutColumn:
        return QStringLiteral("#1#: Feld '#2#' ist an keine Spalte gebunden.");
    case msg::NoSearchFields:
        return QStringLiteral("#1#: Keine Suchfelder angegeben.");
    case msg::SearchValuesDoNotFit:
        return QStringLiteral("#1#: Die Anzahl der Suchwerte passt nicht zu den Suchfeldern.");
    case msg::FunctionsNotRegistered:
        return QStringLiteral("Die Datenbankfunktionen konnten nicht angemeldet werden.");
    case msg::TypeOnlyWhileClosed:
        return QStringLiteral("Der Typ des Feldes '#1#' lässt sich nur bei geschlossener Datenmenge ändern.");
    case msg::NoTableName:
        return QStringLiteral("#1#: Es ist keine Tabelle angegeben.");
    case msg::NoSuchIndex:
        return QStringLiteral("Der Index \"#1#\" der Tabelle \"#2#\" existiert nicht.");
    case msg::DetailFieldsDoNotFit:
        return QStringLiteral("#1#: Die Detailfelder passen nicht zu den Masterfeldern.");
    // Refers to the protocol record file by its path in #1#; the text asks the user to remove
    // whatever lies in its place.
    case msg::RecordNotPlainFile:
        return QStringLiteral("An der Stelle der Datei #1# liegt ein Ordner, eine Verknüpfung oder eine\n"
                              "andere besondere Datei. Bitte entfernen Sie sie; Kolvu legt die Datei\n"
                              "dann beim nächsten Start neu an.");
    case msg::OthersNotKnown:
        // #1# is the data folder and #2# the reason the other workstations could not be checked.
        return QStringLiteral("Ob Kolvu an anderen Arbeitsplätzen mit dem Datenordner #1# arbeitet,\n"
                              "ließ sich nicht feststellen (#2#). Bitte beenden Sie Kolvu an den\n"
                              "anderen Arbeitsplätzen und starten Sie es dann hier neu.");
    case msg::LockIsAFile:
        return QStringLiteral("Die Datenbank ist durch die Datei #1# gesperrt, die an der Stelle\n"
                              "des Sperrordners liegt.");
    case msg::NoAmount:
        return QStringLiteral("'#1#' ist kein Betrag in der Form #2#.");
    case msg::TooManyDecimals:
        return QStringLiteral("'#1#' hat mehr als zwei Nachkommastellen.");
    case msg::TooLarge:
        return QStringLiteral("'#1#' ist größer als #2#.");
    case msg::SignedAmount:
        return QStringLiteral("'#1#': ein Betrag hat kein Vorzeichen.");
    case msg::NotEuro:
        return QStringLiteral("'#1#' ist kein Betrag in Euro (€, EUR oder Euro).");
    case msg::LockedBy:
        // #1# and #2# name who holds the lock and since when. The ellipsis and the line break come
        // before the request to try again.
        return QStringLiteral("Die Datenbank wird gerade von #1# benutzt (seit #2#)…\nBitte versuchen Sie es "
                              "gleich noch einmal.");
    case msg::OthersUseOtherProtocol:
        // #2# ends the text, so a list of the workstations still using the other protocol can
        // follow the colon.
        return QStringLiteral(
            "Der Datenordner #1# liegt auf einem Netzlaufwerk und wird dafür\nauf ein anderes Sperrverfahren "
            "umgestellt. Das geht erst, wenn Kolvu\nan diesen Arbeitsplätzen beendet ist: #2#");
    case msg::UnknownLockProtocol:
        // #2# is the protocol word found in the folder's record that this program does not know.
        return QStringLiteral("Der Datenordner #1# verlangt das Sperrverfahren \"#2#\",\ndas diese "
                              "Programmversion nicht kennt. Bitte installieren Sie an diesem\nArbeitsplatz "
                              "dieselbe Kolvu-Version wie an den anderen.");
    case msg::CannotRecordLockProtocol:
        return QStringLiteral(
            "Im Datenordner #1# kann das Sperrverfahren für mehrere Arbeitsplätze\nnicht eingerichtet werden "
            "(#2#). Bitte prüfen Sie, ob Sie im Datenordner\nDateien und Ordner anlegen dürfen.");
    case msg::LockLost:
        return QStringLiteral(
            "Die Sperre dieses Arbeitsplatzes wurde aufgehoben, während er nicht antwortete. "
            "Die letzte Buchung wurde nicht gespeichert; bitte scannen Sie sie noch einmal.");
    case msg::NameCacheShare:
        return QStringLiteral(
            "Der Datenordner #1# liegt auf einer Freigabe, die entfernte Ordner noch eine Weile\nanzeigt "
            "(Namenszwischenspeicher von sshfs). Dann wartet jeder Arbeitsplatz bis zu 20 Sekunden,\nbis er "
            "die Datenbank nach einem anderen benutzen darf. Bitte binden Sie die Freigabe mit\n"
            "\"sshfs -o dir_cache=no …\" ein.");
    // An unknown id yields an empty string. message then fills nothing and returns it empty too.
    default:
        return {};
    }
}

// The source's text goes through fill as well, so replacement texts use the same "#1#"/"#2#"
// placeholders as the built-in ones.
QString message(int id, const QString& first, const QString& second) {
    std::optional<QString> text;
    // The if with an initializer binds a reference to the installed source and tests it in one
    // step. The source is called only when one is set.
    if (const MessageSource& installed = source()) {
        text = installed(id);
    }
    // An absent or empty answer both fall back to the built-in text, so a source may override only
    // some ids. If the source returns an empty text for msg::Locked, the German Locked text is
    // filled and returned.
    return fill(text && !text->isEmpty() ? *text : builtinMessage(id), first, second);
}

// Replaces any earlier source. Installing an empty one makes message use only the built-in texts
// again.
void setMessageSource(MessageSource installed) {
    source() = std::move(installed);
}

} // namespace kolvu::db
