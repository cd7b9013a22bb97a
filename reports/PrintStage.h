#pragma once
// What every printout of the list form, the print wizard and the desk does
// before the runner takes over: read its template path from the settings row,
// fill qryDrucken with bound parameters, load the template, output.

#include "common/OutputMode.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

class QWidget;

namespace kolvu {

class ReportRunner;
class TdmVudadov;

// The template of each printout: its settings column and the file it names when
// the column is empty.
struct ListTemplate {
    const char* column;
    const char* defaultName;
};
namespace templates {
inline constexpr ListTemplate kOffeneAusleihe{"RpoffeneAusleihe", "offeneAusleihe.vrx"};
inline constexpr ListTemplate kSchulvudadov{"rpSchulvudadov", "Schulvudadov.vrx"};
inline constexpr ListTemplate kInventarListe{"rpInventarListe", "Inventarliste.vrx"};
inline constexpr ListTemplate kPruefListe{"rpPruefListe", "PruefListe.vrx"};
inline constexpr ListTemplate kSchuelerliste{"RpSchuelerliste", "Schuelerliste.vrx"};
inline constexpr ListTemplate kKarten{"RpVudadoveikarten", "Bibliothekskarten.vrx"};
inline constexpr ListTemplate kBuchCodes{"rpBuchCodes", "BuchCodes.vrx"};
inline constexpr ListTemplate kStatistik{"rpAusleihStatistik", "AusleihStatistik.vrx"};
inline constexpr ListTemplate kBeleg{"rpBeleg", "Beleg.vrx"};
inline constexpr ListTemplate kMahnungen{"rpMahnungen", "Mahnungen.vrx"};
inline constexpr ListTemplate kLeihschein{"rpLeihschein", "Lernmittel-Leihschein.vrx"};
inline constexpr ListTemplate kLeihscheinKlasse{"rpLeihschein_klasse", "Lernmittel-Leihschein_klasse.vrx"};
inline constexpr ListTemplate kErsatz{"rpErsatz", "Ersatz.vrx"};
} // namespace templates

// A date as the user typed it in the current short date format; a text that is
// no date is said ("… ist kein gültiges Datum.") and gives false.
bool readDateText(const QString& text, QDate* date);

// Printouts are German whatever language the program speaks: a date in them
// reads day.month.year ("15.03.2024").
QString printoutDate(const QDate& date);
// A date typed in the current short date format as a printout writes it; a
// text that is no date stays as it is.
QString printoutDateText(const QString& typed);

class PrintStage {
public:
    PrintStage(TdmVudadov& dm, ReportRunner& runner) : m_dm(dm), m_runner(runner) {}

protected:
    QString templatePath(const ListTemplate& tpl);
    bool load(const ListTemplate& tpl);
    void openPrintQuery(const QString& sql, const QVariantMap& params);
    bool output(QWidget* sender, OutputMode mode);

    TdmVudadov& m_dm;
    ReportRunner& m_runner;
};

} // namespace kolvu
