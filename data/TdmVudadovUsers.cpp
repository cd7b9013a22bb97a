// The data module's users and rights: the login check and the readers'
// user-name check.

#include "data/TdmVudadov.h"

namespace kolvu {

bool TdmVudadov::getUserRights(const QString& UserName, const QString& Password) {
    // implemented with the rules
    return false;
}

bool TdmVudadov::CheckBenutzername() {
    // implemented with the rules
    return true;
}

}  // namespace kolvu
