#pragma once
// The print wizard's own printouts: dunning letters, the school-book loan slip
// of one reader (which the desk prints too) and of a whole class, and the
// replacement letters for copies carrying a flag. Each fills qryDrucken, loads
// its template from the settings row and runs the report runner.

#include "reports/PrintStage.h"

#include <QString>
#include <vector>

class QWidget;

namespace kolvu {

class ReportRunner;
class TdmVudadov;

// A flag of the copies (bit number - 1 of buch.flags) and its caption.
struct FlagChoice {
    int number = 0; // 1 to 8
    QString caption;
    bool operator==(const FlagChoice&) const = default;
};

// The flags the settings row names (FlagName1 to FlagName8), in their order;
// an empty caption and one beginning "Freies Feld" in any case stand for an
// unused flag and are left out.
std::vector<FlagChoice> namedFlags(TdmVudadov& dm);

// The order of the dunning letters ("Name" or "Klasse + Name").
enum class DunningOrder { Name, KlasseName };

class WizardPrinting : public PrintStage {
public:
    WizardPrinting(TdmVudadov& dm, ReportRunner& runner) : PrintStage(dm, runner) {}

    // Dunning letters for the copies lent before the date (the text as typed),
    // grouped per reader; copies marked as school books only with alsoSchoolBooks.
    bool Printmahnungen(QWidget* sender, const QString& dateText, OutputMode mode, bool alsoSchoolBooks,
                        DunningOrder order);
    // The school-book loan slip of one reader; a reader without lent school
    // books is said by name and nothing is printed.
    bool PrintLeihschein(QWidget* sender, int kindId, OutputMode mode);
    // The school-book loan slips of every reader of the class; a class without
    // lent school books is said and nothing is printed.
    bool PrintLeihschein_Klasse(QWidget* sender, const QString& klasse, OutputMode mode);
    // Replacement letters for the copies whose flags are exactly the flag, each
    // to the reader who returned the copy last.
    bool PrintErsatz(QWidget* sender, OutputMode mode, const FlagChoice& flag);
};

} // namespace kolvu
