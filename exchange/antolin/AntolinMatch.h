#pragma once
// The match of the catalogue against the title list, without widgets. First the
// list's titles that the table Antolin does not hold yet are added (committed in
// batches); then every copy the list holds is marked. The reset of the old marks
// and the new marks are one transaction, committed at the end: a cancel or an
// error leaves the catalogue's marks as they were.

#include "exchange/antolin/AntolinList.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kolvu {

class TdmVudadov;

enum class AntolinStage {
    Titles, // the list into the table: done = line number (1 is the first title), total = lines with the
            // header
    Copies, // the copies against the table: done = copies handled, total = copies
};

struct AntolinOptions {
    AntolinColumns columns;
    // The title's class level becomes the copy's reading age.
    bool lesealter = false;
    // Titles added per commit: other computers are not locked out for the whole
    // list, and a list of 100,000 lines needs only some fifty commits.
    int batchLines = 2000;
};

struct AntolinOutcome {
    enum class End {
        Done,      // both passes ran; the marks are saved
        Cancelled, // the user stopped it; the marks stay as they were
        Failed,    // an error stopped it (error); the marks stay as they were
        Refused,   // not allowed or not possible (error); nothing was written
    };
    End end = End::Done;
    QString error;
    // The summary's figures.
    int copies = 0;          // copies of the catalogue
    int listLines = 0;       // lines of the list, the header included
    int previousMatches = 0; // copies marked before the run
    int matches = 0;         // copies marked now
    int newTitles = 0;       // titles added to the table
    // Lines not taken over whole (too few fields, a value that is no date or number).
    int problemLines = 0;
    // The protocol: the list's problems, the copies found, those not found, and how it ended.
    QStringList protocol;
};

class AntolinMatch {
public:
    // Called after each line or copy; false stops the run (a cancel).
    using Progress = std::function<bool(AntolinStage stage, int done, int total)>;

    explicit AntolinMatch(TdmVudadov& dm);

    // Needs the right to change data (Schreibrecht).
    AntolinOutcome run(const AntolinList& list, const AntolinOptions& options, const Progress& progress = {});

    // The list's date: day.month.year or ISO, a time after a blank ignored.
    static std::optional<QDate> listDate(const QString& text);
    // A whole or decimal number with a point, read without the locale.
    static std::optional<double> listNumber(const QString& text);
    // The class field as it is stored: a field beginning with a letter is reduced to its digits.
    static QString klasseText(const QString& field);
    // A title as both sides of the title match see it: quotes and apostrophes
    // (which the list's reading turns into "´") dropped, blanks trimmed.
    static QString titleKey(const QString& title);

private:
    struct Run;
    TdmVudadov& m_dm;
};

} // namespace kolvu
