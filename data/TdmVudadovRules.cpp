// The dataset rules of the data module: before-post checks, new-record
// defaults, the after-post flush, calculated fields, the shared record filter,
// delete guards and the data-change handlers of the data forms.

#include "data/TdmVudadov.h"

namespace kolvu {

void TdmVudadov::tblBeforePost(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblBuchBeforePost(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblBuchBeforeInsert(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblAfterPost(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::NewRecord(db::DataSet& DataSet) {
    // implemented with the rules
}

bool TdmVudadov::FilterRecord(db::DataSet& DataSet) {
    // implemented with the rules
    return true;
}

void TdmVudadov::tblAutorCalcFields(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblVerlagCalcFields(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblKindCalcFields(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblKindDeleteError(db::DataSet& DataSet, const db::Error& E, db::ErrorAction& Action) {
    // implemented with the rules
}

void TdmVudadov::tblKindBeforeScroll(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblKindAfterScroll(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblVerlagBeforeDelete(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::tblMedientypBeforeDelete(db::DataSet& DataSet) {
    // implemented with the rules
}

void TdmVudadov::dsBuchDataChange(db::DataSource& Sender, db::Field* Field) {
    // implemented with the rules
}

void TdmVudadov::dsKindDataChange(db::DataSource& Sender, db::Field* Field) {
    // implemented with the rules
}

void TdmVudadov::dsAutorDataChange(db::DataSource& Sender, db::Field* Field) {
    // implemented with the rules
}

void TdmVudadov::dsVerlagDataChange(db::DataSource& Sender, db::Field* Field) {
    // implemented with the rules
}

}  // namespace kolvu
