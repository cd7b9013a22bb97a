// The data module's users and rights: the login check, the readers'
// user-name check and whether user management is in force.

#include "data/TdmVudadov.h"

#include "common/PasswordHash.h"
#include "common/Scramble.h"
#include "common/StringTable.h"
#include "platform/core/DialogService.h"

#include <QList>

namespace kolvu {

namespace {

// A reader whose user name was typed at the login, with his group's rights.
struct LoginCandidate {
    qint64 id = 0;
    QString userName;
    QString storedPassword;
    bool active = false;
    bool rights[6] = {}; // Lesen, Schreiben, Ausleihe, Vorgaben, Useradmin, Aendern
    bool legacy = false; // stored in the old scrambled form
};

// Whether the typed password is the reader's. An empty one never is.
bool passwordMatches(const QString& typed, LoginCandidate& candidate) {
    if (!TdmVudadov::TypedPasswordMatches(typed, candidate.storedPassword)) {
        return false;
    }
    // Passwords stored before they were hashed: accepted once more, then stored as a hash.
    candidate.legacy = !isPasswordHash(candidate.storedPassword);
    return true;
}

} // namespace

bool TdmVudadov::TypedPasswordMatches(const QString& typed, const QString& stored) {
    if (typed.isEmpty() || stored.isEmpty()) {
        return false;
    }
    return isPasswordHash(stored) ? verifyPassword(typed, stored) : ScrambleString(typed) == stored;
}

QString TdmVudadov::UserAdministratorsFromWhere() {
    return QStringLiteral("FROM kind INNER JOIN benutzergruppen ON benutzergruppen.Id = kind.usergruppe "
                          "WHERE benutzergruppen.Useradmin = 'T' AND kind.Passwort IS NOT NULL "
                          "AND kind.Passwort <> ''");
}

bool TdmVudadov::CheckSettingsPassword(const QString& typed) {
    if (Passwort.isEmpty()) {
        return true;
    }
    if (typed.isEmpty()) {
        return false;
    }
    if (isPasswordHash(Passwort)) {
        return verifyPassword(typed, Passwort);
    }
    if (ScrambleSettingsPassword(typed) != Passwort) {
        return false;
    }
    // Stored before passwords were hashed: accepted this once, stored as a hash from now on.
    // A pending edit of the row is someone else's: the hash then waits for the next check.
    const QString hash = hashPassword(typed);
    if (!hash.isEmpty() && !tblVorgaben.isEditing()) {
        db::guarded([&] {
            withSettingsRow([&] {
                tblVorgaben.first();
                tblVorgaben.edit();
                tblVorgaben.fieldByName(QStringLiteral("Passwort")).setAsString(hash);
                tblVorgaben.post();
                Passwort = hash;
            });
        });
    }
    return true;
}

void TdmVudadov::SetAllRights(bool granted) {
    Leserecht = Schreibrecht = Ausleihrecht = VorgabenRecht = UserAdminRecht = AendernRecht = granted;
}

int TdmVudadov::CountUserAdministrators() {
    return ruleValue(QStringLiteral("SELECT COUNT(*) ") + UserAdministratorsFromWhere(), {}).toInt();
}

bool TdmVudadov::LoginNeeded() {
    if (CountUserAdministrators() == 0) {
        SetAllRights(true);
        return false;
    }
    return UserName.isEmpty();
}

bool TdmVudadov::getUserRights(const QString& typedUserName, const QString& Password) {
    // The password never goes into SQL: the readers are found by name, the
    // password is verified against each stored hash.
    openRuleQuery(
        QStringLiteral("SELECT kind.Id, kind.Username, kind.Passwort, kind.aktiv, benutzergruppen.Lesen, "
                       "benutzergruppen.Schreiben, benutzergruppen.Ausleihe, benutzergruppen.Vorgaben, "
                       "benutzergruppen.Useradmin, benutzergruppen.Aendern "
                       "FROM kind INNER JOIN benutzergruppen ON benutzergruppen.Id = kind.usergruppe "
                       "WHERE kind.Username IS NOT NULL AND UPPER(kind.Username) = :name ORDER BY kind.Id"),
        {{QStringLiteral("name"), typedUserName.toUpper()}});
    QList<LoginCandidate> candidates;
    for (Query1.first(); !Query1.eof(); Query1.next()) {
        LoginCandidate candidate;
        candidate.id = Query1.field(0).asLargeInt();
        candidate.userName = Query1.field(1).asString();
        candidate.storedPassword = Query1.field(2).asString();
        candidate.active = Query1.field(3).asString() == QStringLiteral("T");
        for (int i = 0; i < 6; ++i) {
            candidate.rights[i] = Query1.field(4 + i).asString() == QStringLiteral("T");
        }
        candidates.append(candidate);
    }
    Query1.close();

    QList<LoginCandidate> matches;
    for (LoginCandidate& candidate : candidates) {
        // A deactivated reader keeps his row, not his access.
        if (candidate.active && passwordMatches(Password, candidate)) {
            matches.append(candidate);
        }
    }

    if (matches.size() > 1) {
        // The whole id, so that two renamed rows never share a name.
        const LoginCandidate& first = matches.first();
        Database1.exec(
            QStringLiteral("UPDATE kind SET Username = :name WHERE Id = :id"),
            QVariantMap{{QStringLiteral("name"), QStringLiteral("FEHLER") + QString::number(first.id)},
                        {QStringLiteral("id"), first.id}});
        showWarning(S(64715));
    } else if (matches.size() == 1) {
        const LoginCandidate& user = matches.first();
        if (user.legacy) {
            const QString hash = hashPassword(Password);
            if (!hash.isEmpty()) {
                Database1.exec(QStringLiteral("UPDATE kind SET Passwort = :hash WHERE Id = :id"),
                               QVariantMap{{QStringLiteral("hash"), hash}, {QStringLiteral("id"), user.id}});
            }
        }
        Leserecht = user.rights[0];
        Schreibrecht = user.rights[1];
        Ausleihrecht = user.rights[2];
        VorgabenRecht = user.rights[3];
        UserAdminRecht = user.rights[4];
        AendernRecht = user.rights[5];
        UserName = user.userName.toUpper();
        UserID = int(user.id);
        return true;
    }

    const qint64 withPassword =
        ruleValue(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Passwort IS NOT NULL AND Passwort <> ''"),
                  {})
            .toLongLong();
    if (withPassword == 0) {
        SetAllRights(true);
        showWarning(S(64717));
        return true;
    }
    showWarning(S(64718));
    return false;
}

bool TdmVudadov::CheckBenutzername() {
    if (!tblKind.active() || !tblKind.isEditing()) {
        return true;
    }
    db::Field& userName = tblKind.fieldByName(QStringLiteral("Username"));
    const QString name = userName.asString();
    if (name.isEmpty()) {
        return true;
    }
    // A new reader is checked too (his missing id binds as 0): no two readers share a login name.
    const qint64 others =
        ruleValue(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Id <> :id AND Username IS NOT NULL "
                                 "AND UPPER(Username) = :name"),
                  {{QStringLiteral("id"), tblKind.fieldByName(QStringLiteral("Id")).asLargeInt()},
                   {QStringLiteral("name"), name.toUpper()}})
            .toLongLong();
    if (others > 0) {
        showError(S(64716));
        // The user-name edit shows this field: it is emptied for another name.
        userName.clear();
        return false;
    }
    return true;
}

} // namespace kolvu
