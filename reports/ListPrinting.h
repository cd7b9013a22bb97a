#pragma once
// The list routines: each fills qryDrucken, loads its template from the
// settings row, sets its variables and runs the report runner. The list form
// and the print wizard call them with their own controls' values.

#include "reports/PrintStage.h"

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace kolvu {

class ReportRunner;
class TdmVudadov;

// The highest running number of an in-house label: six digits would make a
// code without a valid check digit.
inline constexpr int kMaxLabelNumber = 99999;

// "2000001" + the number with at least five digits + the EAN-13 check digit
// (only a text of twelve characters gets one).
QString labelCode(int number);
QString FormatLfdNr(int number);
QString AddEANPruefziffer(const QString& code);

// vorgaben.LastBarcode (0 when empty).
int lastLabelNumber(TdmVudadov& dm);

// How the statistics loop reports and is stopped.
struct StatisticsProgress {
    std::function<void(int maximum)> start;
    std::function<void()> step;
    std::function<void(const QString& text)> status;
    // Lets the windows work (the close button); true when the loop is to stop.
    std::function<bool()> cancelled;
};

// Which copies the inventory list keeps (all of them when none is set), and
// whether it is the result list rather than the list to fill in.
struct InventarOptions {
    bool markedOnly = false;
    bool antolinOnly = false;
    bool duplicatesOnly = false;
    bool schoolBooksOnly = false;
    bool notLentOnly = false;
    bool delistedOnly = false;
    bool resultList = false;
};

class ListPrinting : public PrintStage {
public:
    ListPrinting(TdmVudadov& dm, ReportRunner& runner) : PrintStage(dm, runner) {}

    // The loan list: copies lent before the date (beforeDate), or overdue by
    // their media type's loan period; the date text also becomes "seit".
    // noSchoolBooks leaves the copies marked as school books out.
    bool PrintOffeneAusleihe(QWidget* sender, const QString& dateText, OutputMode mode, bool markedReaders,
                             bool noSchoolBooks, bool beforeDate, const QString& klasse);
    // The school books lent (only those lent on or after lentSince when it is
    // valid); "seit" is the caller's date text.
    bool PrintSchulvudadov(QWidget* sender, OutputMode mode, bool markedOnly, const QString& seitText,
                           const QDate& lentSince = {});
    // The inventory or check list; sortCaption names the order.
    bool PrintInventar(QWidget* sender, const QString& sortCaption, OutputMode mode,
                       const InventarOptions& options, const QString& seitText);
    bool PrintBibliothekskarten(QWidget* sender, OutputMode mode, bool markedOnly, bool groupByKlasse);
    bool PrintSchuelerliste(QWidget* sender, OutputMode mode, bool markedOnly, bool groupByKlasse);
    // Labels first .. first + count - 1; *nextStart gets the number after the last.
    bool PrintBuchCodes(QWidget* sender, int first, int count, OutputMode mode, int* nextStart = nullptr);
    // gender: "" all readers, "M" or "W".
    bool PrintAusleihStatistik(QWidget* sender, const QString& gender, const QDate& from, const QDate& to,
                               const StatisticsProgress& progress, OutputMode mode);

    int lastBarcode() { return lastLabelNumber(m_dm); }
};

} // namespace kolvu
