// The copies' rules: inventory numbers and barcodes before a post, the
// defaults of a new copy, copy mode and the save question.

#include "tests/data/rules/RulesFixture.h"

#include "common/StringTable.h"

namespace kolvu::test {
namespace {

// Runs the copy rules against the data module's books table. All rights are granted in SetUp, so a
// refused insert or post comes from the rules under test and not from missing rights.
class CopyRulesTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
    }

    db::Table& buch() { return dm().tblBuch; }

    // A new copy through the data module, as the books form makes one.
    bool insertCopy(const QVariantMap& values) {
        // The insert, the field values and the post all run inside one succeeds call. The result
        // therefore tells only whether the whole sequence went through, not which step stopped it.
        return succeeds([&] {
            buch().insert();
            for (auto it = values.begin(); it != values.end(); ++it) {
                buch().fieldByName(it.key()).setValue(it.value());
            }
            buch().post();
        });
    }
    // The tests read this right after insertCopy, taking the table's current row to be the copy
    // just posted.
    int currentId() { return buch().fieldByName(QStringLiteral("Id")).asInteger(); }
    // Reads PMark from the stored row through column rather than from the table buffer, so it
    // shows what the post and the rules wrote. The tests expect 'T' for a marked copy and 'F'
    // otherwise.
    QString mark(int id) { return column(QStringLiteral("buch"), QStringLiteral("PMark"), id).toString(); }
};

// Number 0 only draws a warning and the post still succeeds. The stored number becomes 1, and the
// copy is not marked as a duplicate.
TEST_F(CopyRulesTest, InventoryNumberZeroIsStoredAsOneAfterTheWarning) {
    dialogs().expectMessage(MsgType::Warning,
                            QStringLiteral("Es muss eine Inventarnummer angegeben werden!"));
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 0}}));
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Inventarnummer"), currentId()).toInt(), 1);
    EXPECT_EQ(mark(currentId()), QStringLiteral("F"));
}

TEST_F(CopyRulesTest, DuplicateInventoryNumbers) {
    struct Case {
        const char* name;
        QList<int> stored; // numbers of the other copies
        int number;        // of the new copy
        bool reported;
    };
    // Each case gives the numbers already stored, the new copy's number and whether a warning and
    // a mark are expected. With two stored copies numbered 1, the third copy is expected to be
    // neither warned about nor marked.
    const Case cases[] = {
        {"a number used once", {7}, 7, true},
        {"a second copy with 1", {1}, 1, true},
        {"a third copy with 1", {1, 1}, 1, false},
        {"a free number", {5}, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each case, so the stored numbers of one case never count in the
        // next.
        exec(QStringLiteral("DELETE FROM buch"));
        for (int number : c.stored) {
            addCopyRow({{QStringLiteral("Inventarnummer"), number}});
        }
        // Only a reported case expects a warning. Its text is the string table entry filled with
        // the new number, so the case with number 7 expects that entry filled with 7.
        if (c.reported) {
            dialogs().expectExactMessage(MsgType::Warning, S(64729, QString::number(c.number)));
        }
        ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), c.number}}));
        // The mark follows the report: a reported copy is stored with PMark 'T', an unreported one
        // with 'F'.
        EXPECT_EQ(mark(currentId()), c.reported ? QStringLiteral("T") : QStringLiteral("F"));
        // Nothing may stay queued in the dialogs, so every expected warning was really shown.
        EXPECT_TRUE(dialogs().pending().isEmpty());
    }
}

// Posting an edit compares the copy's number only with other rows. Its own number 8 is no
// duplicate, so the copy stays unmarked.
TEST_F(CopyRulesTest, ACopyDoesNotCountItsOwnInventoryNumber) {
    const int id = addCopyRow({{QStringLiteral("Inventarnummer"), 8}});
    editRow(buch(), id);
    buch().fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Neuer Titel"));
    ASSERT_TRUE(succeeds([&] { buch().post(); }));
    EXPECT_EQ(mark(id), QStringLiteral("F"));
}

// Six copies numbered 10 to 15 are stored, then six new copies with the same numbers are posted.
// The first five duplicates open a box, the sixth is only marked and logged, and a duplicate
// barcode afterwards still opens a box.
TEST_F(CopyRulesTest, FiveNoticesAreShownTheSixthOnlyMarkedBarcodesAlwaysBoxed) {
    for (int number = 10; number < 16; ++number) {
        addCopyRow({{QStringLiteral("Inventarnummer"), number}});
    }
    for (int number = 10; number < 16; ++number) {
        // Number 15 is the sixth duplicate, which the rules mark and log without a box, so no
        // dialog is expected for it.
        if (number < 15) {
            dialogs().expectExactMessage(MsgType::Warning, S(64729, QString::number(number)));
        }
        ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), number}}));
        EXPECT_EQ(mark(currentId()), QStringLiteral("T")) << number;
    }
    // NumMessages counts every duplicate notice, shown or not, so six inventory duplicates give 6.
    EXPECT_EQ(dm().NumMessages, 6);

    addCopyRow({{QStringLiteral("Inventarnummer"), 20},
                {QStringLiteral("Barcode"), QStringLiteral("2000001000010")}});
    // The barcode warning is still expected after the inventory notices stopped being shown, so
    // that limit does not hold back barcode notices.
    dialogs().expectExactMessage(MsgType::Warning, S(64735, QStringLiteral("2000001000010")));
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 21},
                            {QStringLiteral("Barcode"), QStringLiteral("2000001000010")}}));
    // One barcode notice on top of the six inventory notices gives 7.
    EXPECT_EQ(dm().NumMessages, 7);

    const QStringList& list = dm().ProtokollListe;
    // The protocol holds one header line, then the inventory duplicates 10 to 15 at positions 1 to
    // 6, then the barcode line last: 1 + 6 + 1 = 8 entries.
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.at(0), QStringLiteral("------ Protokoll vom 15.03.2024 10:00:00 ------"));
    EXPECT_EQ(list.at(1), QStringLiteral("Die Inventarnummer 10 ist bereits vergeben."));
    EXPECT_EQ(list.at(6), QStringLiteral("Die Inventarnummer 15 ist bereits vergeben."));
    EXPECT_EQ(list.at(7), QStringLiteral("Der Barcode 2000001000010 ist bereits vergeben."));
}

// A duplicate barcode marks both the new copy and the stored copy that shares the code. A copy
// with another code stays unmarked.
TEST_F(CopyRulesTest, ADuplicateBarcodeMarksEveryCopyWithTheCode) {
    const int other = addCopyRow({{QStringLiteral("Inventarnummer"), 1},
                                  {QStringLiteral("Barcode"), QStringLiteral("2000001000027")}});
    const int unrelated = addCopyRow({{QStringLiteral("Inventarnummer"), 2},
                                      {QStringLiteral("Barcode"), QStringLiteral("2000001000034")}});
    dialogs().expectExactMessage(MsgType::Warning, S(64735, QStringLiteral("2000001000027")));
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 3},
                            {QStringLiteral("Barcode"), QStringLiteral("2000001000027")}}));
    const int inserted = currentId();
    EXPECT_EQ(mark(inserted), QStringLiteral("T"));
    EXPECT_EQ(mark(other), QStringLiteral("T"));
    EXPECT_EQ(mark(unrelated), QStringLiteral("F"));
    // The table shows the marks at once, so that the special-mark view finds both.
    ASSERT_TRUE(buch().locate(QStringLiteral("Id"), other));
    // Locate must land on the other copy, and its buffered PMark must already read 'T' without a
    // refresh.
    EXPECT_EQ(buch().fieldByName(QStringLiteral("PMark")).asString(), QStringLiteral("T"));
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Id")).asInteger(), other);
}

// Posting an edit of a copy whose barcode another copy already holds shows the barcode warning but
// still saves the edit. Both copies end up marked.
TEST_F(CopyRulesTest, EditingACopyWhoseBarcodeIsAlreadySharedSavesIt) {
    const int first = addCopyRow({{QStringLiteral("Inventarnummer"), 1},
                                  {QStringLiteral("Barcode"), QStringLiteral("2000001000041")}});
    const int second = addCopyRow({{QStringLiteral("Inventarnummer"), 2},
                                   {QStringLiteral("Barcode"), QStringLiteral("2000001000041")}});
    editRow(buch(), first);
    buch().fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("Geändert"));
    dialogs().expectMessage(MsgType::Warning,
                            QStringLiteral("Der Barcode 2000001000041 ist bereits vergeben."));
    ASSERT_TRUE(succeeds([&] { buch().post(); }));
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Titel"), first).toString(),
              QStringLiteral("Geändert"));
    EXPECT_EQ(mark(first), QStringLiteral("T"));
    EXPECT_EQ(mark(second), QStringLiteral("T"));
}

// In import mode a duplicate inventory number is still warned about. The duplicate barcode draws
// neither a box nor a protocol line.
TEST_F(CopyRulesTest, AnImportChecksInventoryNumbersButNoBarcodes) {
    addCopyRow({{QStringLiteral("Inventarnummer"), 4},
                {QStringLiteral("Barcode"), QStringLiteral("2000001000058")}});
    dm().ImportMode = true;
    dialogs().expectExactMessage(MsgType::Warning, S(64729, QStringLiteral("4")));
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 4},
                            {QStringLiteral("Barcode"), QStringLiteral("2000001000058")}}));
    EXPECT_EQ(dm().ProtokollListe.size(), 2); // the header and the inventory notice
}

// Once a receiver is connected to ruleMessageKept, the rule messages reach it with their type
// instead of opening boxes; the empty shown list confirms that.
TEST_F(CopyRulesTest, TheMessageSinkTakesTheRulesMessagesInsteadOfBoxes) {
    QList<std::pair<MsgType, QString>> kept;
    // bulkWork is the connection's context object, so the connection is removed when it is
    // destroyed at the end of the test.
    QObject bulkWork;
    QObject::connect(&dm(), &TdmVudadov::ruleMessageKept, &bulkWork,
                     [&kept](MsgType type, const QString& text) {
                         kept.append({type, text});
                     });
    // Number 0 yields the first kept message, a warning, while the insert and post succeed as they
    // do when boxes are shown.
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 0}}));
    // The publishers are deleted by SQL with no table refresh, yet the next insert is already
    // refused. The refusal becomes the second kept message, a plain one.
    exec(QStringLiteral("DELETE FROM verlag"));
    EXPECT_FALSE(succeeds([&] { buch().insert(); }));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0), std::make_pair(MsgType::Warning, S(64733)));
    EXPECT_EQ(kept.at(1), std::make_pair(MsgType::Plain, S(64705)));
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

// The data module's UserID and the set current day go into both the create stamp and the update
// stamp of a new copy. The date columns are read back as ISO text.
TEST_F(CopyRulesTest, ThePostIsStampedWithTheUser) {
    dm().UserID = 7;
    setToday(QDate(2024, 5, 2));
    ASSERT_TRUE(insertCopy({{QStringLiteral("Inventarnummer"), 30}}));
    const int id = currentId();
    for (const char* name : {"CreateUser", "UpdateUser"}) {
        EXPECT_EQ(column(QStringLiteral("buch"), QString::fromUtf8(name), id).toInt(), 7) << name;
    }
    for (const char* name : {"CreateDate", "UpdateDate"}) {
        EXPECT_EQ(column(QStringLiteral("buch"), QString::fromUtf8(name), id).toString(),
                  QStringLiteral("2024-05-02"))
            << name;
    }
}

TEST_F(CopyRulesTest, ANewCopyNeedsAnAuthorAndAPublisher) {
    // The author table is tried, then the publisher table. For each, its rows are saved into a
    // temp table and deleted; the insert is then refused with a plain message and the table stays
    // in browse state.
    for (const char* table : {"autor", "verlag"}) {
        SCOPED_TRACE(table);
        const QString name = QString::fromUtf8(table);
        exec(QStringLiteral("CREATE TEMP TABLE kept AS SELECT * FROM %1").arg(name));
        exec(QStringLiteral("DELETE FROM %1").arg(name));
        refreshTables();
        dialogs().expectExactMessage(MsgType::Plain, S(64705));
        EXPECT_FALSE(succeeds([&] { buch().insert(); }));
        EXPECT_EQ(buch().state(), db::DataSetState::Browse);
        // The rows are put back before the next round. Otherwise the publisher round would also
        // lack authors and would not show which table causes the refusal.
        exec(QStringLiteral("INSERT INTO %1 SELECT * FROM kept").arg(name));
        exec(QStringLiteral("DROP TABLE kept"));
        refreshTables();
    }
}

// The publishers vanish between the insert and the post, with no refresh. The post is then refused
// with the same plain message that an insert gets.
TEST_F(CopyRulesTest, ANewCopyIsNotSavedWhenTheLastPublisherWentMeanwhile) {
    buch().insert();
    buch().fieldByName(QStringLiteral("Inventarnummer")).setAsInteger(40);
    // Another computer deletes the publishers (none holds a copy).
    exec(QStringLiteral("DELETE FROM verlag"));
    dialogs().expectExactMessage(MsgType::Plain, S(64705));
    EXPECT_FALSE(succeeds([&] { buch().post(); }));
    // The refused post keeps the insert state, so the typed number 40 is still there.
    EXPECT_EQ(buch().state(), db::DataSetState::Insert) << "what was typed stays";
    // Nothing reaches the database: no row with number 40 exists after the refused post.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Inventarnummer = 40")).toInt(), 0);
    // Cancel ends the insert state that the refused post left open.
    buch().cancel();
}

TEST_F(CopyRulesTest, ANewCopyIsABookNeitherSchoolBookNorDelisted) {
    // A bare insert fills in the defaults: media type 2, neither school book nor delisted, and no
    // author yet.
    buch().insert();
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Medientyp")).asInteger(), 2); // "Buch" of the default types
    EXPECT_EQ(buch().fieldByName(QStringLiteral("IstSchulbuch")).asString(), QStringLiteral("F"));
    EXPECT_EQ(buch().fieldByName(QStringLiteral("ausgelistet")).asString(), QStringLiteral("F"));
    EXPECT_TRUE(buch().fieldByName(QStringLiteral("Autor_id")).isNull());
    buch().cancel();
}

// With CopyMode on, an insert on the located source copy takes over its texts, media type, price,
// author and publisher, and gives the barcode its successor. The expected ids are the fixture's
// author and publisher.
TEST_F(CopyRulesTest, CopyModeCopiesTheCurrentCopyWithTheNextBarcode) {
    const int source = addCopyRow({{QStringLiteral("Inventarnummer"), 5},
                                   {QStringLiteral("Barcode"), QStringLiteral("2000001000010")},
                                   {QStringLiteral("Titel"), QStringLiteral("Pippi Langstrumpf")},
                                   {QStringLiteral("ISBN"), QStringLiteral("3789141623")},
                                   {QStringLiteral("Freitext3"), QStringLiteral("Spende")},
                                   {QStringLiteral("Medientyp"), 3},
                                   {QStringLiteral("preis"), 12.5}});
    ASSERT_TRUE(buch().locate(QStringLiteral("Id"), source));
    dm().CopyMode = true;
    buch().insert();
    auto text = [&](const char* name) { return buch().fieldByName(QString::fromUtf8(name)).asString(); };
    EXPECT_EQ(text("Barcode"), QStringLiteral("2000001000021"));
    EXPECT_EQ(text("Titel"), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_EQ(text("ISBN"), QStringLiteral("3789141623"));
    EXPECT_EQ(text("Freitext3"), QStringLiteral("Spende"));
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Medientyp")).asInteger(), 3);
    EXPECT_DOUBLE_EQ(buch().fieldByName(QStringLiteral("preis")).asFloat(), 12.5);
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Autor_id")).asInteger(), authorId());
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Verlag_id")).asInteger(), publisherId());
    buch().cancel();
    // Cancelling does not reset CopyMode, so it stays on for later inserts.
    EXPECT_TRUE(dm().CopyMode);
}

// Every copied barcode gets its successor, a product's EAN as well as an own
// label; a code without one leaves the new copy's barcode empty.
TEST_F(CopyRulesTest, CopyModeGivesEveryBarcodeItsSuccessor) {
    // Each case pairs a copied barcode with the expected new one. An empty next means the new
    // copy's barcode is expected to stay empty.
    const struct {
        const char* copied;
        const char* next;
    } cases[] = {
        {"9783789141626", "9783789141638"},
        {"4006381333931", "4006381333948"},
        {"978-3-7891", ""},
        {"ABC123456789X", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copied);
        // Every round adds another source row with number 5 and locates it, so each insert copies
        // from that round's row.
        const int source = addCopyRow({{QStringLiteral("Inventarnummer"), 5},
                                       {QStringLiteral("Barcode"), QString::fromUtf8(c.copied)}});
        ASSERT_TRUE(buch().locate(QStringLiteral("Id"), source));
        dm().CopyMode = true;
        buch().insert();
        EXPECT_EQ(buch().fieldByName(QStringLiteral("Barcode")).asString(), QString::fromUtf8(c.next));
        buch().cancel();
    }
}

// UebernehmeAutorVerlag takes over only the author and publisher of the current copy, not its
// title. The insert it served switches it off.
TEST_F(CopyRulesTest, TakingOverAuthorAndPublisherHappensOnce) {
    const int source = addCopyRow(
        {{QStringLiteral("Inventarnummer"), 5}, {QStringLiteral("Titel"), QStringLiteral("Michel")}});
    ASSERT_TRUE(buch().locate(QStringLiteral("Id"), source));
    dm().UebernehmeAutorVerlag = true;
    buch().insert();
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Autor_id")).asInteger(), authorId());
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Verlag_id")).asInteger(), publisherId());
    EXPECT_TRUE(buch().fieldByName(QStringLiteral("Titel")).isNull());
    EXPECT_FALSE(dm().UebernehmeAutorVerlag);
    buch().cancel();
}

// With automatic numbers, an insert into an empty table starts at 1. With 41 and 3 stored it
// proposes 42: one above the highest, not one above the copy added last.
TEST_F(CopyRulesTest, AutomaticInventoryNumbersFollowTheHighest) {
    dm().SetInvNrAuto(true);
    buch().insert();
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Inventarnummer")).asInteger(), 1);
    buch().cancel();
    addCopyRow({{QStringLiteral("Inventarnummer"), 41}});
    addCopyRow({{QStringLiteral("Inventarnummer"), 3}});
    buch().insert();
    EXPECT_EQ(buch().fieldByName(QStringLiteral("Inventarnummer")).asInteger(), 42);
    buch().cancel();
}

// With the save question on, an answer of no keeps the stored title and yes saves it. keineFragen
// skips the question and saves.
TEST_F(CopyRulesTest, TheSaveQuestion) {
    const int id = addCopyRow({{QStringLiteral("Inventarnummer"), 9}});
    dm().SetSpeichernfragen(true);
    struct Case {
        const char* name;
        bool keineFragen;
        std::optional<Button> answer; // none: no question
        bool saved;
    };
    const Case cases[] = {
        {"answered no", false, No, false},
        {"answered yes", false, Yes, true},
        {"no questions wanted", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SQL reset and the refresh give every case the stored title 'alt' to start from,
        // whatever the case before saved.
        exec(QStringLiteral("UPDATE buch SET Titel = 'alt' WHERE Id = :id"), {{QStringLiteral("id"), id}});
        refreshTables();
        dm().keineFragen = c.keineFragen;
        editRow(buch(), id);
        buch().fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("neu"));
        if (c.answer) {
            dialogs().expectExactMessage(MsgType::Confirmation, S(64725), *c.answer);
        }
        EXPECT_EQ(succeeds([&] { buch().post(); }), c.saved);
        // Whether saved or not, the post leaves the table in browse state, so a no drops the edit
        // instead of leaving it open.
        EXPECT_EQ(buch().state(), db::DataSetState::Browse);
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Titel"), id).toString(),
                  c.saved ? QStringLiteral("neu") : QStringLiteral("alt"));
    }
}

// The calculated fields join the name and first name, and the publisher's name and place, with a
// comma and a space. ShortBarCode drops the first two of the reader's thirteen barcode characters,
// which leaves eleven.
TEST_F(CopyRulesTest, CalculatedFields) {
    dm().tblAutor.first();
    EXPECT_EQ(dm().tblAutor.fieldByName(QStringLiteral("VollName")).asString(),
              QStringLiteral("Lindgren, Astrid"));
    dm().tblVerlag.first();
    EXPECT_EQ(dm().tblVerlag.fieldByName(QStringLiteral("NameOrt")).asString(),
              QStringLiteral("Oetinger, Hamburg"));
    const int reader = addReaderRow({{QStringLiteral("Barcode"), QStringLiteral("2000002000017")}});
    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), reader));
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("ShortBarCode")).asString(),
              QStringLiteral("00002000017"));
}

} // namespace
} // namespace kolvu::test
