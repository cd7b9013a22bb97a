// The shared record filter of the four tables and the data-change handlers
// that keep the data forms in step.

#include "tests/data/rules/RulesFixture.h"

#include <QList>

namespace kolvu::test {
namespace {

// Tests the shared record filter. All rights are granted, so only the filters decide what the
// tables show.
class FilterTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
    }
    // Walks the table from its first row to eof and collects the Ids in table order, which the
    // expected lists follow. This moves the table's cursor.
    static QList<int> visible(db::DataSet& table) {
        QList<int> ids;
        for (table.first(); !table.eof(); table.next()) {
            ids << table.fieldByName(QStringLiteral("Id")).asInteger();
        }
        return ids;
    }
};

// For a plain search, '123' finds inventory number 123 and the label 'K-123' but not number 1234.
// Inventory numbers thus match only whole, while labels also match in part. Lower-case 'abc' and
// 'müller' find upper-case titles, and an ISBN is found with its hyphens.
TEST_F(FilterTest, SearchingTheCopies) {
    const int abc = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("xABCy")}, {QStringLiteral("Inventarnummer"), 1}});
    const int exact = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Tiere")}, {QStringLiteral("Inventarnummer"), 123}});
    addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Pferde")}, {QStringLiteral("Inventarnummer"), 1234}});
    const int label = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Wald")},
                                  {QStringLiteral("RLabel"), QStringLiteral("K-123")},
                                  {QStringLiteral("Inventarnummer"), 50}});
    const int code = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Meer")},
                                 {QStringLiteral("Barcode"), QStringLiteral("2000001000010")},
                                 {QStringLiteral("Inventarnummer"), 2}});
    const int umlaut = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("MÜLLERS KUH")}, {QStringLiteral("Inventarnummer"), 3}});
    const int isbn = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Sonne")},
                                 {QStringLiteral("ISBN"), QStringLiteral("3-7891-4162-3")},
                                 {QStringLiteral("Inventarnummer"), 4}});
    struct Case {
        const char* search;
        QList<int> found;
    };
    const QList<Case> cases = {
        {"abc", {abc}},       {"123", {exact, label}},   {"2000001000010", {code}},
        {"200000100001", {}}, // a code matches only whole
        {"müller", {umlaut}}, {"3-7891-4162-3", {isbn}},
    };
    // Each SetzeFilter call replaces the previous search rather than adding to it, so every case
    // sees all seven rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        dm().SetzeFilter(dm().tblBuch, QString::fromUtf8(c.search), false);
        EXPECT_EQ(visible(dm().tblBuch), c.found);
    }
}

// The search text in upper case within the four texts joined without separator.
TEST_F(FilterTest, SearchingTheCopiesTexts) {
    // Each of these copies fills two texts whose match is found only across the join between them.
    const int spanning = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Tier")},
                                     {QStringLiteral("Stichwort"), QStringLiteral("wald")},
                                     {QStringLiteral("Inventarnummer"), 1}});
    const int label = addCopyRow({{QStringLiteral("Schulfach"), QStringLiteral("Bio")},
                                  {QStringLiteral("RLabel"), QStringLiteral("logie")},
                                  {QStringLiteral("Inventarnummer"), 2}});
    const int sharp = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Die Straße")}, {QStringLiteral("Inventarnummer"), 3}});
    const int plain = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Strasse")}, {QStringLiteral("Inventarnummer"), 4}});
    const int umlaut = addCopyRow(
        {{QStringLiteral("Stichwort"), QStringLiteral("Übung")}, {QStringLiteral("Inventarnummer"), 5}});
    struct Case {
        const char* search;
        QList<int> found;
    };
    // 'ubung' finds nothing, so Ü is not folded to U. 'tierwaldx' finds nothing because no text on
    // that copy continues 'TIERWALD' with an X.
    const QList<Case> cases = {
        {"ierwa", {spanning}},       // Titel into Stichwort
        {"biolog", {label}},         // Schulfach into RLabel
        {"STRASSE", {sharp, plain}}, // ß is SS in upper case
        {"straße", {sharp, plain}},  {"übung", {umlaut}}, {"ubung", {}}, {"tierwaldx", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        dm().SetzeFilter(dm().tblBuch, QString::fromUtf8(c.search), false);
        EXPECT_EQ(visible(dm().tblBuch), c.found);
    }
}

TEST_F(FilterTest, TheCopiesFlags) {
    // Each flag filter is set, checked and cleared before the next one is set, since a set flag
    // stays in force. flags 1 counts as marked, PMark 'T' as special, and a reader's Kind_id as
    // lent.
    const int marked = addCopyRow({{QStringLiteral("flags"), 1}, {QStringLiteral("Inventarnummer"), 1}});
    const int special =
        addCopyRow({{QStringLiteral("PMark"), QStringLiteral("T")}, {QStringLiteral("Inventarnummer"), 2}});
    const int reader = addReaderRow({});
    const int lent = addCopyRow({{QStringLiteral("Kind_id"), reader}, {QStringLiteral("Inventarnummer"), 3}});
    addCopyRow({{QStringLiteral("Kind_id"), 0}, {QStringLiteral("Inventarnummer"), 4}}); // 0 is no borrower
    db::Table& buch = dm().tblBuch;
    dm().SetzeMarkiertFilter(buch);
    EXPECT_EQ(visible(buch), QList<int>{marked});
    dm().LoescheMarkiertFilter(buch);
    dm().SetzeSpezialFilter(buch);
    EXPECT_EQ(visible(buch), QList<int>{special});
    dm().LoescheSpezialFilter(buch);
    dm().SetzeNurAusgelieheneFilter(buch);
    EXPECT_EQ(visible(buch), QList<int>{lent});
    dm().LoescheNurAusgelieheneFilter(buch);
}

// The flags of the books list hold together with an extended search's condition.
TEST_F(FilterTest, TheCopiesFlagsCombineWithAnExpression) {
    const int reader = addReaderRow({});
    // flags 2 counts as marked here, just as flags 1 does above. Numbers 1 to 3 are used inside
    // the conditions' bounds and 9 outside them.
    const int lentMarked = addCopyRow({{QStringLiteral("flags"), 2},
                                       {QStringLiteral("Kind_id"), reader},
                                       {QStringLiteral("Inventarnummer"), 1}});
    const int lent = addCopyRow({{QStringLiteral("Kind_id"), reader}, {QStringLiteral("Inventarnummer"), 2}});
    const int special =
        addCopyRow({{QStringLiteral("PMark"), QStringLiteral("T")}, {QStringLiteral("Inventarnummer"), 3}});
    const int other = addCopyRow({{QStringLiteral("Inventarnummer"), 9}});
    db::Table& buch = dm().tblBuch;
    struct Case {
        const char* what;
        const char* expression;
        bool lentOnly, markedOnly, specialOnly;
        QList<int> found;
    };
    // Each expected list holds the rows that meet the condition and every ticked flag. The lent
    // copies are numbers 1 and 2, so 'Inventarnummer > 2' with lent only leaves none. An empty
    // condition with nothing ticked shows all four.
    const QList<Case> cases = {
        {"the condition alone", "Inventarnummer < 4", false, false, false, {lentMarked, lent, special}},
        {"and lent only", "Inventarnummer < 4", true, false, false, {lentMarked, lent}},
        {"and lent and marked", "Inventarnummer < 4", true, true, false, {lentMarked}},
        {"and special only", "Inventarnummer > 1", false, false, true, {special}},
        {"lent only outside the condition", "Inventarnummer > 2", true, false, false, {}},
        {"no condition, lent only", "", true, false, false, {lentMarked, lent}},
        {"nothing at all", "", false, false, false, {lentMarked, lent, special, other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order the books form allows: the flags ticked before or after the search.
        for (const bool flagsFirst : {true, false}) {
            SCOPED_TRACE(flagsFirst ? "flags first" : "search first");
            // All three flags are set or cleared every time, so a flag from an earlier case never
            // carries over.
            auto setFlags = [&] {
                c.lentOnly ? dm().SetzeNurAusgelieheneFilter(buch) : dm().LoescheNurAusgelieheneFilter(buch);
                c.markedOnly ? dm().SetzeMarkiertFilter(buch) : dm().LoescheMarkiertFilter(buch);
                c.specialOnly ? dm().SetzeSpezialFilter(buch) : dm().LoescheSpezialFilter(buch);
            };
            auto search = [&] {
                // An empty expression ends the search instead of filtering with an empty
                // condition.
                if (*c.expression) {
                    dm().SetzeFilter(buch, QString::fromUtf8(c.expression), true);
                } else {
                    dm().LoescheFilter(buch);
                }
            };
            if (flagsFirst) {
                setFlags();
                search();
            } else {
                search();
                setFlags();
            }
            // Both orders must give the same rows. Setting a flag therefore keeps an extended
            // search's condition, and starting a search keeps the flags.
            EXPECT_EQ(visible(buch), c.found);
        }
    }
}

// Ending an extended search takes its condition away, so that a flag ticked later filters alone.
TEST_F(FilterTest, ClearingTheCopiesSearchEndsAnExtendedSearch) {
    const int reader = addReaderRow({});
    const int lent = addCopyRow({{QStringLiteral("Kind_id"), reader}, {QStringLiteral("Inventarnummer"), 7}});
    const int low = addCopyRow({{QStringLiteral("Inventarnummer"), 1}});
    db::Table& buch = dm().tblBuch;
    // An extended search, with true as the third argument, takes the text as a condition on the
    // columns. Only the copy numbered 1 is below 5.
    dm().SetzeFilter(buch, QStringLiteral("Inventarnummer < 5"), true);
    EXPECT_EQ(visible(buch), QList<int>{low});
    dm().LoescheFilter(buch);
    // With no flag set, ending the search leaves an empty filter text and filtering switched off,
    // so both rows show again.
    EXPECT_TRUE(buch.filter().isEmpty());
    EXPECT_FALSE(buch.filtered());
    EXPECT_EQ(visible(buch), (QList<int>{lent, low}));
    dm().SetzeNurAusgelieheneFilter(buch);
    EXPECT_EQ(visible(buch), QList<int>{lent});
    // With a flag set, ending the search leaves the flag's rows.
    dm().SetzeFilter(buch, QStringLiteral("Inventarnummer < 5"), true);
    // The lent copy is number 7 and the copy below 5 is not lent, so the condition and the flag
    // together leave nothing.
    EXPECT_EQ(visible(buch), QList<int>{});
    dm().LoescheFilter(buch);
    EXPECT_TRUE(buch.filter().isEmpty());
    EXPECT_EQ(visible(buch), QList<int>{lent});
}

// A reader search matches the name, the first name and the barcode, and 'sommer lisa' still finds
// Lisa. An inactive reader is never shown: 'Sommerfeld', with aktiv 'F', stays hidden from
// 'sommer'.
TEST_F(FilterTest, SearchingTheReadersNeverShowsTheInactive) {
    const int lisa = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Lisa")},
                                   {QStringLiteral("Barcode"), QStringLiteral("2000002000017")}});
    addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommerfeld")},
                  {QStringLiteral("aktiv"), QStringLiteral("F")}});
    const int tom = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Winter")},
                                  {QStringLiteral("Vorname"), QStringLiteral("Tom")},
                                  {QStringLiteral("Markiert"), QStringLiteral("T")}});
    db::Table& kind = dm().tblKind;
    struct Case {
        const char* search;
        QList<int> found;
    };
    const QList<Case> cases = {
        {"sommer", {lisa}},
        {"sommer lisa", {lisa}},
        {"2000002000017", {lisa}},
        {"tom", {tom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        dm().SetzeFilter(kind, QString::fromUtf8(c.search), false);
        EXPECT_EQ(visible(kind), c.found);
    }
    // The search is ended first, so the marked filter alone decides and finds the reader with
    // Markiert 'T'.
    dm().LoescheFilter(kind);
    dm().SetzeMarkiertFilter(kind);
    EXPECT_EQ(visible(kind), QList<int>{tom});
}

TEST_F(FilterTest, SearchingAuthorsAndPublishers) {
    // The new author is marked. The new publisher's place reads the same as the fixture author's
    // first name, which shows whether publishers are searched beyond their names.
    exec(QStringLiteral("INSERT INTO autor (Name, Vorname, markiert) VALUES ('Kästner', 'Erich', 'T')"));
    exec(QStringLiteral("INSERT INTO verlag (Name, Ort) VALUES ('Dressler', 'Astrid')"));
    refreshTables();
    // Authors are searched by first name too: 'astrid' finds only the fixture author.
    dm().SetzeFilter(dm().tblAutor, QStringLiteral("astrid"), false);
    EXPECT_EQ(visible(dm().tblAutor), QList<int>{authorId()});
    // Upper-case 'KÄST' finds the lower-case name, so umlauts match across case as well.
    dm().SetzeFilter(dm().tblAutor, QStringLiteral("KÄST"), false);
    EXPECT_EQ(visible(dm().tblAutor).size(), 1);
    dm().LoescheFilter(dm().tblAutor);
    dm().SetzeMarkiertFilter(dm().tblAutor);
    EXPECT_EQ(visible(dm().tblAutor).size(), 1);
    // The one row left visible is the marked author inserted above.
    EXPECT_EQ(dm().tblAutor.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Kästner"));
    // One set of flags serves the four tables.
    dm().LoescheMarkiertFilter(dm().tblAutor);
    // Publishers are searched by name only.
    dm().SetzeFilter(dm().tblVerlag, QStringLiteral("astrid"), false);
    EXPECT_TRUE(visible(dm().tblVerlag).isEmpty());
    dm().SetzeFilter(dm().tblVerlag, QStringLiteral("oeti"), false);
    // 'oeti' finds the fixture publisher by part of its name.
    EXPECT_EQ(visible(dm().tblVerlag), QList<int>{publisherId()});
}

// ---- Data-change handlers -------------------------------------------------------------

// What a data form was told: it listens to the data module's announcements
// while it is the active window and shows what the rules decide.
struct FormRecord {
    // Stands for the form being the active window. While it is false, every handler ignores the
    // announcements.
    bool active = true;
    // The optionals stay empty until a handler passes a value, so a test can tell "never told"
    // apart from a told false.
    std::optional<bool> editable;
    std::optional<NavigatorButtons> navigator;
    QStringList stamps;
    QString status;
    QString due;
    // Counts the copy views handled, not distinct pictures.
    int pictures = 0;
    std::optional<bool> schoolBook;
    // Counts the reader views that asked for the password field to be cleared.
    int passwordCleared = 0;
    std::optional<bool> passwordReadOnly;
    std::optional<bool> ownLimitVisible;
    QObject listener; // the subscriptions end with the record

    // Keeps only the navigator buttons and the editable switch. Copy views and reader views are
    // passed here as RowRights too.
    void take(const RowRights& rights) {
        navigator = rights.navigator;
        editable = rights.editable;
    }
    // On each copyChanged it asks for the copy view only while active. The due date and user
    // stamps are taken only from a stored copy, so an unstored view leaves the values of the last
    // stored one.
    void showCopies(TdmVudadov& dm) {
        QObject::connect(&dm, &TdmVudadov::copyChanged, &listener, [this, &dm] {
            const std::optional<CopyView> view = active ? dm.copyView() : std::nullopt;
            if (view) {
                schoolBook = view->isSchoolBook;
                ++pictures;
                if (view->stored) {
                    due = view->dueDate;
                    stamps = {view->createUser, view->updateUser};
                }
                take(*view);
            }
        });
    }
    // Works like showCopies for readers, except that the stamps and status are taken from every
    // view.
    void showReaders(TdmVudadov& dm) {
        QObject::connect(&dm, &TdmVudadov::readerChanged, &listener, [this, &dm] {
            const std::optional<ReaderView> view = active ? dm.readerShown() : std::nullopt;
            if (view) {
                ownLimitVisible = view->ownLimitVisible;
                passwordReadOnly = view->passwordReadOnly;
                passwordCleared += view->clearPassword ? 1 : 0;
                stamps = {view->createUser, view->updateUser};
                status = view->status;
                take(*view);
            }
        });
    }
    // Serves the author and publisher forms alike. The signal and the rights getter come in as
    // member pointers, and the rights are asked for only while the form is active.
    void showRows(TdmVudadov& dm, void (TdmVudadov::*changed)(), RowRights (TdmVudadov::*rights)()) {
        QObject::connect(&dm, changed, &listener, [this, &dm, rights] {
            if (active) {
                take((dm.*rights)());
            }
        });
    }
};

// The arguments follow the order insert, remove, edit, post, cancel, which the expected navigators
// below rely on.
NavigatorButtons buttons(bool insert, bool remove, bool edit, bool post, bool cancel) {
    NavigatorButtons b;
    b.insert = insert;
    b.remove = remove;
    b.edit = edit;
    b.post = post;
    b.cancel = cancel;
    return b;
}

// Defines no set-up of its own, so each test sets the rights it needs.
class DataChangeTest : public RulesTest {};

// With write rights only, locating a stored school book shows it as one, with a picture, a due
// date and its creator's user name. While browsing, the navigator allows insert, delete and edit
// but not post or cancel.
TEST_F(DataChangeTest, TheBooksFormFollowsTheCopy) {
    const int creator = addReaderRow({{QStringLiteral("Username"), QStringLiteral("anna")}});
    const int copy = addCopyRow({{QStringLiteral("Inventarnummer"), 1},
                                 {QStringLiteral("IstSchulbuch"), QStringLiteral("T")},
                                 {QStringLiteral("Datum"), QStringLiteral("2024-03-01")},
                                 {QStringLiteral("Medientyp"), 2},
                                 {QStringLiteral("CreateUser"), creator}});
    // The media type's loan period of 21 days, added to the copy's Datum, gives the expected due
    // date.
    exec(QStringLiteral("UPDATE medientyp SET ausleihfrist = 21 WHERE ID = 2"));
    const int delisted = addCopyRow(
        {{QStringLiteral("Inventarnummer"), 2}, {QStringLiteral("ausgelistet"), QStringLiteral("T")}});
    dm().SetAllRights(false);
    dm().Schreibrecht = true;
    FormRecord record;
    record.showCopies(dm());

    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), copy));
    EXPECT_EQ(record.schoolBook, true);
    EXPECT_GT(record.pictures, 0);
    EXPECT_EQ(record.due, QStringLiteral("22.03.2024"));
    // The creator's reader row supplies 'anna'. With no update user, the second stamp is empty.
    EXPECT_EQ(record.stamps, (QStringList{QStringLiteral("anna"), QString()}));
    EXPECT_EQ(record.navigator, buttons(true, true, true, false, false));
    EXPECT_EQ(record.editable, true);

    // Under the same rights a delisted copy is not editable, and it shows no due date.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), delisted));
    EXPECT_EQ(record.editable, false);
    EXPECT_EQ(record.due, QString());
}

// A settings password with nobody logged in turns off every navigator button, although all rights
// are granted. Once logged in, the next field change in edit state turns all five on.
TEST_F(DataChangeTest, ASettingsPasswordDecidesTheNavigatorAlone) {
    addCopyRow({{QStringLiteral("Inventarnummer"), 1}});
    grantAllRights();
    dm().Passwort = QStringLiteral("pbkdf2-sha256$1000$x$y");
    dm().Angemeldet = false;
    FormRecord record;
    record.showCopies(dm());
    dm().tblBuch.first();
    EXPECT_EQ(record.navigator, buttons(false, false, false, false, false));
    EXPECT_EQ(record.editable, true); // the rights still make the fields editable
    dm().tblBuch.edit();
    dm().Angemeldet = true;
    // The field change announces the copy again, so the navigator is reread after the login.
    dm().tblBuch.fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("x"));
    EXPECT_EQ(record.navigator, buttons(true, true, true, true, true));
    dm().tblBuch.cancel();
}

// Only the change right is granted. Moving to a reader row clears the pending password and the
// group-change switch.
TEST_F(DataChangeTest, TheReadersFormFollowsTheReader) {
    dm().SetAllRights(false);
    dm().AendernRecht = true;
    dm().UserName = QStringLiteral("MEIER");
    const int meier = addReaderRow({{QStringLiteral("Username"), QStringLiteral("Meier")},
                                    {QStringLiteral("MaxVudadovInd"), QStringLiteral("T")}});
    const int other = addReaderRow(
        {{QStringLiteral("Username"), QStringLiteral("Huber")}, {QStringLiteral("UpdateUser"), meier}});
    // The own row is told by the user's id: a row whose user name reads the same is another's.
    const int namesake = addReaderRow({{QStringLiteral("Username"), QStringLiteral("meier")}});
    // The own row is the one carrying the user's id, so meier's row opens the password field and
    // the namesake's row does not.
    dm().UserID = meier;
    FormRecord record;
    record.showReaders(dm());
    dm().Gruppenaenderung = true;
    dm().PendingPassword = QStringLiteral("getippt");

    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), meier));
    EXPECT_EQ(record.ownLimitVisible, true);
    EXPECT_EQ(record.passwordReadOnly, false); // his own row
    EXPECT_GT(record.passwordCleared, 0);
    EXPECT_TRUE(dm().PendingPassword.isEmpty());
    EXPECT_FALSE(dm().Gruppenaenderung);
    // The status gives the row's position among the three readers: first of three here, second for
    // the next row.
    EXPECT_EQ(record.status, QStringLiteral("1/3"));
    EXPECT_EQ(record.navigator, buttons(false, false, false, false, false));
    EXPECT_EQ(record.editable, true);

    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), other));
    EXPECT_EQ(record.ownLimitVisible, false);
    EXPECT_EQ(record.passwordReadOnly, true);
    // The other reader's update stamp points to meier's row, so his user name appears as it is
    // stored there.
    EXPECT_EQ(record.stamps, (QStringList{QString(), QStringLiteral("Meier")}));
    EXPECT_EQ(record.status, QStringLiteral("2/3"));

    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), namesake));
    EXPECT_EQ(record.passwordReadOnly, true);

    // While the reader is edited the typed password stays.
    record.passwordCleared = 0;
    // In edit state only post and cancel are on, and the field change does not clear the password
    // being typed.
    dm().tblKind.edit();
    dm().tblKind.fieldByName(QStringLiteral("Telefon")).setAsString(QStringLiteral("1"));
    EXPECT_EQ(record.passwordCleared, 0);
    EXPECT_EQ(record.navigator, buttons(false, false, false, true, true));
    dm().tblKind.cancel();
}

// The publishers form is inactive, so its handler ignores the refresh and its optionals stay
// empty. The active authors form, under no rights, gets a navigator with every button off and
// fields that are not editable.
TEST_F(DataChangeTest, AuthorsAndPublishersFormsOnlyWhileActive) {
    dm().SetAllRights(false);
    FormRecord authors;
    FormRecord publishers;
    authors.showRows(dm(), &TdmVudadov::authorChanged, &TdmVudadov::authorRights);
    publishers.showRows(dm(), &TdmVudadov::publisherChanged, &TdmVudadov::publisherRights);
    publishers.active = false;
    dm().tblAutor.refresh();
    dm().tblVerlag.refresh();
    EXPECT_EQ(authors.navigator, buttons(false, false, false, false, false));
    EXPECT_EQ(authors.editable, false);
    EXPECT_FALSE(publishers.navigator.has_value());
    EXPECT_FALSE(publishers.editable.has_value());
}

} // namespace
} // namespace kolvu::test
