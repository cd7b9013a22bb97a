/*
 * Tests the bulk maintenance runs over copies: barcode and ISBN completion, duplicate marking, the
 * check for the right to post rows, and the picture reload through the book lookup hook. Each test
 * writes copies, queues the dialogs it expects in order, runs the maintenance function with the
 * recorded progress, and then reads the changed columns back from the buch table.
 */
#include "common/StringTable.h"
#include "data/FormHooks.h"
#include "exchange/lookup/PictureCache.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

#include <QDir>
#include <QFile>

namespace kolvu::test {
namespace {

class CopyMaintenanceTest : public MaintenanceTest {
protected:
    // The title joins barcode and ISBN so every copy is distinct, and an empty code is stored as
    // NULL rather than as empty text.
    int coded(const QString& barcode, const QString& isbn) {
        return copy({{QStringLiteral("Titel"), barcode + u'/' + isbn},
                     {QStringLiteral("Barcode"), barcode.isEmpty() ? QVariant() : QVariant(barcode)},
                     {QStringLiteral("ISBN"), isbn.isEmpty() ? QVariant() : QVariant(isbn)}});
    }
};

TEST_F(CopyMaintenanceTest, BarcodesAndIsbnsCompleteEachOtherOnlyWhereTheyCan) {
    struct Case {
        const char* barcode;
        const char* isbn;
        const char* barcodeAfter;
        const char* isbnAfter;
    };
    const Case cases[] = {
        {"9783123456787", "", "9783123456787", "3123456781"},    // a book's EAN gives the ISBN-10
        {"", "3-12-345678-9", "9783123456787", "3-12-345678-9"}, // an ISBN-10 gives the EAN
        {"9783123456787", "3-12-345678-1", "9783123456787", "3-12-345678-1"}, // both: unchanged
        {"9791234567896", "", "9791234567896", ""},                           // "979" has no ISBN-10
        {"2000001000010", "", "2000001000010", ""},                           // our own label
        {"", "", "", ""},
        {"", "978-3-12-345678-7", "", "978-3-12-345678-7"}, // not ten characters
    };
    QList<int> ids;
    for (const Case& c : cases) {
        ids.append(coded(QString::fromUtf8(c.barcode), QString::fromUtf8(c.isbn)));
    }
    dialogs().expectExactMessage(MsgType::Information, S(64620));
    // The result is 2 because only the first two cases gain a code; every other copy is left as
    // written.
    EXPECT_EQ(checkCopyBarcodes(dm(), progress), 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(column(QStringLiteral("buch"), ids[i], QStringLiteral("Barcode")),
                  QString::fromUtf8(cases[i].barcodeAfter))
            << i;
        EXPECT_EQ(column(QStringLiteral("buch"), ids[i], QStringLiteral("ISBN")),
                  QString::fromUtf8(cases[i].isbnAfter))
            << i;
    }
    // The bar reaches its end before it goes back to 0.
    EXPECT_EQ(progress.highest, 2);
    EXPECT_EQ(progress.position, 0);
    // The two copies now share a barcode: the copies' rule marked them and wrote the protocol.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE PMark = 'T'")).toInt(), 3);
    // The marking run opens one protocol file.
    EXPECT_EQ(openedFiles(), 1);
}

TEST_F(CopyMaintenanceTest, TheDuplicateCheckMarksDuplicatesAndKeepsEverythingElse) {
    const int a = copy({{QStringLiteral("Titel"), QStringLiteral("A")},
                        {QStringLiteral("Barcode"), QStringLiteral("9783123456787")}});
    const int b = copy({{QStringLiteral("Titel"), QStringLiteral("B")},
                        {QStringLiteral("Barcode"), QStringLiteral("9783123456787")},
                        {QStringLiteral("preis"), 12.5}});
    const int single = copy({{QStringLiteral("Titel"), QStringLiteral("C")},
                             {QStringLiteral("Barcode"), QStringLiteral("9783791530123")},
                             {QStringLiteral("PMark"), QStringLiteral("T")}});
    // The save question is on: a bulk check still asks nothing per copy.
    dm().SetSpeichernfragen(true);

    // With the answer No, single keeps its earlier T mark alongside the new marks on a and b.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64622), No);
    dialogs().expectExactMessage(MsgType::Information, S(64623));
    EXPECT_TRUE(checkDuplicates(dm(), progress));
    for (int id : {a, b, single}) {
        EXPECT_EQ(column(QStringLiteral("buch"), id, QStringLiteral("PMark")), QStringLiteral("T")) << id;
    }
    // The check writes no other column: a's NULL price stays NULL and b keeps 12.5.
    EXPECT_TRUE(
        value(QStringLiteral("SELECT preis FROM buch WHERE Id = :id"), {{QStringLiteral("id"), a}}).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT preis FROM buch WHERE Id = :id"), {{QStringLiteral("id"), b}})
                  .toDouble(),
              12.5);
    EXPECT_EQ(openedFiles(), 1);

    // With the answer Yes, single, which has no duplicate, loses its mark and becomes F, while a
    // stays marked.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64622), Yes);
    dialogs().expectExactMessage(MsgType::Information, S(64623));
    EXPECT_TRUE(checkDuplicates(dm(), progress));
    EXPECT_EQ(column(QStringLiteral("buch"), single, QStringLiteral("PMark")), QStringLiteral("F"));
    EXPECT_EQ(column(QStringLiteral("buch"), a, QStringLiteral("PMark")), QStringLiteral("T"));
}

TEST_F(CopyMaintenanceTest, ABulkCheckNeedsTheRightToPostRows) {
    // Only Schreibrecht is granted, so each of the three bulk checks shows the warning and reports
    // failure.
    dm().SetAllRights(false);
    dm().Schreibrecht = true;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(checkDuplicates(dm(), progress));
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(checkCopyBarcodes(dm(), progress));
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(checkReaderBarcodes(dm(), progress));
}

TEST_F(CopyMaintenanceTest, ThePictureReloadLooksUpMissingPicturesByTheirCode) {
    const QString folder = PictureCache::folder();
    ASSERT_FALSE(folder.isEmpty());
    // The own-label copy is looked up by its ISBN, with the hyphens removed, as the expected list
    // 3123456789 shows.
    coded(QStringLiteral("2000001000010"), QStringLiteral("3-12-345678-9")); // own label: by its ISBN
    coded(QStringLiteral("9783791530123"), QString());                       // by the barcode
    coded(QStringLiteral("9783140463019"), QString());                       // its picture is there
    coded(QStringLiteral("9780000000002"), QString());                       // the lookup fails
    coded(QStringLiteral("../../x.jpg12"), QString());                       // names no file
    coded(QStringLiteral("2000001000027"), QString());                       // nothing to look up
    // An empty file stands for this copy's picture, so no lookup is made for it.
    QFile(folder + QStringLiteral("9783140463019.jpg")).open(QIODevice::WriteOnly);

    QStringList looked;
    ScopedFormHooks<BookLookupHooks> lookup(
        dm().formHooks.bookLookup,
        BookLookupHooks{{}, [&](int, const QString& code, const QString&, bool silent, QString* error) {
                            // The reload calls the lookup in silent mode, and storing a file per
                            // code lets a second run see the picture as present.
                            EXPECT_TRUE(silent);
                            looked.append(code);
                            if (code == QStringLiteral("9780000000002")) {
                                *error = QStringLiteral("Zeitüberschreitung");
                                return PictureOutcome::Failed;
                            }
                            QFile(PictureCache::fileFor(code)).open(QIODevice::WriteOnly);
                            return PictureOutcome::Stored;
                        }});
    const QString br = QStringLiteral("\r\n");
    // The summary lists the hook's error text in brackets after the one failure.
    dialogs().expectExactMessage(MsgType::Information,
                                 S(64595) + QStringLiteral("3") + br + S(64596) + QStringLiteral("3") + br +
                                     S(64597) + QStringLiteral("5") + br +
                                     QStringLiteral("Fehlgeschlagen: 1 (Zeitüberschreitung)") + br +
                                     QStringLiteral("Übersprungen (kein gültiger Code für ein Bild): 1"));
    const std::optional<PictureReloadResult> result = reloadPictures(dm(), progress);
    ASSERT_TRUE(result);
    EXPECT_EQ(looked, (QStringList{QStringLiteral("3123456789"), QStringLiteral("9783791530123"),
                                   QStringLiteral("9780000000002")}));

    // A cancel ends the reload after the copy in hand.
    QDir(folder).removeRecursively();
    looked.clear();
    progress = RecordedProgress{};
    // Cancelling after the first step means exactly one lookup is made before the reload ends.
    progress.cancelAfter = 1;
    dialogs().expectMessage(MsgType::Information, QStringLiteral("abgebrochen"));
    EXPECT_TRUE(reloadPictures(dm(), progress)->cancelled);
    EXPECT_EQ(looked.size(), 1);
}

} // namespace
} // namespace kolvu::test
