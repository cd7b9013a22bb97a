#include "circulation/DeskTexts.h"

namespace kolvu {

Button deskBox(const QString& caption, const QString& text, Buttons buttons) {
    MessageRequest request;
    request.type = MsgType::Plain;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    return dialogs().message(request);
}

namespace desk {

db::ErrorSink showErrorSink() {
    return [](const db::Error& error) { showError(error.message()); };
}

QString noReaderText() {
    return QStringLiteral("Ungültiger Barcode - kein Kind mit dieser Nummer gefunden!");
}

QString inactiveReaderText(const QString& name, const QString& vorname) {
    return name + QStringLiteral(", ") + vorname + QStringLiteral("\n\r") +
           QStringLiteral("Dieses Kind ist nicht mehr in dieser Schule!");
}

QString noCopyText() {
    return QStringLiteral("Ungültiger Code, es wurde kein Buch mit dieser Nummer gefunden\n\r"
                          "Gesucht wurde in ISBN, EAN und Inventarnummer\n\r\r"
                          "Soll ein Buch mit dieser Nummer angelegt werden?");
}

QString limitText(int count) {
    return QStringLiteral("Es sind bereits ") + QString::number(count) +
           QStringLiteral(" Bücher ausgeliehen") + QStringLiteral("\n\r\n\r") +
           QStringLiteral("Ausleihe dieses Buches ist erst nach Rückgabe der ausgeliehenen Titel möglich.");
}

QString stillLentText(const QString& vorname, const QString& name, const QString& klasse) {
    return QStringLiteral("Dieses Buch ist bereits verliehen an:\n\r\n\r") + vorname + QLatin1Char(' ') +
           name + QLatin1Char(' ') + klasse + QStringLiteral("\n\r\n\r") +
           QStringLiteral("Jetzt Rückgabe und neu verleihen?");
}

QString sameIsbnText() {
    return QStringLiteral("Ein Buch mit der selben ISBN ist bereits an diesen Leser ausgeliehen. \r\n"
                          "Soll der gleiche Titel wirklich mehrfach an den selben Leser ausgegeben werden?");
}

QString lendFailedText(const QString& reason) {
    return QStringLiteral("Konnte Kind/Buch-Zuordnung nicht speichern\n\rUrsache:\n\r") + reason;
}

QString returnFailedText(const QString& reason) {
    return QStringLiteral("Konnte Kind/Buch-Zuordnung nicht löschen\n\rUrsache:\n\r") + reason;
}

QString notLentText() {
    return QStringLiteral("Dieses Buch ist nicht als ausgeliehen gekennzeichnet");
}

QString noCurrentReaderText() {
    return QStringLiteral(
        "Es ist kein Leser gewählt.\n\rBitte zuerst den Leserausweis scannen oder den Namen "
        "des Lesers eingeben, dann das Buch noch einmal scannen.");
}

QString notAnInventoryNumberText(const QString& code) {
    return QStringLiteral("Der Code \"") + code +
           QStringLiteral(
               "\" ist weder ein Barcode mit 13 Zeichen noch eine Inventarnummer (eine ganze Zahl).\n\r"
               "Es wurde kein Buch angelegt.");
}

QString copyGoneText() {
    return QStringLiteral("Das Buch wurde inzwischen an einem anderen Arbeitsplatz gelöscht.");
}

QString lentElsewhereText() {
    return QStringLiteral("Das Buch wurde inzwischen an einem anderen Arbeitsplatz ausgeliehen. "
                          "Es wurde nichts gespeichert.");
}

QString returnedElsewhereText() {
    return QStringLiteral("Das Buch wurde inzwischen an einem anderen Arbeitsplatz zurückgenommen oder neu "
                          "verliehen. Es wurde nichts gespeichert.");
}

QString noLendingRightText() {
    return QStringLiteral("Sie haben keine Berechtigung zum Ausleihen und Zurücknehmen von Büchern.");
}

} // namespace desk

} // namespace kolvu
