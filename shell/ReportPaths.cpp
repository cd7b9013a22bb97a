/*
 * Holds the fixed table that ties each report setting's label to its edit field and settings
 * column, and reduces a stored template path to its file name so that the file can be looked for
 * in another folder.
 */
#include "shell/ReportPaths.h"

#include <algorithm>

namespace kolvu {

const QList<ReportSetting>& reportSettings() {
    // Built once on the first call; the order is the form's order.
    static const QList<ReportSetting> settings = {
        {"Leserliste", "FileNameSchuelerliste", "RpSchuelerliste"},
        {"offene Ausleihe", "FileNameOffeneAusleihe", "RpoffeneAusleihe"},
        {"Büchereikarten", "FileNameKarten", "RpVudadoveikarten"},
        {"Buchetiketten", "FilenameBuchCodes", "rpBuchCodes"},
        {"Inventarliste", "FilenameInventarListe", "rpInventarListe"},
        {"Prüfliste", "FilenamePruefListe", "rpPruefListe"},
        {"Schulbücher", "FilenameSchulvudadov", "rpSchulvudadov"},
        {"Ausleihstatistik", "FilenameStatistik", "rpAusleihStatistik"},
        {"Mahnungen", "FileNameMahnungen", "rpMahnungen"},
        {"Ersatzbeschaffung", "FilenameErsatz", "rpErsatz"},
        {"Lehrmittel-Leihschein", "FilenameLeihschein", "rpLeihschein"},
        {"Lehrmittel-Leihschein für Klassenausdruck", "FilenameLeihschein_Klasse", "rpLeihschein_klasse"},
        {"Beleg für Ausleihe/Rückgabe", "FilenameBeleg", "rpBeleg"},
    };
    return settings;
}

QString reportFileName(const QString& storedPath) {
    qsizetype cut = -1;
    // Whichever separator comes last wins: "C:\Vorlagen/Mahnung.lst" is cut at the "/", giving
    // "Mahnung.lst". A path without any separator keeps cut at -1, so the whole trimmed string is
    // taken.
    for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) {
        cut = std::max(cut, storedPath.lastIndexOf(separator));
    }
    return storedPath.mid(cut + 1).trimmed();
}

QString rewriteReportPath(const QString& storedPath, const QString& reportFolder) {
    const QString name = reportFileName(storedPath);
    // A blank path, or one ending in a separator, names no file and gives an empty result rather
    // than the bare folder.
    if (name.isEmpty()) {
        return {};
    }
    // No separator is added: reportFolder must already end with one.
    return reportFolder + name;
}

} // namespace kolvu
