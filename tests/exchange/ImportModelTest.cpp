// The import window's first three steps without widgets: reading the file
// into the preview, the group boxes, the mapping and the result preview.

#include "exchange/import/ImportModel.h"

#include "tests/exchange/ImportFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// The tests drive one ImportModel member with no window; the helpers read its preview and result
// grids back as string lists, so a whole row or grid compares in one expectation.
class ImportModelTest : public KolvuTest {
protected:
    // The preview's rows, each cut after its last non-empty cell.
    QList<QStringList> preview() const {
        // Walks the fixed grid of kPreviewRows by kPreviewColumns cells, whatever the file holds,
        // and trims afterwards.
        QList<QStringList> rows;
        for (int row = 0; row < ImportModel::kPreviewRows; ++row) {
            QStringList cells;
            for (int column = 0; column < ImportModel::kPreviewColumns; ++column) {
                cells << model.previewCell(row, column);
            }
            // Only trailing empty cells go; an empty cell between filled ones stays, so positions
            // still match columns.
            while (!cells.isEmpty() && cells.last().isEmpty()) {
                cells.removeLast();
            }
            rows << cells;
        }
        // Trailing rows left empty are dropped too, so a two-line file compares against two rows
        // and an empty file against an empty list.
        while (!rows.isEmpty() && rows.last().isEmpty()) {
            rows.removeLast();
        }
        return rows;
    }
    // Both bounds are inclusive: resultRow(1, 23, 23) returns one cell, resultRow(0, 1, 12)
    // twelve.
    QStringList resultRow(int row, int from, int to) const {
        QStringList cells;
        for (int column = from; column <= to; ++column) {
            cells << model.resultCell(row, column);
        }
        return cells;
    }

    ImportModel model;
};

// Builds lines z1;x to zN;x, each ending in a newline, so the first cell of a preview row tells
// which file line it shows.
QByteArray numberedLines(int count) {
    QByteArray bytes;
    for (int i = 1; i <= count; ++i) {
        bytes += "z" + QByteArray::number(i) + ";x\n";
    }
    return bytes;
}

// One line of thirty fields, f0 to f29, with no trailing newline.
QByteArray thirtyFields() {
    QByteArrayList fields;
    for (int i = 0; i < 30; ++i) {
        fields << "f" + QByteArray::number(i);
    }
    return fields.join(';');
}

// Reads each literal as UTF-8, so expected cells with umlauts compare equal to the model's decoded
// text.
QStringList cells(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) {
        out << QString::fromUtf8(item);
    }
    return out;
}

TEST_F(ImportModelTest, ThePreview) {
    QStringList firstThirty;
    for (int i = 0; i < ImportModel::kPreviewColumns; ++i) {
        firstThirty << QStringLiteral("f%1").arg(i);
    }
    // separator is the text given to setSeparatorText, firstLine the first-line switch, columns
    // the expected columnCount and importable the expected canImport.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* separator;
        bool firstLine;
        QList<QStringList> expected;
        int columns;
        bool importable;
    };
    // In these cases columnCount is one less than the number of fields in the line counted: a;b
    // gives 1, thirty fields give 29, a line that does not split gives 0. The columns come from
    // the first line, so a longer later line loses its extra cells while a shorter one just ends
    // early. A separator may be longer than one character, as the quoted case with "," shows.
    // Leaving out the only line keeps columnCount 1 but leaves nothing to import.
    const Case cases[] = {
        {"one line with the first line", "a;b", ";", true, {cells({"a", "b"})}, 1, true},
        {"one line without it", "a;b", ";", false, {}, 1, false},
        {"ten lines",
         numberedLines(10),
         ";",
         true,
         {cells({"z1", "x"}), cells({"z2", "x"}), cells({"z3", "x"}), cells({"z4", "x"})},
         1,
         true},
        {"ten lines without the first",
         numberedLines(10),
         ";",
         false,
         {cells({"z2", "x"}), cells({"z3", "x"}), cells({"z4", "x"}), cells({"z5", "x"})},
         1,
         true},
        {"thirty fields", thirtyFields(), ";", true, {firstThirty}, 29, true},
        {"quoted fields", "\"a\",\"b\",\"c\"", "\",\"", true, {cells({"a", "b", "c"})}, 2, true},
        {"quoted fields with another separator",
         "\"a\",\"b\",\"c\"",
         ";",
         true,
         {cells({"\"a\",\"b\",\"c\""})},
         0,
         true},
        {"a short line", "a;b;c\nd\n", ";", true, {cells({"a", "b", "c"}), cells({"d"})}, 2, true},
        {"a line longer than the first",
         "a;b\nc;d;e\n",
         ";",
         true,
         {cells({"a", "b"}), cells({"c", "d"})},
         1,
         true},
        {"a separator that is not there", "a,b\n", ";", true, {cells({"a,b"})}, 0, true},
        {"a separator inside quotes",
         "\"Müller; Hans\";5a\n",
         ";",
         true,
         {cells({"Müller; Hans", "5a"})},
         1,
         true},
        {"umlauts in Windows-1252", "M\xFCller;K\xF6ln\n", ";", true, {cells({"Müller", "Köln"})}, 1, true},
        {"an empty file", "", ";", true, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model is moved into the member each round, so no file or setting of the previous
        // case carries over; preview() reads the member.
        ImportModel fresh;
        model = std::move(fresh);
        // Both settings go in before readFile, so the file is read once with them in effect.
        model.setFirstLineIncluded(c.firstLine);
        model.setSeparatorText(QString::fromUtf8(c.separator));
        model.readFile(writeImportFile(c.bytes));
        EXPECT_EQ(preview(), c.expected);
        EXPECT_EQ(model.columnCount(), c.columns);
        EXPECT_EQ(model.canImport(), c.importable);
    }
}

TEST_F(ImportModelTest, TheFirstLineAsItStandsInTheFile) {
    model.setSeparatorText(QStringLiteral(";"));
    // The second field is quoted and spans a line break.
    model.readFile(writeImportFile("\"Name\";\"Vor\nname\"\nMeier;Anna\n"));
    // firstLine gives the first record as it stands, quotes and break included, while the preview
    // cell is unquoted; lineCount counts two records, not three physical lines.
    EXPECT_EQ(model.firstLine(), QStringLiteral("\"Name\";\"Vor\nname\""));
    EXPECT_EQ(model.previewCell(0, 1), QStringLiteral("Vor\nname"));
    EXPECT_EQ(model.lineCount(), 2);
}

TEST_F(ImportModelTest, AFileThatIsNoTextOrCannotBeReadLeavesNothingToImport) {
    model.setSeparatorText(QStringLiteral(";"));
    // A file that reads well first, so the failed reads below must empty a model that could
    // import.
    model.readFile(writeImportFile("a;b\n"));
    ASSERT_TRUE(model.canImport());

    // Each dialog expectation is set before the call that should raise it.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("ist keine Textdatei"));
    // The length is given because the bytes hold a zero, which would end the literal early if it
    // were read as a C string.
    model.readFile(writeImportFile(QByteArray("PK\x03\x04\x00\x01;b", 8), QStringLiteral("archiv.csv")));
    EXPECT_FALSE(model.canImport());
    EXPECT_TRUE(model.previewCell(0, 0).isEmpty());

    dialogs().expectMessage(MsgType::Error, QStringLiteral("kann nicht gelesen werden"));
    // tempPath names a file never written, so reading it fails.
    model.readFile(tempPath(QStringLiteral("fehlt.csv")));
    EXPECT_FALSE(model.canImport());
}

TEST_F(ImportModelTest, ANewSeparatorReadsTheFileAgain) {
    // Without a separator set, a;b,c splits at the comma, so the first cell is a;b.
    model.readFile(writeImportFile("a;b,c\nd;e,f\n"));
    EXPECT_EQ(model.previewCell(0, 0), QStringLiteral("a;b"));
    // Setting the separator reads the file again with no further readFile call, giving a and b,c
    // in the first row.
    model.setSeparatorText(QStringLiteral(";"));
    EXPECT_EQ(model.previewCell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(model.previewCell(1, 1), QStringLiteral("e,f"));
}

// The lists each box enables, in the order Autor, Verlag, Buch, Kind.
QList<bool> listsOf(const ImportModel& model) {
    return {model.listEnabled(ImportGroup::Autor), model.listEnabled(ImportGroup::Verlag),
            model.listEnabled(ImportGroup::Buch), model.listEnabled(ImportGroup::Kind)};
}
// Same order as listsOf, so both lists line up position by position with a Step's boxes and lists.
QList<bool> boxesOf(const ImportModel& model) {
    return {model.groupChecked(ImportGroup::Autor), model.groupChecked(ImportGroup::Verlag),
            model.groupChecked(ImportGroup::Buch), model.groupChecked(ImportGroup::Kind)};
}

TEST_F(ImportModelTest, TheGroupBoxes) {
    // Each step ticks or clears one box on the same model; boxes and lists are the states expected
    // after it, with the earlier steps still in effect.
    struct Step {
        ImportGroup group;
        bool checked;
        QList<bool> boxes; // Autor, Verlag, Buch, Kind
        QList<bool> lists;
    };
    // Buch and Verlag may be ticked together, while ticking Kind clears the book-side boxes and
    // ticking Autor in turn clears Kind.
    const Step steps[] = {
        {ImportGroup::Buch, true, {false, false, true, false}, {false, false, true, false}},
        {ImportGroup::Verlag, true, {false, true, true, false}, {false, true, true, false}},
        {ImportGroup::Kind, true, {false, false, false, true}, {false, false, false, true}},
        {ImportGroup::Autor, true, {true, false, false, false}, {true, false, false, false}},
        // With no book-side box left the readers' list may be chosen from.
        {ImportGroup::Autor, false, {false, false, false, false}, {false, false, false, true}},
        {ImportGroup::Kind, true, {false, false, false, true}, {false, false, false, true}},
        {ImportGroup::Kind, false, {false, false, false, false}, {false, false, false, false}},
    };
    // With no box ticked no list is enabled.
    EXPECT_EQ(listsOf(model), (QList<bool>{false, false, false, false}));
    int number = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++number);
        model.setGroupChecked(s.group, s.checked);
        EXPECT_EQ(boxesOf(model), s.boxes);
        EXPECT_EQ(listsOf(model), s.lists);
    }
}

TEST_F(ImportModelTest, TickingTheReadersDiscardsTheBookSideAndItsMapping) {
    model.setSeparatorText(QStringLiteral(";"));
    // The first line is included by default, so result row 2 shows the header's cells and row 3
    // the first data line.
    model.readFile(writeImportFile("Titel;Verlag;Fax\nMomo;Thienemann;0711-1\nPippi;Oetinger;040-2\n"));
    model.setGroupChecked(ImportGroup::Buch, true);
    model.setGroupChecked(ImportGroup::Verlag, true);
    // Row 0 holds the titles of the targets after the label column 0; with Buch ticked the grid
    // starts with Buch fields.
    EXPECT_EQ(resultRow(0, 0, 4),
              cells({"Zielspalte:", "Buch.Inventarnr", "Buch.Lesealter", "Buch.Barcode", "Buch.Titel"}));
    model.selectTarget(target::BuchTitel);
    model.mapColumn(0);
    model.selectTarget(target::VerlagFax);
    model.mapColumn(2);
    // Column 23 is the Fax target: row 1 names the source column counting from one, so index 2
    // shows as Spalte 3.
    EXPECT_EQ(resultRow(1, 23, 23), cells({"Spalte 3"}));
    EXPECT_EQ(resultRow(2, 23, 23), cells({"Fax"}));
    EXPECT_EQ(resultRow(3, 23, 23), cells({"0711-1"}));

    // Ticking Kind clears both book-side boxes and every mapping made under them.
    model.setGroupChecked(ImportGroup::Kind, true);
    EXPECT_FALSE(model.groupChecked(ImportGroup::Buch));
    EXPECT_FALSE(model.groupChecked(ImportGroup::Verlag));
    // Every target index is checked, not only the two mapped above.
    for (int t = 0; t < kImportTargetCount; ++t) {
        EXPECT_EQ(model.mapping(t), -1) << t;
    }
    EXPECT_EQ(model.selectedTarget(), -1);
    // The twelve Kind titles fill columns 1 to 12 and the columns after them stay blank, so
    // nothing of the book side shows any longer.
    EXPECT_EQ(resultRow(0, 1, 12), cells({"Name", "Vorname", "PLZ", "Ort", "Straße", "Telefon", "Barcode",
                                          "Klasse", "Geschlecht", "Jahr", "EMail", "Bemerkung"}));
    EXPECT_EQ(resultRow(0, 13, 22), QStringList(10, QString()));
    EXPECT_EQ(resultRow(1, 4, 4), cells({""}));
    EXPECT_EQ(resultRow(2, 23, 23), cells({""}));
    EXPECT_EQ(resultRow(0, 0, 0), cells({"Zielspalte:"}));
    // The row labels in column 0 stay; row 3 is labelled as the second example.
    EXPECT_EQ(model.resultCell(3, 0), QStringLiteral("Beispiel 2:"));
}

TEST_F(ImportModelTest, Mapping) {
    model.setSeparatorText(QStringLiteral(";"));
    model.readFile(writeImportFile("PLZ;Ort;Name\n12345;Berlin;Meier\n54321;Bonn;Schulz\n99999;Ulm;Huber\n"));
    model.setGroupChecked(ImportGroup::Kind, true);

    // A target of a list that is off cannot be chosen.
    model.selectTarget(target::BuchTitel);
    EXPECT_EQ(model.selectedTarget(), -1);
    model.mapColumn(0);
    EXPECT_EQ(model.mapping(target::BuchTitel), -1);

    // Mapped twice, the target keeps only the last column.
    model.selectTarget(target::KindPlz);
    model.mapColumn(1);
    model.mapColumn(0); // the second mapping replaces the first
    model.selectTarget(target::KindOrt);
    model.mapColumn(1);
    model.selectTarget(target::KindName);
    model.mapColumn(2);
    model.selectTarget(target::KindBemerkung);
    model.mapColumn(2); // one column may serve two targets
    EXPECT_EQ(model.mapping(target::KindPlz), 0);
    EXPECT_EQ(model.mapping(target::KindOrt), 1);
    EXPECT_EQ(model.mapping(target::KindName), 2);
    EXPECT_EQ(model.mapping(target::KindBemerkung), 2);
    // resultColumn follows the last chosen target: KindBemerkung is the twelfth Kind title, in
    // grid column 12.
    EXPECT_EQ(model.resultColumn(), 12);
    // Row 1 names the mapped source column counting from one: Name at column 1 took index 2,
    // Vorname at 2 is unmapped and blank, PLZ at 3 took index 0.
    EXPECT_EQ(resultRow(1, 1, 4), cells({"Spalte 3", "", "Spalte 1", "Spalte 2"}));
    EXPECT_EQ(resultRow(2, 3, 4), cells({"PLZ", "Ort"}));

    // Without the first line the examples move on a line and stay under their titles.
    model.setFirstLineIncluded(false);
    EXPECT_EQ(resultRow(2, 3, 4), cells({"12345", "Berlin"}));
    EXPECT_EQ(resultRow(3, 3, 4), cells({"54321", "Bonn"}));
    // Name and Bemerkung share source column 2, so they show the same example.
    EXPECT_EQ(resultRow(2, 1, 1), cells({"Meier"}));
    EXPECT_EQ(resultRow(2, 12, 12), cells({"Meier"}));

    // columnCount is 2 for three-field lines and lines counts all four records, header included,
    // while firstLineIncluded carries the switch.
    const ImportPlan plan = model.plan();
    EXPECT_FALSE(plan.firstLineIncluded);
    EXPECT_EQ(plan.columnCount, 2);
    EXPECT_EQ(plan.lines, 4);
    // field reads a row by the target's mapped index: KindOrt maps to index 1, a one-cell row has
    // no index 1 and gives an empty string, as does the unmapped KindKlasse.
    EXPECT_EQ(plan.field(cells({"1", "2"}), target::KindOrt), QStringLiteral("2"));
    EXPECT_EQ(plan.field(cells({"1"}), target::KindOrt), QString());
    EXPECT_EQ(plan.field(cells({"1", "2"}), target::KindKlasse), QString());
}

} // namespace
} // namespace kolvu::test
