// The language file the build generates, the generator's output against a
// golden file, and a German and an English text for every id the code uses
// (the ids read from the sources themselves).

#include "common/Lcf.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "platform/core/CoreTexts.h"
#include "platform/core/Csv.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Messages.h"
#include "platform/db/Table.h"
#include "platform/net/NetTexts.h"
#include "platform/report/Template.h"
#include "platform/report/Texts.h"
#include "platform/sys/SysTexts.h"
#include "tests/common/lcf/FixtureForms.h"
#include "tests/common/lcf/LcfFixtures.h"
#include "tools/lcfgen/LcfSource.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a file that cannot be opened yields an empty array, so the comparison that follows fails
// as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

// The ids are numbers from 60001 to 65535 (other numbers of that size in the
// code are none of ours); where each one was seen.
QMap<int, QString> idsInTheSources() {
    const QString root = QStringLiteral(KOLVU_SOURCE_DIR);
    // Five digits from 60000 to 65999, touching no letter, digit, underscore or dot on either
    // side, so parts of identifiers, decimals and longer numbers are skipped: "x60500" and
    // "1.60500" give nothing.
    const QRegularExpression number(QStringLiteral("(?<![\\w.])(6[0-5]\\d{3})(?![\\w.])"));
    QMap<int, QString> ids;
    // Only these top-level folders of the source tree are searched, each with all its subfolders,
    // and only .cpp and .h files.
    for (const char* folder :
         {"app", "common", "data", "shell", "catalogue", "circulation", "exchange", "reports", "platform"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = number.globalMatch(text); match.hasNext();) {
                const int id = match.next().captured(1).toInt();
                // The pattern also matches 60000, which this check drops; an id found in several
                // files keeps the first path the iteration reached.
                if (id > 60000 && !ids.contains(id)) {
                    // The path is stored relative to the source root: the root's length plus one
                    // for the slash is cut off, so "<root>/common/Lcf.h" becomes "common/Lcf.h".
                    ids.insert(id, path.mid(root.size() + 1));
                }
            }
        }
    }
    return ids;
}

// Texts that stay German in English on purpose: the language file says why.
const QSet<int> kKeptGerman = [] {
    // Ids in this set are spared only the English check; each still needs a German text.
    QSet<int> ids = {
        64762, // "L", the class of teachers as the readers' data store it
        64766, // "FREIES FELD", compared with the flag captions stored in the settings
    };
    // The import protocol's lines: a protocol file is German, like a printout.
    for (int id = 60500; id <= 60517; ++id) {
        // Both ends are included, so the loop adds 18 ids, 60500 to 60517.
        ids.insert(id);
    }
    return ids;
}();

class GeneratedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object must exist before any widget a test builds, and the language
        // folder is set to the program's build folder, which holds the generated file these tests
        // load.
        ensureApplication();
        setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    }
    void TearDown() override {
        // Unloading returns to the built-in German and clearing the folder resets it, so no test
        // sees a language another one loaded.
        unloadLanguageFile();
        setLanguageFolder(QString());
    }
};

TEST_F(GeneratedFileTest, EnglishMessagesComeFromTheFile) {
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    // The file carries English only; German comes from the program itself.
    EXPECT_EQ(currentLanguageFile()->languages(), QList<int>{LanguageEnglish});
    EXPECT_EQ(S(64728),
              QStringLiteral("Kolvu cannot be started twice at the same time on the same computer!"));
    EXPECT_EQ(S(64595), QStringLiteral("Searched: "));
    // The text holds three CR LF line breaks, which must survive being written to and read from
    // the file.
    EXPECT_EQ(S(64604).count(QStringLiteral("\r\n")), 3);
}

TEST_F(GeneratedFileTest, GermanAndOtherLanguagesAreNotInTheFile) {
    // Neither German nor 1036 is in the file: each load reports 0, and S falls back to the
    // built-in text.
    for (int language : {LanguageGerman, 1036}) {
        EXPECT_EQ(LoadLanguageFile(languageFileName(), language), 0);
        EXPECT_EQ(S(64728), builtinText(64728));
    }
}

TEST_F(GeneratedFileTest, TranslationsKeepThePlaceholdersOfTheGermanTexts) {
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    const QList<int> ids = currentLanguageFile()->stringIds();
    // A lower bound on the ids, so a file that lost most of its strings cannot pass with only a
    // few checks.
    EXPECT_GT(ids.size(), 150);
    for (int id : ids) {
        // Only ids with a built-in German text have something to compare against.
        if (hasBuiltinText(id)) {
            EXPECT_EQ(lcfPlaceholders(S(id)), lcfPlaceholders(builtinText(id))) << id;
        }
    }
}

TEST_F(GeneratedFileTest, MainWindowTranslatesAndTurnsBack) {
    // The window's children are found by their object names; their texts stay German until
    // applyLanguage runs.
    TomMain window;
    window.setObjectName(QStringLiteral("omMain"));
    auto* quit = new QPushButton(QStringLiteral("Beenden"), &window);
    quit->setObjectName(QStringLiteral("Button1"));
    auto* lend = new QPushButton(QStringLiteral("Ausleihe"), &window);
    lend->setObjectName(QStringLiteral("LMDSpeedButton5"));
    QMenu* extras = window.menuBar()->addMenu(QStringLiteral("&Extras"));
    extras->setObjectName(QStringLiteral("Extras1"));
    QAction* settings = extras->addAction(QStringLiteral("&Vorgaben bearbeiten"));
    settings->setObjectName(QStringLiteral("Vorgabenbearbeiten1"));

    // True means English texts were applied; the & marking each accelerator is part of the
    // translated caption.
    ASSERT_TRUE(applyLanguage(&window, LanguageEnglish));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_EQ(lend->text(), QStringLiteral("Lend"));
    EXPECT_EQ(extras->title(), QStringLiteral("&Tools"));
    EXPECT_EQ(settings->text(), QStringLiteral("Edit sett&ings"));

    // Going back to German returns false, as the file has no German, yet every control shows its
    // original German text again.
    EXPECT_FALSE(applyLanguage(&window, LanguageGerman));
    EXPECT_EQ(quit->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(extras->title(), QStringLiteral("&Extras"));
    EXPECT_EQ(settings->text(), QStringLiteral("&Vorgaben bearbeiten"));
}

TEST_F(GeneratedFileTest, EveryIdTheCodeUsesHasAGermanAndAnEnglishText) {
    const QMap<int, QString> ids = idsInTheSources();
    // Three ids known to occur guard against a scan that found nothing, for instance in a wrong
    // source folder, which would let the loop below pass without a single check.
    ASSERT_TRUE(ids.contains(64602) && ids.contains(report::txt::PreviewTitle) &&
                ids.contains(db::msg::First))
        << "the sources were not read";
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const int id = it.key();
        // Each failure names the id and the file it was first seen in.
        const std::string where = std::to_string(id) + " (" + it.value().toStdString() + ")";
        EXPECT_FALSE(builtinText(id).isEmpty()) << where << " has no German text";
        if (!kKeptGerman.contains(id)) {
            // Asks the loaded file itself rather than S, so a fallback to the built-in German
            // cannot hide a missing English text.
            const std::optional<QString> english = currentLanguageFile()->text(id);
            EXPECT_TRUE(english && !english->isEmpty()) << where << " has no English text";
        }
    }
}

// The lower layers keep their German built in for use without the program's
// table; it is the same as the table's.
TEST_F(GeneratedFileTest, TheEnginesOwnGermanTextsAreTheTables) {
    // Pairs each lower layer's id list with its own built-in lookup; std::function holds the plain
    // function each layer provides.
    struct Layer {
        const char* name;
        QList<int> ids;
        std::function<QString(int)> builtin;
    };
    const Layer layers[] = {
        {"report", report::reportTextIds(), report::builtinReportText},
        {"net", net::netTextIds(), net::builtinNetText},
        {"sys", sys::sysTextIds(), sys::builtinSysText},
        {"core", coreTextIds(), builtinCoreText},
    };
    // Every id of every layer needs a non-empty built-in text equal to the program table's text
    // for the same id.
    for (const Layer& layer : layers) {
        EXPECT_FALSE(layer.ids.isEmpty()) << layer.name;
        for (int id : layer.ids) {
            EXPECT_FALSE(layer.builtin(id).isEmpty()) << layer.name << " " << id;
            EXPECT_EQ(layer.builtin(id), builtinText(id)) << layer.name << " " << id;
        }
    }
    // The database messages are checked over two inclusive ranges of ids instead of a list.
    for (int id = db::msg::First; id <= db::msg::Last; ++id) {
        EXPECT_EQ(db::builtinMessage(id), builtinText(id)) << id;
    }
    for (int id = db::msg::FirstInner; id <= db::msg::LastInner; ++id) {
        EXPECT_EQ(db::builtinMessage(id), builtinText(id)) << id;
    }
}

TEST_F(GeneratedFileTest, TheEnginesTextsSpeakTheLanguageOfTheProgram) {
    // No file is loaded yet, so the engines answer in German; the argument fills the text's
    // placeholder.
    EXPECT_EQ(report::reportText(report::txt::PreviewTitle, QStringLiteral("Liste")),
              QStringLiteral("Vorschau - Liste"));
    EXPECT_EQ(db::message(db::msg::NoDate, QStringLiteral("x")),
              QString::fromUtf8("'x' ist kein gültiges Datum."));
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    // After loading English the same calls return English, with the same argument in place.
    EXPECT_EQ(report::reportText(report::txt::PreviewTitle, QStringLiteral("Liste")),
              QStringLiteral("Preview - Liste"));
    EXPECT_EQ(db::message(db::msg::NoDate, QStringLiteral("x")), QStringLiteral("'x' is not a valid date."));
}

// What the template editor's check and a printout's refusal tell the
// librarian, in German and in English and back.
TEST_F(GeneratedFileTest, TheTemplateFindingsSpeakTheLanguageOfTheProgram) {
    // Returns error.text() for a parse error that has a line and the bare message otherwise; a
    // template that parses is checked against the single data field Name, its findings joined by
    // newlines.
    const auto finding = [](const char* xml) {
        report::Template tpl;
        report::TemplateError error;
        if (!report::parseTemplate(QString::fromUtf8(xml), &tpl, &error)) {
            return error.line > 0 ? error.text() : error.message;
        }
        return report::checkTemplate(tpl, {QStringLiteral("Name")}).join(QLatin1Char('\n'));
    };
    // Wraps a text element in a detail band; the argument begins inside the open tag, so it may
    // add attributes before its own '>'.
    const auto detail = [](const char* text) {
        return std::string(
                   "<report><band type=\"detail\" height=\"6\"><text x=\"0\" y=\"0\" w=\"10\" h=\"5\"") +
               text + "</text></band></report>";
    };
    struct Case {
        std::string xml;
        const char* german;
        const char* english;
    };
    // Columns count to the '>' that ends a start tag: the detail prefix has 69 characters, so its
    // '>' is column 70, and ' colour="red"' pushes it to 83; in '<report paper="A9"/>' the '>' is
    // the 20th character.
    const Case cases[] = {
        {detail(" colour=\"red\">A"), "Zeile 1, Spalte 83: Unbekanntes Attribut \"colour\" an <text>",
         "Line 1, column 83: Unknown attribute \"colour\" on <text>"},
        {detail(">[Sum(Count(Name))]"),
         "Zeile 1, Spalte 70: Die Funktion \"Count\" kann nicht in einer anderen Summenfunktion (Sum, Count, "
         "Avg, Min, Max) stehen in \"[Sum(Count(Name))]\"",
         "Line 1, column 70: The function \"Count\" cannot stand inside another totalling function (Sum, "
         "Count, Avg, Min, Max) in \"[Sum(Count(Name))]\""},
        {detail(">[1 / ]"), "Zeile 1, Spalte 70: Ausdruck unvollständig in \"[1 / ]\"",
         "Line 1, column 70: The expression is incomplete in \"[1 / ]\""},
        {"<report paper=\"A9\"/>", "Zeile 1, Spalte 20: Unbekanntes Papierformat \"A9\"",
         "Line 1, column 20: Unknown paper size \"A9\""},
        {"", "Zeile 1, Spalte 0: Die Vorlage ist leer", "Line 1, column 0: The template is empty"},
        {detail(">[Klasse] [frDSDruck.Titel]"),
         "Das Feld \"Titel\" gibt es in den Daten nicht.\n\"Klasse\" ist weder ein Feld der Daten noch eine "
         "Variable.",
         "The data have no field \"Titel\".\n\"Klasse\" is neither a field of the data nor a variable."},
    };
    // German, English and German again: switching back must bring the German findings back rather
    // than keep the English ones.
    for (int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
        LoadLanguageFile(languageFileName(), language);
        for (const Case& c : cases) {
            EXPECT_EQ(finding(c.xml.c_str()).toStdString(),
                      language == LanguageEnglish ? c.english : c.german)
                << language << " " << c.xml;
        }
    }
    for (int language : {LanguageGerman, LanguageEnglish}) {
        LoadLanguageFile(languageFileName(), language);
        report::Template tpl;
        report::TemplateError error;
        // A missing template file is refused with a message naming its full path, in the loaded
        // language.
        EXPECT_FALSE(report::loadTemplateFile(QStringLiteral("/nowhere/Liste.vrx"), &tpl, &error));
        EXPECT_EQ(error.message.toStdString(),
                  language == LanguageEnglish
                      ? "The print template \"/nowhere/Liste.vrx\" was not found."
                      : "Die Druckvorlage \"/nowhere/Liste.vrx\" wurde nicht gefunden.");
    }
}

// What the database engine says of a filter the librarian typed, of a value
// that does not fit and of SQL it cannot run, in German and in English and back.
TEST_F(GeneratedFileTest, TheDatabaseEnginesErrorsSpeakTheLanguageOfTheProgram) {
    // A filter that fails to parse must return null and leave its message in error.
    const auto filterError = [](const char* text) {
        QString error;
        EXPECT_EQ(db::FilterExpression::parse(QString::fromUtf8(text), &error), nullptr) << text;
        return error.toStdString();
    };
    // Returns the message of a db::Error thrown by run, or "no error", which matches no expected
    // text.
    const auto runError = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const db::Error& e) {
            return e.message().toStdString();
        }
        return std::string("no error");
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    db::Database database;
    // A fresh database in a temporary folder, with one table whose Jahr column is an integer.
    database.open(folder.filePath(QStringLiteral("kolvu.sqlite")));
    database.exec(QStringLiteral("CREATE TABLE buch (Id INTEGER PRIMARY KEY, Jahr INTEGER)"));
    db::Table table(&database);
    table.setTableName(QStringLiteral("buch"));
    table.open();
    // The appended row gives fieldByName a current record to write into; cancel below drops it
    // before close.
    table.append();
    struct Seen {
        std::string unclosed;
        std::string operatorExpected;
        std::string value;
        std::string sql;
    };
    // Produces all four messages anew on each call, since each is built in whatever language is
    // loaded when the error happens.
    const auto look = [&] {
        return Seen{filterError("Titel = 'Momo"), filterError("Titel Momo"), runError([&] {
                        table.fieldByName(QStringLiteral("Jahr")).setValue(QStringLiteral("1.9.79"));
                    }),
                    runError([&] { database.selectValue(QStringLiteral("-- nichts")); })};
    };
    // Positions count from 1: in "Titel = 'Momo" the quote is the 9th character, and in "Titel
    // Momo" the word Momo begins at the 7th.
    const Seen german{
        "Im Filterausdruck fehlt das schließende Anführungszeichen zum Text ab Stelle 9.",
        "Im Filterausdruck wird an Stelle 7 ein Vergleichsoperator (=, <>, <, >, <=, >=) erwartet, nicht "
        "\"Momo\".",
        "'1.9.79' ist kein gültiger ganzzahliger Wert. (Feld 'Jahr')", "Die SQL-Anweisung ist leer."};
    const Seen english{
        "The filter expression lacks the closing quotation mark of the text that begins at position 9.",
        "The filter expression expects a comparison operator (=, <>, <, >, <=, >=) at position 7, not "
        "\"Momo\".",
        "'1.9.79' is not a valid whole number. (field 'Jahr')", "The SQL statement is empty."};
    // German, English and German again, so the switch back is checked too.
    for (int language : {LanguageGerman, LanguageEnglish, LanguageGerman}) {
        LoadLanguageFile(languageFileName(), language);
        const Seen seen = look();
        const Seen& expected = language == LanguageEnglish ? english : german;
        EXPECT_EQ(seen.unclosed, expected.unclosed) << language;
        EXPECT_EQ(seen.operatorExpected, expected.operatorExpected) << language;
        EXPECT_EQ(seen.value, expected.value) << language;
        EXPECT_EQ(seen.sql, expected.sql) << language;
    }
    table.cancel();
    table.close();
}

// The CSV writer's refusal, the core layer's text.
TEST_F(GeneratedFileTest, TheCsvWritersRefusalSpeaksTheLanguageOfTheProgram) {
    const QString path = QStringLiteral("/nowhere/export.csv");
    // Only the start of the message is compared; the rest is the reason the write failed.
    for (int language : {LanguageEnglish, LanguageGerman}) {
        LoadLanguageFile(languageFileName(), language);
        QString error;
        EXPECT_FALSE(writeCsvFile(path, {QStringLiteral("a")}, &error));
        EXPECT_TRUE(
            error.startsWith(language == LanguageEnglish
                                 ? QStringLiteral("The file /nowhere/export.csv could not be written: ")
                                 : QStringLiteral("Die Datei /nowhere/export.csv konnte nicht "
                                                  "geschrieben werden: ")))
            << error.toStdString();
    }
}

TEST(GoldenLanguageFile, SourceBuildsTheKeptFile) {
    // KOLVU_LCF_TEST_DATA names the folder that holds the golden source and the golden file.
    const QString data = QStringLiteral(KOLVU_LCF_TEST_DATA);
    QList<LcfSourceError> errors;
    const auto source =
        parseLcfSource(QString::fromUtf8(readFile(data + QStringLiteral("/golden-source.txt"))), &errors);
    ASSERT_TRUE(source) << (errors.isEmpty() ? "" : qPrintable(errors.first().message));
    // The built bytes must equal the kept file byte for byte; comparing hex strings prints a
    // readable difference on failure.
    const QByteArray built = buildLanguageFile({*source});
    const QByteArray golden = readFile(data + QStringLiteral("/golden.lcf"));
    EXPECT_EQ(built.toHex(), golden.toHex());

    int result = 0;
    // The golden file is then read back as English: one string, and the entries of class
    // TFRMSAMPLE.
    const auto lcf = TLcf::fromBytes(golden, LanguageEnglish, &result);
    ASSERT_TRUE(lcf);
    EXPECT_EQ(lcf->text(64728), QStringLiteral("Kolvu cannot be started twice\r\non the same computer!"));
    const auto entries = lcf->formEntries(QStringLiteral("TFRMSAMPLE"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(2).component, QStringLiteral("DBGrid1"));
    // A property path can step through an indexed collection, written Columns<0>.
    EXPECT_EQ(entries->at(2).propertyPath, QStringLiteral("Columns<0>.Title.Caption"));
}

} // namespace
} // namespace kolvu::test
