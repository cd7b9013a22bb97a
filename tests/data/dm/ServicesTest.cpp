// The data module's services: the scratch query, settings accessors, filters,
// window positions and the look-ups.

#include "tests/data/dm/DataModuleFixture.h"

#include "common/StringTable.h"

#include <QFile>

namespace kolvu::test {
namespace {

// The module is started with every right and without save questions, so the services run without
// dialogs.
class ServicesTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        // All rights, as when no administrator with a password exists.
        dm().Leserecht = dm().Schreibrecht = dm().Ausleihrecht = true;
        dm().VorgabenRecht = dm().UserAdminRecht = dm().AendernRecht = true;
        // The default settings ask before each post; these posts are the services' own.
        dm().keineFragen = true;
    }

    // Reads one number from the first column of the first row.
    int count(const QString& statement, const QVariantMap& params = {}) {
        return value(statement, params).toInt();
    }
};

// ---- The scratch query --------------------------------------------------------

TEST_F(ServicesTest, SQLSelectBindsItsParametersAndLeavesTheRowsInQuery1) {
    addReader(QStringLiteral("Müller"), QStringLiteral("Anna"));
    addReader(QStringLiteral("Meier"), QStringLiteral("Bernd"));
    // The named parameter is bound rather than pasted into the text, and the result stays open in
    // Query1 for the caller.
    dm().SQLSelect(QStringLiteral("SELECT Vorname FROM kind WHERE Name = :name"),
                   {{QStringLiteral("name"), QString::fromUtf8("Müller")}});
    ASSERT_TRUE(dm().Query1.active());
    EXPECT_EQ(dm().Query1.recordCount(), 1);
    EXPECT_EQ(dm().Query1.fieldByName(QStringLiteral("Vorname")).asString(), QStringLiteral("Anna"));
}

TEST_F(ServicesTest, TheSwallowingVariantsShowNothingTheCheckedOnesTell) {
    const QString bad = QStringLiteral("UPDATE gibtsnicht SET x = 1");
    // The plain variants fail without any message; the failed select leaves Query1 closed.
    dm().SQLausfuehren(bad);
    dm().SQLSelect(QStringLiteral("SELECT * FROM gibtsnicht"));
    EXPECT_FALSE(dm().Query1.active());

    QString error;
    // The Checked variants report failure through the return value and fill the error text.
    EXPECT_FALSE(dm().SQLausfuehrenChecked(bad, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(dm().SQLSelectChecked(QStringLiteral("SELECT * FROM gibtsnicht"), {}, &error));
    EXPECT_FALSE(error.isEmpty());

    // On success the Checked variant returns true and the change is in the table.
    EXPECT_TRUE(dm().SQLausfuehrenChecked(QStringLiteral("UPDATE vorgaben SET MaxKlasse = :k"),
                                          {{QStringLiteral("k"), QStringLiteral("13")}}, &error));
    EXPECT_EQ(value(QStringLiteral("SELECT MaxKlasse FROM vorgaben")).toString(), QStringLiteral("13"));
}

TEST_F(ServicesTest, ABusyDatabaseIsAFailedWriteNotADoneOne) {
    // An exclusive transaction on the test's own connection locks the file, so the module's write
    // cannot go through.
    sql().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    QString error;
    // A locked database must come back as false with an error text, not as a silent success.
    EXPECT_FALSE(
        dm().SQLausfuehrenChecked(QStringLiteral("UPDATE vorgaben SET MaxKlasse = '9'"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Releases the lock so teardown and later tests can use the file.
    sql().exec(QStringLiteral("ROLLBACK"));
}

// ---- Settings accessors ------------------------------------------------------------

TEST_F(ServicesTest, TheLanguageIsStoredAndReadBackWithGermanForNothing) {
    // The value goes through the settings row; GetSprache and Sprache both read it back.
    dm().SetSprache(1033);
    EXPECT_EQ(dm().GetSprache(), 1033);
    EXPECT_EQ(dm().Sprache(), 1033);
    // 0 is stored as 1031, and a NULL column is also read as 1031.
    dm().SetSprache(0);
    EXPECT_EQ(value(QStringLiteral("SELECT Sprache FROM vorgaben")).toInt(), 1031);
    exec(QStringLiteral("UPDATE vorgaben SET Sprache = NULL"));
    EXPECT_EQ(dm().GetSprache(), 1031);
    // The accessor leaves tblVorgaben closed when it was closed before.
    EXPECT_FALSE(dm().tblVorgaben.active());
}

TEST_F(ServicesTest, TheSwitchWritersStoreTAndFAndTheReadersAcceptYes) {
    dm().SetSpeichernfragen(true);
    dm().SetInvNrAuto(false);
    EXPECT_TRUE(dm().SpeichernFragen());
    EXPECT_FALSE(dm().InvNrAuto());
    // The writers store 'T' or 'F'; joining both columns shows "TF".
    EXPECT_EQ(value(QStringLiteral("SELECT SpeichernFragen || InvNrAuto FROM vorgaben")).toString(),
              QStringLiteral("TF"));
    EXPECT_FALSE(dm().tblVorgaben.active());

    // The readers take 'y' as true, and 'N' reads as false.
    exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'y', InvNrAuto = 'N'"));
    EXPECT_TRUE(dm().GetSpeichernfragen());
    EXPECT_FALSE(dm().GetInvNrAuto());
}

TEST_F(ServicesTest, AWriterLeavesTheCallersOpenSettingsRowOpen) {
    // With the caller's table already open, the writer edits that row and leaves it open showing
    // the new value.
    dm().tblVorgaben.open();
    dm().SetInvNrAuto(true);
    EXPECT_TRUE(dm().tblVorgaben.active());
    EXPECT_EQ(dm().tblVorgaben.fieldByName(QStringLiteral("InvNrAuto")).asString(), QStringLiteral("T"));
    dm().tblVorgaben.close();
}

// ---- Filters -------------------------------------------------------------------

TEST_F(ServicesTest, ClearingTheMarkedFilterWhileLentOnlyIsSetKeepsFiltering) {
    db::Table& buch = dm().tblBuch;
    // The marked and lent-only filters are separate flags on the same table; clearing one keeps
    // the table filtered while the other is still set.
    dm().SetzeMarkiertFilter(buch);
    dm().SetzeNurAusgelieheneFilter(buch);
    dm().LoescheMarkiertFilter(buch);
    EXPECT_TRUE(buch.filtered());
    EXPECT_TRUE(dm().filterAusgeliehen());
    dm().LoescheNurAusgelieheneFilter(buch);
    EXPECT_FALSE(buch.filtered());
}

TEST_F(ServicesTest, ASearchTextKeepsFilteringWhenTheFlagsAreCleared) {
    db::Table& autor = dm().tblAutor;
    // A plain search text is kept in suchText, and setting and clearing the special filter on top
    // does not end that filtering.
    dm().SetzeFilter(autor, QStringLiteral("mül"), false);
    EXPECT_EQ(dm().suchText(), QStringLiteral("mül"));
    dm().SetzeSpezialFilter(autor);
    dm().LoescheSpezialFilter(autor);
    EXPECT_TRUE(autor.filtered());
    // LoescheFilter drops the text, and with nothing else set the table is unfiltered.
    dm().LoescheFilter(autor);
    EXPECT_FALSE(autor.filtered());
    EXPECT_TRUE(dm().suchText().isEmpty());
}

TEST_F(ServicesTest, AnExpressionReplacesTheSearchText) {
    db::Table& buch = dm().tblBuch;
    dm().SetzeFilter(buch, QStringLiteral("abc"), false);
    // With true the text is an expression. It becomes the table's filter as given and replaces the
    // earlier search text.
    dm().SetzeFilter(buch, QStringLiteral("Titel = 'A*'"), true);
    EXPECT_TRUE(dm().suchText().isEmpty());
    EXPECT_EQ(buch.filter(), QStringLiteral("Titel = 'A*'"));
    EXPECT_TRUE(buch.filtered());
    // Clearing the search of the copies ends the extended search too.
    dm().LoescheFilter(buch);
    EXPECT_TRUE(buch.filter().isEmpty());
    EXPECT_FALSE(buch.filtered());
}

TEST_F(ServicesTest, TheReadersStayLimitedToTheActiveOnes) {
    addReader(QStringLiteral("Aktiv"), QStringLiteral("Anna"));
    // An inactive reader is inserted directly, and the reader table shows only the active one.
    exec(QStringLiteral("INSERT INTO kind (Name, aktiv) VALUES ('Weg', 'F')"));
    db::Table& kind = dm().tblKind;
    kind.refresh();
    EXPECT_EQ(kind.recordCount(), 1);

    // A search on the readers does not show in filter(). Clearing it brings back aktiv='T' as the
    // filter.
    dm().SetzeFilter(kind, QStringLiteral("Anna"), false);
    EXPECT_TRUE(kind.filter().isEmpty());
    dm().LoescheFilter(kind);
    EXPECT_EQ(kind.filter(), QStringLiteral("aktiv='T'"));
    EXPECT_TRUE(kind.filtered());

    // Clearing the marked filter keeps the active-only limit, so the inactive reader stays hidden.
    dm().SetzeMarkiertFilter(kind);
    dm().LoescheMarkiertFilter(kind);
    EXPECT_TRUE(kind.filtered());
    EXPECT_EQ(kind.recordCount(), 1);
}

// ---- Window positions ---------------------------------------------------------------

struct ScaleCase {
    // Scalefactor in percent, with 0 standing for 100.
    int factor;
    // Width handed to SaveWindow.
    int width;
    // Width expected in the row after the save.
    int stored;
    // Width expected back from LoadWindow.
    int restored;
};

class WindowScaleTest : public ServicesTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WindowScaleTest, StoresAtHundredPercentAndRestoresAtTheFactor) {
    const ScaleCase& c = GetParam();
    dm().Scalefactor = c.factor;
    // The width is stored at 100 percent with integer division: 800 at 125 gives 800*100/125 =
    // 640, and 801 gives 640.8, cut to 640.
    dm().SaveWindow(QStringLiteral("Kinder"), 10, 20, c.width, 600);
    EXPECT_EQ(value(QStringLiteral("SELECT Width FROM Fenster WHERE WindowName = 'Kinder'")).toInt(),
              c.stored);
    // Saving also turns a factor of 0 into 100 in Scalefactor itself.
    EXPECT_EQ(dm().Scalefactor, c.factor == 0 ? 100 : c.factor);

    // Restoring multiplies back: 640*125/100 = 800. 1000 at 150 is stored as 666 and comes back as
    // 666*150/100 = 999, one pixel short.
    const std::optional<StoredWindow> stored = dm().LoadWindow(QStringLiteral("Kinder"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rect.topLeft(), QPoint(10, 20));
    EXPECT_EQ(stored->rect.width(), c.restored);
    // The scale is returned as a multiplier over 100 for the caller to apply.
    EXPECT_EQ(std::make_pair(stored->multiplier, stored->divisor), std::make_pair(dm().Scalefactor, 100));
}

INSTANTIATE_TEST_SUITE_P(Factors, WindowScaleTest,
                         ::testing::Values(ScaleCase{125, 800, 640, 800}, ScaleCase{100, 800, 800, 800},
                                           ScaleCase{0, 800, 800, 800}, ScaleCase{125, 801, 640, 800},
                                           ScaleCase{150, 1000, 666, 999}));

TEST_F(ServicesTest, AWindowWithoutARowKeepsItsDesignPlace) {
    // Nothing to place the window by: it keeps its design place.
    EXPECT_FALSE(dm().LoadWindow(QStringLiteral("Antolin")).has_value());
}

TEST_F(ServicesTest, SavingAgainUpdatesTheOneRow) {
    dm().Scalefactor = 100;
    dm().SaveWindow(QStringLiteral("Menue"), 1, 2, 300, 200);
    // A second save under the same window name updates its row instead of adding one.
    dm().SaveWindow(QStringLiteral("Menue"), 5, 6, 400, 300);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fenster WHERE WindowName = 'Menue'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT XPos || ',' || Width FROM Fenster WHERE WindowName = 'Menue'"))
                  .toString(),
              QStringLiteral("5,400"));
}

// ---- Media types ------------------------------------------------------------------

TEST_F(ServicesTest, FindOrCreateMedientypComparesInUpperCase) {
    const int buch = value(QStringLiteral("SELECT ID FROM medientyp WHERE TypS = 'Buch'")).toInt();
    ASSERT_GT(buch, 0);
    // The comparison is upper-cased, so "buch" finds the stored "Buch"; an empty name gives 1.
    EXPECT_EQ(dm().FindOrCreateMedientyp(QStringLiteral("buch")), buch);
    EXPECT_EQ(dm().FindOrCreateMedientyp(QString()), 1);
}

TEST_F(ServicesTest, FindOrCreateMedientypCreatesANewTypeOnce) {
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM medientyp"));
    // An unknown name is inserted upper-cased and then found under any spelling, so the count
    // grows by exactly one.
    const int id = dm().FindOrCreateMedientyp(QStringLiteral("cd-rom"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT TypS FROM medientyp WHERE ID = :id"), {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("CD-ROM"));
    EXPECT_EQ(dm().FindOrCreateMedientyp(QStringLiteral("CD-Rom")), id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM medientyp")), before + 1);
    // The open media-type table shows the new type.
    EXPECT_TRUE(dm().tblMedientyp.locate(QStringLiteral("ID"), id));
}

TEST_F(ServicesTest, SeveralMatchingTypesGiveTheLowestIdAndNoNewOne) {
    exec(QStringLiteral("INSERT INTO medientyp (TypS) VALUES ('DVD')"));
    const int lowest =
        value(QStringLiteral("SELECT MIN(ID) FROM medientyp WHERE UPPER(TypS) = 'DVD'")).toInt();
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM medientyp"));
    // With several matching rows the lowest id is returned and nothing is inserted.
    EXPECT_EQ(dm().FindOrCreateMedientyp(QStringLiteral("dvd")), lowest);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM medientyp")), before);
}

TEST_F(ServicesTest, ALongShortNameIsCutToTheColumnAndFoundAgain) {
    // The name is cut to ten characters, "Schallplatte" to "SCHALLPLAT", and the second call still
    // finds that row instead of inserting again.
    const int id = dm().FindOrCreateMedientyp(QStringLiteral("Schallplatte"));
    EXPECT_EQ(dm().FindOrCreateMedientyp(QStringLiteral("Schallplatte")), id);
    EXPECT_EQ(dm().GetMedientyp(id), QStringLiteral("SCHALLPLAT"));
}

TEST_F(ServicesTest, CreatingAMediaTypeNeedsTheRightToCreateData) {
    // Without write and change rights, creating a media type throws and writes nothing, while
    // GetAutorByName returns 0 and creates no author.
    dm().Schreibrecht = dm().AendernRecht = false;
    EXPECT_THROW(dm().FindOrCreateMedientyp(QStringLiteral("Spiel")), db::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM medientyp WHERE TypS = 'SPIEL'")), 0);
    EXPECT_EQ(dm().GetAutorByName(QStringLiteral("Neu"), QString()), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor")), 0);
}

TEST_F(ServicesTest, MediaTypeReadsOfAMissingTypeGiveNothing) {
    // Name, counting flag and loan period come from the type's row; an id with no row gives an
    // empty name, false and 0.
    exec(QStringLiteral("UPDATE medientyp SET ausleihfrist = 21, Zaehlen = 'T' WHERE TypS = 'Buch'"));
    const int buch = value(QStringLiteral("SELECT ID FROM medientyp WHERE TypS = 'Buch'")).toInt();
    EXPECT_EQ(dm().GetMedientyp(buch), QStringLiteral("Buch"));
    EXPECT_TRUE(dm().GetMedienZaehlen(buch));
    EXPECT_EQ(dm().GetMedienFrist(buch), 21);
    EXPECT_EQ(dm().GetMedientyp(999), QString());
    EXPECT_FALSE(dm().GetMedienZaehlen(999));
    EXPECT_EQ(dm().GetMedienFrist(999), 0);
}

// ---- Authors and publishers ----------------------------------------------------------

TEST_F(ServicesTest, GetAutorByNameFindsOrCreatesExactlyThatAuthor) {
    const int lindgren = dm().GetAutorByName(QStringLiteral("Lindgren"), QStringLiteral("Astrid"));
    EXPECT_GT(lindgren, 0);
    EXPECT_EQ(dm().GetAutorByName(QStringLiteral("Lindgren"), QStringLiteral("Astrid")), lindgren);
    // Without a first name only an author without one matches.
    const int noFirstName = dm().GetAutorByName(QStringLiteral("Lindgren"), QString());
    EXPECT_GT(noFirstName, 0);
    EXPECT_NE(noFirstName, lindgren);
    EXPECT_EQ(dm().GetAutorByName(QStringLiteral("Lindgren"), QString()), noFirstName);
    // A first name without a last name gives 0 and creates nothing, which leaves the two authors
    // as the only rows.
    EXPECT_EQ(dm().GetAutorByName(QString(), QStringLiteral("Astrid")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor")), 2);
    // The created author can also be found in the open tblAutor.
    EXPECT_TRUE(dm().tblAutor.locate(QStringLiteral("Id"), lindgren));
}

TEST_F(ServicesTest, ANameLongerThanTheColumnIsFoundAgainAfterItsInsert) {
    // 75 characters, longer than the column per the test name; the second call finds the stored
    // row, so the lookup matches what the insert kept.
    const QString longName(75, QLatin1Char('L'));
    const int id = dm().GetAutorByName(longName, QStringLiteral("Lena"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(dm().GetAutorByName(longName, QStringLiteral("Lena")), id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM autor")), 1);
}

TEST_F(ServicesTest, GetVerlagByNamePrefersTheExactName) {
    exec(QStringLiteral("INSERT INTO verlag (Name) VALUES ('dtv junior'), ('dtv'), ('Carlsen Verlag')"));
    const int dtv = value(QStringLiteral("SELECT Id FROM verlag WHERE Name = 'dtv'")).toInt();
    const int carlsen = value(QStringLiteral("SELECT Id FROM verlag WHERE Name = 'Carlsen Verlag'")).toInt();
    // An exact name beats one that only starts with it: "dtv" picks "dtv", not the earlier "dtv
    // junior". "Carlsen" still finds "Carlsen Verlag".
    EXPECT_EQ(dm().GetVerlagByName(QStringLiteral("dtv")), dtv);
    EXPECT_EQ(dm().GetVerlagByName(QStringLiteral("Carlsen")), carlsen);
}

TEST_F(ServicesTest, WildcardsInAPublisherNameAreLiteral) {
    exec(QStringLiteral("INSERT INTO verlag (Name) VALUES ('500 Bücher'), ('axb')"));
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM verlag"));
    // '%' and '_' are matched as plain characters. "50%" does not match "500 Bücher", and "a_b"
    // does not match "axb", so both become new publishers.
    const int percent = dm().GetVerlagByName(QStringLiteral("50%"));
    const int underscore = dm().GetVerlagByName(QStringLiteral("a_b"));
    EXPECT_GT(percent, 0);
    EXPECT_GT(underscore, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag")), before + 2);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Name FROM verlag WHERE Id = :id"), {{QStringLiteral("id"), percent}})
            .toString(),
        QStringLiteral("50%"));
    // An empty name hands out no publisher at all.
    EXPECT_EQ(dm().GetVerlagByName(QString()), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM verlag")), before + 2);
}

// ---- Duplicates and reader codes ---------------------------------------------------------

TEST_F(ServicesTest, MarkiereDubletteMarksEveryCopyWithTheCodeAsBarcodeOrIsbn) {
    // The code is compared with both Barcode and ISBN, and the hyphenated ISBN matches the same
    // hyphenated text. The unrelated copy keeps 'F'.
    const int byBarcode = addCopy(QStringLiteral("A"), QStringLiteral("9783123456787"));
    const int byIsbn = addCopy(QStringLiteral("B"), QString(), QStringLiteral("9783123456787"));
    const int byDigits = addCopy(QStringLiteral("C"), QString(), QStringLiteral("3-12-345678-1"));
    const int other = addCopy(QStringLiteral("D"), QStringLiteral("2000001000010"));
    dm().MarkiereDublette(QStringLiteral("9783123456787"));
    dm().MarkiereDublette(QStringLiteral("3-12-345678-1"));
    auto mark = [&](int id) {
        return value(QStringLiteral("SELECT PMark FROM buch WHERE Id = :id"), {{QStringLiteral("id"), id}})
            .toString();
    };
    EXPECT_EQ(mark(byBarcode), QStringLiteral("T"));
    EXPECT_EQ(mark(byIsbn), QStringLiteral("T"));
    EXPECT_EQ(mark(byDigits), QStringLiteral("T"));
    EXPECT_EQ(mark(other), QStringLiteral("F"));
}

TEST_F(ServicesTest, BarcodesPruefenCompletesTwelveDigitReaderCodes) {
    const int twelve = addReader(QStringLiteral("A"), QStringLiteral("a"));
    const int thirteen = addReader(QStringLiteral("B"), QStringLiteral("b"));
    const int letters = addReader(QStringLiteral("C"), QStringLiteral("c"));
    // The twelve-digit code with a leading space is expected to lose the space and gain a
    // thirteenth digit. A full code and one with a letter stay as they are.
    exec(QStringLiteral("UPDATE kind SET Barcode = ' 200000200000' WHERE Id = :id"),
         {{QStringLiteral("id"), twelve}});
    exec(QStringLiteral("UPDATE kind SET Barcode = '2000002000017' WHERE Id = :id"),
         {{QStringLiteral("id"), thirteen}});
    exec(QStringLiteral("UPDATE kind SET Barcode = '20000020000X' WHERE Id = :id"),
         {{QStringLiteral("id"), letters}});
    // Refresh so the table holds the rows written directly.
    dm().tblKind.refresh();
    dm().BarcodesPruefen();
    auto code = [&](int id) {
        return value(QStringLiteral("SELECT Barcode FROM kind WHERE Id = :id"), {{QStringLiteral("id"), id}})
            .toString();
    };
    EXPECT_EQ(code(twelve), QStringLiteral("2000002000006"));
    EXPECT_EQ(code(thirteen), QStringLiteral("2000002000017"));
    EXPECT_EQ(code(letters), QStringLiteral("20000020000X"));
}

// ---- Refresh ---------------------------------------------------------------------------

TEST_F(ServicesTest, RefreshDatabaseKeepsTheRecordAndPostsAPendingEdit) {
    addReader(QStringLiteral("Erste"), QStringLiteral("a"));
    const int second = addReader(QStringLiteral("Zweite"), QStringLiteral("b"));
    db::Table& kind = dm().tblKind;
    kind.refresh();
    ASSERT_TRUE(kind.locate(QStringLiteral("Id"), second));
    // The edit on the second reader is left unposted; RefreshDatabase must post it and return to
    // the same Id.
    kind.edit();
    kind.fieldByName(QStringLiteral("Vorname")).setAsString(QStringLiteral("Berta"));

    dm().RefreshDatabase(kind);

    EXPECT_TRUE(kind.active());
    EXPECT_EQ(kind.fieldByName(QStringLiteral("Id")).asInteger(), second);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Vorname FROM kind WHERE Id = :id"), {{QStringLiteral("id"), second}})
            .toString(),
        QStringLiteral("Berta"));
    // The refresh leaves tblBuch and qryProtokoll open as well.
    EXPECT_TRUE(dm().tblBuch.active());
    EXPECT_TRUE(dm().qryProtokoll.active());
}

TEST_F(ServicesTest, ARowDeletedElsewhereLeavesTheRefreshOnTheFirstRow) {
    const int first = addReader(QStringLiteral("Erste"), QStringLiteral("a"));
    const int second = addReader(QStringLiteral("Zweite"), QStringLiteral("b"));
    db::Table& kind = dm().tblKind;
    kind.refresh();
    ASSERT_TRUE(kind.locate(QStringLiteral("Id"), second));
    // The current row vanishes from outside; with no row to return to, the refresh ends on the
    // first one.
    exec(QStringLiteral("DELETE FROM kind WHERE Id = :id"), {{QStringLiteral("id"), second}});
    dm().RefreshDatabase(kind);
    EXPECT_EQ(kind.fieldByName(QStringLiteral("Id")).asInteger(), first);
}

TEST_F(ServicesTest, AFailedReconnectIsReported) {
    // Both connections are closed and the file is renamed, so the reconnect finds no database. An
    // error is shown and tblBuch stays closed.
    closeSql();
    dm().Database1.close();
    ASSERT_TRUE(QFile::rename(databaseFile(), databaseFile() + QStringLiteral(".weg")));
    dialogs().expectMessage(MsgType::Error, S(64726));
    dm().RefreshDatabase(dm().tblBuch);
    EXPECT_FALSE(dm().tblBuch.active());
}

} // namespace
} // namespace kolvu::test
