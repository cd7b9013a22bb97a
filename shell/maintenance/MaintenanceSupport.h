#pragma once
// What the maintenance commands share: rights, the save question, the other
// computers, the protocol and the data sets shown after work done by SQL.

#include "data/TdmVudadov.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kolvu::maintenance {

// The rules let only users with the right to change data or to lend post a
// row: a bulk command says so once (64713) instead of refusing every row.
bool mayPostRows(TdmVudadov& dm);
// The user administration's commands (school-year change, loan repair, SQL);
// 64713 when the user lacks it.
bool mayAdminister(TdmVudadov& dm);

// No save question for the time of a command; keineFragen is as before afterwards.
class QuestionsOff {
public:
    explicit QuestionsOff(TdmVudadov& dm) : m_dm(dm), m_previous(dm.keineFragen) { m_dm.keineFragen = true; }
    ~QuestionsOff() { m_dm.keineFragen = m_previous; }
    QuestionsOff(const QuestionsOff&) = delete;
    QuestionsOff& operator=(const QuestionsOff&) = delete;

private:
    TdmVudadov& m_dm;
    bool m_previous;
};

// Work that needs the database alone is refused while another program has it
// open: shows why and returns false.
bool aloneOnDatabase(TdmVudadov& dm);

// The open data sets show what the file holds again after SQL wrote behind them.
void refreshOpenData(TdmVudadov& dm);
// The same for the given ones only (those a command wrote by SQL).
void refreshOpenData(std::initializer_list<db::DataSet*> sets);
// Every row of the ids is in the table's view before a walk over them: when
// one is missing (added by another computer meanwhile), the table is read anew.
void loadRows(db::Table& table, const QList<qint64>& ids);

// Lines of rows left as they were, with the header of ProtokollListe when it is new.
void addToProtocol(TdmVudadov& dm, const QStringList& lines);

// "Name, Vorname" of the reader the readers' table stands on.
QString readerName(const db::DataSet& readers);
// The copy's title and inventory number, as its protocol lines name it.
QString copyName(const db::DataSet& copies);

} // namespace kolvu::maintenance
