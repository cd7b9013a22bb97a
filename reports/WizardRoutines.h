/*
 * Declares every printout the print wizard can start as a pure virtual call, so the wizard depends
 * only on WizardRoutines and not on the classes that print. RunnerWizardRoutines implements it by
 * forwarding each call to one of two printers, ListPrinting for the lists and WizardPrinting for
 * the letters and slips. Both are built on the same data module and report runner. Most calls pass
 * their arguments through unchanged; two fill in an argument that the interface does not offer.
 */
#pragma once
// The printouts the print wizard hands its choices to: the list routines and
// its own letters and slips. The wizard calls them through this interface, so
// that what it hands over can be followed choice by choice.

#include "reports/ListPrinting.h"
#include "reports/WizardPrinting.h"

#include <QDate>
#include <QString>

class QWidget;

namespace kolvu {

// Each bool is the result of the printout that runs; the WizardPrinting routines give false when
// their date text cannot be read or when a slip finds no rows.
class WizardRoutines {
public:
    virtual ~WizardRoutines() = default;

    // The three flags and the class go unchanged to ListPrinting.
    virtual bool PrintOffeneAusleihe(QWidget* sender, const QString& dateText, OutputMode mode,
                                     bool markedReaders, bool noSchoolBooks, bool beforeDate,
                                     const QString& klasse) = 0;
    // Forwarded to WizardPrinting with the order enum, which chooses between reader order and
    // class-then-reader order.
    virtual bool Printmahnungen(QWidget* sender, const QString& dateText, OutputMode mode,
                                bool alsoSchoolBooks, DunningOrder order) = 0;
    virtual bool PrintInventar(QWidget* sender, const QString& sortCaption, OutputMode mode,
                               const InventarOptions& options) = 0;
    virtual bool PrintSchuelerliste(QWidget* sender, OutputMode mode, bool markedOnly) = 0;
    virtual bool PrintBibliothekskarten(QWidget* sender, OutputMode mode, bool markedOnly,
                                        bool groupByKlasse) = 0;
    // first and count are handed over as given; the range of codes is checked by ListPrinting, not
    // here.
    virtual bool PrintBuchCodes(QWidget* sender, int first, int count, OutputMode mode) = 0;
    virtual bool PrintLeihschein_Klasse(QWidget* sender, const QString& klasse, OutputMode mode) = 0;
    // seitText and lentSince: the school-book panel's date when its box is ticked, else empty.
    virtual bool PrintSchulvudadov(QWidget* sender, OutputMode mode, bool markedOnly, const QString& seitText,
                                   const QDate& lentSince) = 0;
    // The progress object is passed by reference to ListPrinting, which can use it while the
    // statistics are computed.
    virtual bool PrintAusleihStatistik(QWidget* sender, const QString& gender, const QDate& from,
                                       const QDate& to, const StatisticsProgress& progress,
                                       OutputMode mode) = 0;
    virtual bool PrintErsatz(QWidget* sender, OutputMode mode, const FlagChoice& flag) = 0;
};

// The printouts over the program's report runner.
class RunnerWizardRoutines final : public WizardRoutines {
public:
    // Both printers share dm and runner, so they open the same print query and set variables on
    // the same runner, one printout at a time.
    RunnerWizardRoutines(TdmVudadov& dm, ReportRunner& runner) : m_lists(dm, runner), m_letters(dm, runner) {}

    bool PrintOffeneAusleihe(QWidget* sender, const QString& dateText, OutputMode mode, bool markedReaders,
                             bool noSchoolBooks, bool beforeDate, const QString& klasse) override {
        return m_lists.PrintOffeneAusleihe(sender, dateText, mode, markedReaders, noSchoolBooks, beforeDate,
                                           klasse);
    }
    bool Printmahnungen(QWidget* sender, const QString& dateText, OutputMode mode, bool alsoSchoolBooks,
                        DunningOrder order) override {
        return m_letters.Printmahnungen(sender, dateText, mode, alsoSchoolBooks, order);
    }
    bool PrintInventar(QWidget* sender, const QString& sortCaption, OutputMode mode,
                       const InventarOptions& options) override {
        // ListPrinting takes a fifth argument that the wizard never chooses; an empty string is
        // passed for it.
        return m_lists.PrintInventar(sender, sortCaption, mode, options, QString());
    }
    // Grouped by class, as the list form is when it opens.
    bool PrintSchuelerliste(QWidget* sender, OutputMode mode, bool markedOnly) override {
        // The trailing true sets the grouping, which the wizard's interface does not expose.
        return m_lists.PrintSchuelerliste(sender, mode, markedOnly, true);
    }
    bool PrintBibliothekskarten(QWidget* sender, OutputMode mode, bool markedOnly,
                                bool groupByKlasse) override {
        return m_lists.PrintBibliothekskarten(sender, mode, markedOnly, groupByKlasse);
    }
    bool PrintBuchCodes(QWidget* sender, int first, int count, OutputMode mode) override {
        return m_lists.PrintBuchCodes(sender, first, count, mode);
    }
    bool PrintLeihschein_Klasse(QWidget* sender, const QString& klasse, OutputMode mode) override {
        return m_letters.PrintLeihschein_Klasse(sender, klasse, mode);
    }
    bool PrintSchulvudadov(QWidget* sender, OutputMode mode, bool markedOnly, const QString& seitText,
                           const QDate& lentSince) override {
        return m_lists.PrintSchulvudadov(sender, mode, markedOnly, seitText, lentSince);
    }
    bool PrintAusleihStatistik(QWidget* sender, const QString& gender, const QDate& from, const QDate& to,
                               const StatisticsProgress& progress, OutputMode mode) override {
        return m_lists.PrintAusleihStatistik(sender, gender, from, to, progress, mode);
    }
    // flag is one of the choices namedFlags returned; its number selects the bit that the copies
    // must carry exactly.
    bool PrintErsatz(QWidget* sender, OutputMode mode, const FlagChoice& flag) override {
        return m_letters.PrintErsatz(sender, mode, flag);
    }

private:
    // Declared before m_letters and therefore constructed first; neither printer depends on the
    // other.
    ListPrinting m_lists;
    WizardPrinting m_letters;
};

} // namespace kolvu
