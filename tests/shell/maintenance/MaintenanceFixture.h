#pragma once
// A small library for the maintenance commands and the exports, with a
// progress that records how far the work said it was.

#include "shell/maintenance/Maintenance.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kolvu::test {

// Every start, position and status a command reported.
class RecordedProgress : public MaintenanceProgress {
public:
    void start(int maximum) override {
        maxima.append(maximum);
        position = 0;
    }
    void setPosition(int value) override {
        position = value;
        highest = std::max(highest, value);
    }
    void finish() override {
        position = 0;
        ++finished;
    }
    void setStatus(const QString& text) override { statuses.append(text); }
    bool cancelled() override { return cancelAfter >= 0 && highest >= cancelAfter; }

    QList<int> maxima;
    int position = 0;
    int highest = 0;
    int finished = 0;
    int cancelAfter = -1; // the position after which the user cancels; -1: never
    QStringList statuses;
};

class MaintenanceTest : public DataModuleTest {
protected:
    // A started data module whose user has every right.
    void SetUp() override;

    // A reader with the given columns (Name, Vorname, Klasse, Barcode, aktiv, ...); its id.
    int reader(const QVariantMap& columns);
    // A copy with the given columns (Titel, Barcode, ISBN, Inventarnummer, ...); its id.
    int copy(const QVariantMap& columns);
    // A log row: date as ISO text, the fixed word, reader and copy.
    void logRow(const QString& isoDate, const QString& aktion, int kindId, int buchId);

    // One column of a row as text.
    QString column(const QString& table, int id, const QString& name);
    int openedFiles() const;

    RecordedProgress progress;

private:
    int insert(const QString& table, const QVariantMap& columns);
};

} // namespace kolvu::test
