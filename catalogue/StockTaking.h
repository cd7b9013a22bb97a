#pragma once
// Stock-taking without widgets: recording the copies found on the shelves
// (buch.InvDatum), returning a lent copy found there, the summary, starting a
// new stock-taking, the list of recorded copies and the export. The stock-taking
// lives in the database, so several computers can record into the same one.

#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu {

class TdmVudadov;

// The summary of the stock-taking.
struct StockCounters {
    qint64 gesamt = 0;    // all copies
    qint64 geprueft = 0;  // recorded
    qint64 verliehen = 0; // lent now
    qint64 rueckgabe = 0; // returned during the stock-taking (the marker is set)
    // Still to check: all less the recorded and less the lent ones.
    qint64 offen() const { return gesamt - geprueft - verliehen; }
    bool operator==(const StockCounters&) const = default;
};

// What a scan found and did.
struct StockScan {
    enum Outcome {
        Nothing,  // an empty entry
        NotFound, // no copy has the code
        Several,  // several copies have it
        Recorded, // the copy is recorded (and returned when it was lent)
        Refused,  // the user may not record
        Failed,   // the write failed; nothing was recorded
    };
    Outcome outcome = Nothing;
    QString titel;  // the title line: title, author's first name and name
    QString status; // "ausgeliehen an: ..." or "aufgenommen"
    bool returned = false;
    // The memo's line for a recorded copy.
    QString memoLine() const;
};

// The work of the stock-taking form. Questions and messages go through the
// dialog service; the rights are checked here, whatever the form enables.
class StockTaking {
public:
    // The value in buch.flags of a copy returned during the stock-taking.
    static constexpr int kMarker = 256;

    explicit StockTaking(TdmVudadov& dm);

    // Recording needs the right to lend or to change data; a new stock-taking the right to change data.
    bool mayScan() const;
    bool mayStartNew() const;

    // The summary as a count of the copies gives it. Counted afresh unless
    // nothing has changed since the last count but what this object wrote.
    StockCounters counters();
    // Records the copy with the barcode or inventory number. A lent copy is
    // returned first: borrower cleared, the marker set, a return row in the
    // log, all in one transaction with the record.
    StockScan scan(const QString& code);
    // Asks, then clears every record and marker; false when it did not run.
    bool startNew();
    // The memo's lines for every recorded copy.
    QStringList recordedLines();
    // The lines of the export file, the header first.
    QStringList exportLines();
    // Asks for the file and writes the export; false when nothing was written.
    bool exportCsv();

    // Whether this object has written to the database (the caller refreshes what it shows of the copies).
    bool wrote() const { return m_wrote; }

private:
    // What tells whether the database has changed: commits of other connections
    // (data_version) and changes through this one (total_changes).
    struct Snapshot {
        qint64 dataVersion = -1;
        qint64 totalChanges = -1;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot();

    TdmVudadov& m_dm;
    bool m_wrote = false;
    // The last count with the state of the database it holds for; a scan adds
    // what it changed, so that a shelf is not counted anew after every copy.
    std::optional<StockCounters> m_counted;
    Snapshot m_countedAt;
};

} // namespace kolvu
