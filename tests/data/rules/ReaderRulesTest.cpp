// The readers' rules, the rights before posts and deletes, the user-name
// check, the delete guards and the readers' scroll cursor.

#include "tests/data/rules/RulesFixture.h"

#include "common/PasswordHash.h"
#include "common/StringTable.h"

#include <optional>

namespace kolvu::test {
namespace {

class ReaderRulesTest : public RulesTest {
protected:
    // Shorthand for the readers table.
    db::Table& kind() { return dm().tblKind; }
    QString hash(const QString& plain) { return hashPassword(plain); }
    // True when succeeds reports that the post went through.
    bool post(db::DataSet& dataSet) {
        return succeeds([&] { dataSet.post(); });
    }
    // Locates the row by Id first, so that remove acts on that row, and returns whether the delete
    // went through.
    bool remove(db::DataSet& dataSet, int id) {
        EXPECT_TRUE(dataSet.locate(QStringLiteral("Id"), id));
        return succeeds([&] { dataSet.remove(); });
    }
    // A row counts as existing when column yields a valid QVariant for its Id.
    bool exists(const QString& table, int id) { return column(table, QStringLiteral("Id"), id).isValid(); }
    // What the data module announces about the readers' scroll while `receiver` lives.
    const QStringList& scrollAnnouncements(QObject& receiver) {
        m_said.clear();
        QObject::connect(&dm(), &TdmVudadov::readersScrolling, &receiver,
                         [this] { m_said << QStringLiteral("scrolling"); });
        QObject::connect(&dm(), &TdmVudadov::readersScrolled, &receiver,
                         [this] { m_said << QStringLiteral("scrolled"); });
        return m_said;
    }
    // Announcements in the order they arrived.
    QStringList m_said;
};

TEST_F(ReaderRulesTest, AReaderOfAGroupWithRightsNeedsUserNameAndPassword) {
    grantAllRights();
    struct Case {
        const char* name;
        int group;
        QString userName;
        QString storedPassword;
        QString typedPassword;
        bool saved;
    };
    // Group 2 needs both a user name and a password; the password may be typed through
    // PendingPassword or already stored. Group 4 needs neither.
    const Case cases[] = {
        {"neither user name nor password", 2, {}, {}, {}, false},
        {"a user name, no password", 2, QStringLiteral("anna"), {}, {}, false},
        {"a password, no user name", 2, {}, hash(QStringLiteral("x")), QStringLiteral("x"), false},
        {"a user name and a typed password", 2, QStringLiteral("anna"), {}, QStringLiteral("geheim"), true},
        {"a user name and a stored password",
         2,
         QStringLiteral("bernd"),
         hash(QStringLiteral("geheim")),
         {},
         true},
        {"a group without rights", 4, {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh row per case, so each refusal is checked against its own untouched row.
        const int id = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Berg")},
                                     {QStringLiteral("Passwort"), c.storedPassword}});
        editRow(kind(), id);
        kind().fieldByName(QStringLiteral("usergruppe")).setAsInteger(c.group);
        kind().fieldByName(QStringLiteral("Username")).setAsString(c.userName);
        dm().PendingPassword = c.typedPassword;
        if (!c.saved) {
            dialogs().expectExactMessage(MsgType::Warning, S(64712));
        }
        EXPECT_EQ(post(kind()), c.saved);
        EXPECT_EQ(kind().state(), db::DataSetState::Browse); // refused: the edit is cancelled
        // A refused post cancels the edit, so the stored group stays 4, the value the row held
        // before the edit.
        EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("usergruppe"), id).toInt(),
                  c.saved ? c.group : 4);
        // A successful post empties PendingPassword; a refused one is not checked for it.
        EXPECT_TRUE(dm().PendingPassword.isEmpty() || !c.saved);
        // Every expected box must have been shown.
        EXPECT_TRUE(dialogs().pending().isEmpty());
    }
}

TEST_F(ReaderRulesTest, AReaderWithoutGroupBecomesALeser) {
    grantAllRights();
    // A group of 0 and a null group are both stored as 4, even though the edit only touched
    // Telefon.
    for (const QVariant& group : {QVariant(0), QVariant()}) {
        const int id = addReaderRow({{QStringLiteral("usergruppe"), group}});
        editRow(kind(), id);
        kind().fieldByName(QStringLiteral("Telefon")).setAsString(QStringLiteral("123"));
        ASSERT_TRUE(post(kind()));
        EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("usergruppe"), id).toInt(), 4)
            << group.toString().toStdString();
        // The post also stamps UpdateDate with the fixture's fixed test date.
        EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("UpdateDate"), id).toString(),
                  QStringLiteral("2024-03-15"));
    }
}

TEST_F(ReaderRulesTest, AUserWithoutRightsToChangeMayOnlySaveHisOwnRow) {
    const int own = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Meier")},
                                  {QStringLiteral("Username"), QStringLiteral("Meier")}});
    const int other = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Huber")}});
    const int copy = addCopyRow({{QStringLiteral("Inventarnummer"), 1}});
    // Logs in as the "Meier" row, matched case-insensitively, without rights.
    loginWithoutRights(own, QStringLiteral("meier"));
    struct Case {
        const char* name;
        db::Table* table;
        int id;
        const char* field;
        bool ausleihe; // the user has Ausleihrecht
        bool saved;
    };
    // Without the right to change data, only the user's own reader row saves. A copy saves too,
    // but only when Ausleihrecht is set. Each refusal shows warning 64713.
    const Case cases[] = {
        {"his own reader row", &kind(), own, "Telefon", false, true},
        {"another reader", &kind(), other, "Telefon", false, false},
        {"a copy", &dm().tblBuch, copy, "Titel", false, false},
        {"an author", &dm().tblAutor, authorId(), "Vorname", false, false},
        {"a publisher", &dm().tblVerlag, publisherId(), "Ort", false, false},
        {"a copy by a lender", &dm().tblBuch, copy, "Titel", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set per case, because only the last case grants it.
        dm().Ausleihrecht = c.ausleihe;
        editRow(*c.table, c.id);
        c.table->fieldByName(QString::fromUtf8(c.field)).setAsString(QStringLiteral("geändert"));
        if (!c.saved) {
            dialogs().expectExactMessage(MsgType::Warning, S(64713));
        }
        EXPECT_EQ(post(*c.table), c.saved);
        EXPECT_EQ(c.table->state(), db::DataSetState::Browse);
        // The new text is present exactly when the post was allowed, and a refused post still
        // leaves the table in Browse state.
        EXPECT_EQ(column(c.table->resolvedTableName(), QString::fromUtf8(c.field), c.id).toString() ==
                      QStringLiteral("geändert"),
                  c.saved);
    }
}

TEST_F(ReaderRulesTest, GroupsAndOtherUsersPasswordsAreTheUserAdministrations) {
    const int own = addReaderRow({{QStringLiteral("Username"), QStringLiteral("chef")},
                                  {QStringLiteral("Passwort"), hash(QStringLiteral("a"))},
                                  {QStringLiteral("usergruppe"), 2}});
    const int other = addReaderRow({{QStringLiteral("Username"), QStringLiteral("kollege")},
                                    {QStringLiteral("Passwort"), hash(QStringLiteral("b"))},
                                    {QStringLiteral("usergruppe"), 2}});
    struct Case {
        const char* name;
        bool userAdmin;
        int id;
        const char* field;
        QVariant value;
        bool saved;
    };
    // Without UserAdminRecht, a user may change his own password but neither his own group nor
    // another user's password. With it, another user's group can be changed.
    const Case cases[] = {
        {"a main user raises his own group", false, own, "usergruppe", 1, false},
        {"a main user sets another's password", false, other, "Passwort", hash(QStringLiteral("neu")), false},
        {"a main user sets his own password", false, own, "Passwort", hash(QStringLiteral("neu")), true},
        {"the administrator changes a group", true, other, "usergruppe", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grantAllRights();
        dm().UserAdminRecht = c.userAdmin;
        // Logs in as the "chef" row, so "own" is judged against UserID.
        dm().UserID = own;
        dm().UserName = QStringLiteral("CHEF");
        editRow(kind(), c.id);
        kind().fieldByName(QString::fromUtf8(c.field)).setValue(c.value);
        if (!c.saved) {
            dialogs().expectExactMessage(MsgType::Warning, S(64713));
        }
        EXPECT_EQ(post(kind()), c.saved);
        EXPECT_EQ(kind().state(), db::DataSetState::Browse);
    }
    // The raise of his own group was refused, so it stays 2; the administrator's change set the
    // other row to 3.
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("usergruppe"), own).toInt(), 2);
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("usergruppe"), other).toInt(), 3);
}

TEST_F(ReaderRulesTest, AUserNameIsUniqueWhateverItsCase) {
    grantAllRights();
    addReaderRow({{QStringLiteral("Username"), QStringLiteral("Jürgen")}});
    const int stored = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Zweiter")}});
    struct Case {
        const char* name;
        bool newReader;
        const char* userName;
    };
    const Case cases[] = {
        {"a stored reader", false, "JÜRGEN"},
        {"a new reader", true, "jürgen"},
    };
    // Both the stored reader and the new one are refused with error 64716 for a case variant of
    // "Jürgen", umlaut included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newReader) {
            kind().insert();
        } else {
            editRow(kind(), stored);
        }
        kind().fieldByName(QStringLiteral("Username")).setAsString(QString::fromUtf8(c.userName));
        dialogs().expectExactMessage(MsgType::Error, S(64716));
        EXPECT_FALSE(post(kind()));
        // The edit stays open with the name emptied, for another one.
        EXPECT_TRUE(kind().isEditing());
        EXPECT_TRUE(kind().fieldByName(QStringLiteral("Username")).isNull());
        // Cancelling the still-open edit lets the next case start clean.
        kind().cancel();
    }
    editRow(kind(), stored);
    // A name that merely contains an existing one is accepted.
    kind().fieldByName(QStringLiteral("Username")).setAsString(QStringLiteral("Jürgen2"));
    EXPECT_TRUE(post(kind()));
}

TEST_F(ReaderRulesTest, ANewReaderIsActiveStampedAndGetsItsCardFromTheForm) {
    grantAllRights();
    // A known UserID, so the CreateUser stamp can be checked.
    dm().UserID = 12;
    int cards = 0;
    int focus = 0;
    // The readers form gives the new reader his card and puts the focus on his surname.
    QObject form;
    // Stands in for the readers form. readerInsertBegun is emitted during insert(), and the
    // barcode set here is still in the new row afterwards. The counters show the signal came once.
    QObject::connect(&dm(), &TdmVudadov::readerInsertBegun, &form, [&] {
        ++cards;
        kind().fieldByName(QStringLiteral("Barcode")).setAsString(QStringLiteral("2000002000024"));
        ++focus;
    });
    kind().insert();
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(focus, 1);
    auto text = [&](const char* name) { return kind().fieldByName(QString::fromUtf8(name)).asString(); };
    // A new row defaults aktiv to "T", and MaxVudadovInd and Markiert to "F". CreateUser is taken
    // from UserID and CreateDate from the test date.
    EXPECT_EQ(text("aktiv"), QStringLiteral("T"));
    EXPECT_EQ(text("MaxVudadovInd"), QStringLiteral("F"));
    EXPECT_EQ(text("Markiert"), QStringLiteral("F"));
    EXPECT_EQ(text("Barcode"), QStringLiteral("2000002000024"));
    EXPECT_EQ(kind().fieldByName(QStringLiteral("CreateUser")).asInteger(), 12);
    EXPECT_EQ(kind().fieldByName(QStringLiteral("CreateDate")).asDate(), testToday());
    // Cancelled so the new row is never posted.
    kind().cancel();
}

TEST_F(ReaderRulesTest, PastedTabsAndLineBreaksAreNotStoredInOneLineColumns) {
    grantAllRights();
    struct Case {
        const char* column;
        QString typed;
        // A tab inside a value becomes a blank. Trailing line breaks are dropped. A leading tab
        // goes, and the "\r\n\r\n" run between two words becomes one blank.
        QString stored;
    } cases[] = {
        {"Name", QStringLiteral("Mül\tler"), QStringLiteral("Mül ler")},
        {"Name", QStringLiteral("Müller\r\n"), QStringLiteral("Müller")},
        {"Vorname", QStringLiteral("\tAnna\r\n\r\nLena"), QStringLiteral("Anna Lena")},
        {"Strasse", QStringLiteral("Hauptstr. 1\n"), QStringLiteral("Hauptstr. 1")},
        // A salutation's own leading blank stays.
        {"Anrede", QStringLiteral(" Liebe Anna\n"), QStringLiteral(" Liebe Anna")},
        {"Username", QStringLiteral("anna\t"), QStringLiteral("anna")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int id = addReaderRow({});
        editRow(kind(), id);
        kind().fieldByName(QString::fromUtf8(c.column)).setAsString(c.typed);
        EXPECT_TRUE(post(kind()));
        EXPECT_EQ(column(QStringLiteral("kind"), QString::fromUtf8(c.column), id).toString(), c.stored);
    }
}

TEST_F(ReaderRulesTest, ANewReadersTypedPasswordOutlivesHisFieldChangesUntilThePost) {
    grantAllRights();
    // The readers form shows the reader as he is edited.
    QObject form;
    // Stands in for the form refreshing on readerChanged. Any readerShown call triggered by the
    // field edits must leave PendingPassword as typed.
    QObject::connect(&dm(), &TdmVudadov::readerChanged, &form, [&] { dm().readerShown(); });
    kind().insert();
    dm().PendingPassword = QStringLiteral("geheim");
    kind().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
    kind().fieldByName(QStringLiteral("Username")).setAsString(QStringLiteral("neu"));
    EXPECT_EQ(dm().PendingPassword, QStringLiteral("geheim"));
    // The post stores a hash that verifies "geheim" and empties PendingPassword.
    ASSERT_TRUE(post(kind()));
    const int id = kind().fieldByName(QStringLiteral("Id")).asInteger();
    EXPECT_TRUE(verifyPassword(QStringLiteral("geheim"),
                               column(QStringLiteral("kind"), QStringLiteral("Passwort"), id).toString()));
    EXPECT_TRUE(dm().PendingPassword.isEmpty());
}

// ---- Deletes -------------------------------------------------------------------

TEST_F(ReaderRulesTest, DeletesNeedTheRightToCreateData) {
    const int copy = addCopyRow({{QStringLiteral("Inventarnummer"), 1}});
    const int author = authorId();
    // Unlinks the copies from author and publisher, so neither delete is blocked for being in use.
    // Only the missing Schreibrecht is tested.
    exec(QStringLiteral("UPDATE buch SET Autor_id = NULL, Verlag_id = NULL"));
    const int reader = addReaderRow({});
    grantAllRights();
    dm().Schreibrecht = false;
    struct Case {
        const char* name;
        db::Table* table;
        int id;
    };
    const Case cases[] = {
        {"a copy", &dm().tblBuch, copy},
        {"a reader", &kind(), reader},
        {"an author", &dm().tblAutor, author},
        {"a publisher", &dm().tblVerlag, publisherId()},
    };
    // Without Schreibrecht, each delete is refused with 64713 and the row stays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().expectExactMessage(MsgType::Warning, S(64713));
        EXPECT_FALSE(remove(*c.table, c.id));
        EXPECT_TRUE(exists(c.table->resolvedTableName(), c.id));
    }
    dm().Schreibrecht = true;
    // With Schreibrecht granted, the same rows all go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(remove(*c.table, c.id));
        EXPECT_FALSE(exists(c.table->resolvedTableName(), c.id));
    }
}

TEST_F(ReaderRulesTest, AnAuthorOrPublisherInUseIsKept) {
    grantAllRights();
    const int copy = addCopyRow({{QStringLiteral("Inventarnummer"), 1}});
    // Two copies link the author and the publisher, so both messages report 2.
    addCopyRow({{QStringLiteral("Inventarnummer"), 2}});
    struct Case {
        const char* name;
        db::Table* table;
        int id;
        QString message;
    };
    const Case cases[] = {
        {"an author", &dm().tblAutor, authorId(),
         QStringLiteral(
             "Dieser Autor wird noch in 2 Büchern verwendet und kann daher nicht gelöscht werden.")},
        {"a publisher", &dm().tblVerlag, publisherId(), S(64707, QStringLiteral("2"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().expectExactMessage(MsgType::Error, c.message);
        EXPECT_FALSE(remove(*c.table, c.id));
        EXPECT_TRUE(exists(c.table->resolvedTableName(), c.id));
    }
    // Without copies the author goes.
    exec(QStringLiteral("DELETE FROM buch WHERE Id <> :id"), {{QStringLiteral("id"), copy}});
    exec(QStringLiteral("UPDATE buch SET Autor_id = NULL"));
    refreshTables();
    EXPECT_TRUE(remove(dm().tblAutor, authorId()));
    EXPECT_FALSE(exists(QStringLiteral("autor"), authorId()));
}

TEST_F(ReaderRulesTest, AMediaTypeInUseIsKeptSilently) {
    grantAllRights();
    addCopyRow({{QStringLiteral("Inventarnummer"), 1}, {QStringLiteral("Medientyp"), 3}});
    // Type 3 is in use by a copy. The delete is refused without any expected box.
    EXPECT_FALSE(remove(dm().tblMedientyp, 3));
    EXPECT_TRUE(exists(QStringLiteral("medientyp"), 3));
    // Type 4 has no copy and is deleted.
    EXPECT_TRUE(remove(dm().tblMedientyp, 4));
    EXPECT_FALSE(exists(QStringLiteral("medientyp"), 4));
}

TEST_F(ReaderRulesTest, MediaTypesChangeOnlyWithTheSettingsOrUserAdministration) {
    struct Case {
        const char* name;
        bool vorgaben;
        bool userAdmin;
        bool allowed;
    };
    // Posts and deletes on media types pass with VorgabenRecht or UserAdminRecht; with every other
    // right they are refused with 64713.
    const Case cases[] = {
        {"every other right", false, false, false},
        {"settings", true, false, true},
        {"user administration", false, true, true},
    };
    db::Table& types = dm().tblMedientyp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grantAllRights();
        dm().VorgabenRecht = c.vorgaben;
        dm().UserAdminRecht = c.userAdmin;
        ASSERT_TRUE(types.locate(QStringLiteral("ID"), 2));
        types.edit();
        types.fieldByName(QStringLiteral("ausleihfrist")).setAsInteger(21);
        if (!c.allowed) {
            dialogs().expectExactMessage(MsgType::Warning, S(64713));
        }
        EXPECT_EQ(post(types), c.allowed);
        EXPECT_FALSE(types.isEditing());
        EXPECT_EQ(column(QStringLiteral("medientyp"), QStringLiteral("ausleihfrist"), 2).toInt(),
                  c.allowed ? 21 : 0);
        // Resetting the column and refreshing makes the next case's 21-or-0 check start from 0.
        exec(QStringLiteral("UPDATE medientyp SET ausleihfrist = 0"));
        refreshTables();

        if (!c.allowed) {
            dialogs().expectExactMessage(MsgType::Warning, S(64713));
        }
        // A deleted type is gone for later cases, so each allowed case deletes a different one: 5
        // with settings, 4 with user administration. The refused case tries 3, which stays.
        const int id = c.allowed ? (c.vorgaben ? 5 : 4) : 3;
        EXPECT_EQ(remove(types, id), c.allowed);
        EXPECT_EQ(exists(QStringLiteral("medientyp"), id), !c.allowed);
    }
}

TEST_F(ReaderRulesTest, AReaderWithCopiesLentIsKept) {
    grantAllRights();
    const int reader = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Lisa")}});
    addCopyRow({{QStringLiteral("Inventarnummer"), 1}, {QStringLiteral("Kind_id"), reader}});
    // The reader is named as Name and Vorname joined by a comma without a blank.
    dialogs().expectExactMessage(MsgType::Warning, S(64727, QStringLiteral("Sommer,Lisa")));
    EXPECT_FALSE(remove(kind(), reader));
    EXPECT_TRUE(exists(QStringLiteral("kind"), reader));
}

TEST_F(ReaderRulesTest, ALentCopyIsKept) {
    grantAllRights();
    const int reader = addReaderRow({});
    const int lent = addCopyRow({{QStringLiteral("Inventarnummer"), 1}, {QStringLiteral("Kind_id"), reader}});
    const int lentElsewhere = addCopyRow({{QStringLiteral("Inventarnummer"), 2}});
    const int returned = addCopyRow({{QStringLiteral("Inventarnummer"), 3}, {QStringLiteral("Kind_id"), 0}});
    // Another computer lends the second copy after this one read the table.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Id = :id"),
         {{QStringLiteral("k"), reader}, {QStringLiteral("id"), lentElsewhere}});
    // Both copies are refused, including the one lent only in the database after the table was
    // read. The check therefore goes by the current database rows.
    for (const int id : {lent, lentElsewhere}) {
        dialogs().expectExactMessage(MsgType::Warning, TdmVudadov::CopyLentText());
        EXPECT_FALSE(remove(dm().tblBuch, id));
        EXPECT_TRUE(exists(QStringLiteral("buch"), id));
    }
    // Kind_id 0 counts as returned, so this copy deletes.
    EXPECT_TRUE(remove(dm().tblBuch, returned));
    EXPECT_FALSE(exists(QStringLiteral("buch"), returned));
}

TEST_F(ReaderRulesTest, AFailedReaderDeleteIsReportedOnceAndEndsTheScroll) {
    const int reader = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Winter")},
                                     {QStringLiteral("Vorname"), QStringLiteral("Tom")}});
    ASSERT_TRUE(kind().locate(QStringLiteral("Id"), reader));
    QObject receiver;
    const QStringList& said = scrollAnnouncements(receiver);
    // Starts a scroll, as a delete would, before the error handler runs.
    dm().tblKindBeforeScroll(kind());
    db::ErrorAction action = db::ErrorAction::Fail;
    dialogs().expectExactMessage(MsgType::Warning, S(64727, QStringLiteral("Winter,Tom")));
    // A foreign-key failure is turned into warning 64727 with the reader's name, shown once. The
    // action becomes Abort, and the scroll begun above is announced as ended.
    dm().tblKindDeleteError(kind(), db::Error(QStringLiteral("FOREIGN KEY constraint failed")), action);
    EXPECT_EQ(action, db::ErrorAction::Abort);
    EXPECT_EQ(said, (QStringList{QStringLiteral("scrolling"), QStringLiteral("scrolled")}));
}

TEST_F(ReaderRulesTest, GroupChangesNeedTheUserAdministration) {
    // tblGruppen is opened here, since no form opens it in this test.
    dm().tblGruppen.open();
    for (bool userAdmin : {false, true}) {
        SCOPED_TRACE(userAdmin);
        grantAllRights();
        dm().UserAdminRecht = userAdmin;
        ASSERT_TRUE(dm().tblGruppen.locate(QStringLiteral("Id"), 3));
        dm().tblGruppen.edit();
        dm().tblGruppen.fieldByName(QStringLiteral("Useradmin")).setAsString(QStringLiteral("T"));
        // Without UserAdminRecht the post is refused with 64713, and group 3's stored Useradmin
        // stays "F".
        if (!userAdmin) {
            dialogs().expectExactMessage(MsgType::Warning, S(64713));
        }
        EXPECT_EQ(post(dm().tblGruppen), userAdmin);
        EXPECT_EQ(column(QStringLiteral("benutzergruppen"), QStringLiteral("Useradmin"), 3).toString(),
                  userAdmin ? QStringLiteral("T") : QStringLiteral("F"));
    }
}

// ---- The readers' scroll -----------------------------------------------------------

// Each scroll is announced as begun and as ended, once; the readers form shows the
// hourglass meanwhile (ReadersFormTest).
TEST_F(ReaderRulesTest, TheScrollIsAnnouncedAsBegunAndEnded) {
    addReaderRow({});
    addReaderRow({});
    // Moved before connecting, so this scroll is not recorded.
    kind().first();
    QObject receiver;
    const QStringList& said = scrollAnnouncements(receiver);
    kind().next();
    // Each of next and prior adds exactly one "scrolling" then "scrolled", appended to the same
    // log.
    EXPECT_EQ(said, (QStringList{QStringLiteral("scrolling"), QStringLiteral("scrolled")}));
    kind().prior();
    EXPECT_EQ(said, (QStringList{QStringLiteral("scrolling"), QStringLiteral("scrolled"),
                                 QStringLiteral("scrolling"), QStringLiteral("scrolled")}));
}

} // namespace
} // namespace kolvu::test
