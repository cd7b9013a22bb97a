// Reading templates: what is accepted, errors with line and column, the
// check against the report's columns, and finding template files.

#include "platform/report/Template.h"
#include "platform/report/TemplateResolver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kolvu::report {
namespace {

class TemplateTest : public test::KolvuTest {};

// A5 in landscape is stored with its sides swapped, as 210 × 148 mm. Margins go left, top, right,
// bottom. A font of "bold,14" keeps the report's font family, and a frame list becomes OR-ed
// flags.
TEST_F(TemplateTest, ReadsPaperBandsGroupsAndObjects) {
    Template tpl;
    TemplateError error;
    ASSERT_TRUE(parseTemplate(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report paper="A5" orientation="landscape" margins="5,6,7,8" font="Liberation Serif,11">
  <var name="seit" default="'01.01.2024'"/>
  <band type="pageHeader" height="10">
    <text x="0" y="0" w="100" h="6" font="bold,14" align="right" valign="middle" frame="top,bottom">Kopf</text>
    <line x1="0" y1="9" x2="190" y2="9" width="0.5"/>
  </band>
  <group expr="[Klasse]" newPage="true">
    <band type="groupHeader" height="8"><rect x="0" y="0" w="20" h="8" fill="#eeeeee"/></band>
  </group>
  <band type="detail" height="25" columns="3" columnGap="2">
    <barcode x="0" y="0" w="30" h="15" type="ean13" showText="false">[Barcode]</barcode>
    <text x="0" y="16" w="40" h="4" stretch="true">
        [Name],
        [Vorname]
    </text>
  </band>
</report>)"),
                              &tpl, &error))
        << error.text().toStdString();
    EXPECT_EQ(tpl.paper, QSizeF(210, 148));
    EXPECT_TRUE(tpl.landscape);
    EXPECT_EQ(tpl.marginLeft, 5);
    EXPECT_EQ(tpl.marginBottom, 8);
    EXPECT_EQ(tpl.font.family, QStringLiteral("Liberation Serif"));
    ASSERT_TRUE(tpl.pageHeader);
    const TextObject& head = tpl.pageHeader->objects[0].text;
    EXPECT_EQ(head.font.family, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(head.font.size, 14);
    EXPECT_TRUE(head.font.bold);
    EXPECT_EQ(head.align, HAlign::Right);
    EXPECT_EQ(head.frame, FrameTop | FrameBottom);
    ASSERT_EQ(tpl.groups.size(), 1u);
    EXPECT_TRUE(tpl.groups[0].newPage);
    ASSERT_TRUE(tpl.detail);
    EXPECT_EQ(tpl.detail->columns, 3);
    EXPECT_FALSE(tpl.detail->objects[0].barcode.showText);
    // Text content is trimmed line by line and joined with newlines, and stretch="true" turns on
    // wrapping even without a wrap attribute.
    EXPECT_EQ(tpl.detail->objects[1].text.source, QStringLiteral("[Name],\n[Vorname]"));
    EXPECT_TRUE(tpl.detail->objects[1].text.wrap);
}

// Each malformed template must fail with the 1-based line of the offending spot, a column above
// zero and a message containing the given fragment. The cases cover missing and unknown
// attributes, an unknown band type and paper size, an unclosed bracket, bad numbers, duplicate
// bands, XML faults, a wrong root, group bands outside a group and columns outside the detail
// band.
TEST_F(TemplateTest, ErrorsNameLineAndColumn) {
    struct Case {
        const char* xml;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"<report>\n<band type=\"detail\" height=\"6\">\n<text x=\"0\" y=\"0\" w=\"10\">x</text>", 3,
         "Attribut \"h\" fehlt an <text>"},
        {"<report>\n<band type=\"detial\" height=\"6\"/>\n</report>", 2, "Unbekannte Bandart \"detial\""},
        {"<report>\n<band type=\"detail\" height=\"6\">\n<text x=\"0\" y=\"0\" w=\"10\" h=\"5\" "
         "colour=\"red\"/>",
         3, "Unbekanntes Attribut \"colour\" an <text>"},
        {"<report>\n<band type=\"detail\" height=\"6\">\n\n<text x=\"0\" y=\"0\" w=\"10\" "
         "h=\"5\">[Name</text>",
         4, "\"]\" fehlt"},
        {"<report>\n<band type=\"detail\" height=\"6\"><text x=\"a\" y=\"0\" w=\"1\" "
         "h=\"1\"/></band>\n</report>",
         2, "\"a\" ist keine Zahl"},
        {"<report>\n<band type=\"detail\" height=\"6\"></band>\n<band type=\"detail\" "
         "height=\"6\"></band>\n</report>",
         3, "Das Band \"detail\" gibt es zweimal"},
        {"<report>\n<band type=\"detail\" height=\"6\">\n</report>", 3,
         "unter einem anderen Namen geschlossen"},
        {"<report>\n<band type=\"detail\" height=\"6\">", 2, "endet, bevor alle ihre Elemente geschlossen"},
        {"<report>\n<band type=\"detail\" height=\"6\" / >\n</report>", 2, "kein gültiges XML"},
        {"<bericht/>", 1, "Eine Vorlage beginnt mit <report>"},
        {"<report paper=\"B9\"/>", 1, "Unbekanntes Papierformat \"B9\""},
        {"<report>\n<band type=\"groupHeader\" height=\"6\"/>\n</report>", 2, "Gruppenkopf und Gruppenfuß"},
        {"<report>\n<band type=\"pageFooter\" height=\"6\" columns=\"2\"/>\n</report>", 2,
         "Nur das Detailband kann mehrere Spalten haben"},
    };
    for (const Case& c : cases) {
        Template tpl;
        TemplateError error;
        EXPECT_FALSE(parseTemplate(QString::fromUtf8(c.xml), &tpl, &error)) << c.xml;
        EXPECT_EQ(error.line, c.line) << c.xml << " -> " << error.text().toStdString();
        EXPECT_GT(error.column, 0) << c.xml;
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
            << c.xml << " -> " << error.message.toStdString();
    }
}

// Deeply nested expressions and elements must end in an ordinary parse error whose text stays
// under 400 characters, although the inputs run to tens of thousands of characters.
TEST_F(TemplateTest, HostileTemplatesGiveATemplateErrorThatStaysShort) {
    // 20000 opening brackets around a 1, closed by 20000 more.
    const QString deep =
        QString(20000, QLatin1Char('(')) + QStringLiteral("1") + QString(20000, QLatin1Char(')'));
    const auto inDetail = [](const QString& content) {
        return QStringLiteral("<report>\n<band type=\"detail\" height=\"6\">\n<text x=\"0\" y=\"0\" w=\"10\" "
                              "h=\"5\">%1</text></band></report>")
            .arg(content);
    };
    struct Case {
        const char* what;
        QString xml;
        const char* message;
    };
    const Case cases[] = {
        {"nested brackets", inDetail(QLatin1Char('[') + deep + QLatin1Char(']')), "zu tief verschachtelt"},
        {"nested nots in a variable",
         QStringLiteral("<report><var name=\"v\" default=\"%1 1\"/></report>")
             .arg(QStringLiteral("not ").repeated(50000)),
         "zu tief verschachtelt"},
        {"nested sums in a group",
         QStringLiteral("<report><group expr=\"[Sum(Sum(Sum(Anzahl)))]\"/></report>"), "Summenfunktion"},
        {"elements inside a text", inDetail(QStringLiteral("<b>").repeated(100000)), "Zeile"},
    };
    for (const Case& c : cases) {
        Template tpl;
        TemplateError error;
        EXPECT_FALSE(parseTemplate(c.xml, &tpl, &error)) << c.what;
        EXPECT_TRUE(error.text().contains(QString::fromUtf8(c.message)))
            << c.what << ": " << error.text().left(300).toStdString();
        EXPECT_LT(error.text().size(), 400) << c.what;
    }
}

// faultyTemplatesIn lists each template that fails to parse as "file: Zeile n …" and skips files
// that are not templates. The extension matches regardless of case, as Tief.VRX shows.
TEST_F(TemplateTest, AFolderNamesItsTemplatesThatCannotBeRead) {
    const QString folder = test::TestEnvironment::current().path(QStringLiteral("Berichte"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto write = [&](const QString& name, const QString& content) {
        // The QFile closes when the lambda returns, so the content is on disk before the folder is
        // scanned.
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    };
    write(QStringLiteral("Gut.vrx"), skeletonTemplate());
    write(QStringLiteral("Kaputt.vrx"), QStringLiteral("<report><band type=\"detail\" height=\"6\">"));
    write(QStringLiteral("Tief.VRX"),
          QStringLiteral("<report><var name=\"v\" default=\"%1\"/></report>")
              .arg(QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'))));
    write(QStringLiteral("Notiz.txt"), QStringLiteral("keine Vorlage"));
    const QStringList faults = faultyTemplatesIn(folder);
    ASSERT_EQ(faults.size(), 2) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("Kaputt.vrx: Zeile "))) << faults[0].toStdString();
    EXPECT_TRUE(faults[1].startsWith(QStringLiteral("Tief.VRX: Zeile 1"))) << faults[1].toStdString();
    EXPECT_TRUE(faults[1].contains(QStringLiteral("zu tief verschachtelt")));
    // A folder that does not exist gives an empty list, not an entry.
    EXPECT_TRUE(faultyTemplatesIn(folder + QStringLiteral("/fehlt")).isEmpty());
}

// Names are checked against the columns regardless of case, so [Name] matches "name". A frDSDruck.
// name must be a column, while a plain name may also be a variable or a built-in such as [Page].
// Group expressions are checked too, and the problems come in the order listed here.
TEST_F(TemplateTest, CheckFindsNamesThatAreNeitherColumnsNorVariables) {
    Template tpl;
    TemplateError error;
    ASSERT_TRUE(parseTemplate(QStringLiteral(R"(<report>
      <var name="seit"/>
      <group expr="[Klase]"/>
      <band type="detail" height="6"><text x="0" y="0" w="10" h="5">[Name] [frDSDruck.Titl] [seit] [Datum] [Page]</text></band>
    </report>)"),
                              &tpl, &error))
        << error.text().toStdString();
    const QStringList problems = checkTemplate(tpl, {QStringLiteral("name"), QStringLiteral("Klasse")});
    EXPECT_EQ(problems,
              (QStringList{QStringLiteral("Das Feld \"Titl\" gibt es in den Daten nicht."),
                           QStringLiteral("\"Datum\" ist weder ein Feld der Daten noch eine Variable."),
                           QStringLiteral("\"Klase\" ist weder ein Feld der Daten noch eine Variable.")}));
    // The third argument adds further variable names, which clears [Datum].
    EXPECT_EQ(checkTemplate(tpl, {QStringLiteral("Name"), QStringLiteral("Klase"), QStringLiteral("Titl")},
                            {QStringLiteral("Datum")}),
              QStringList());
}

// The built-in skeleton must parse as A4 portrait with a 10 mm top margin and must name nothing
// outside an empty column list.
TEST_F(TemplateTest, TheSkeletonIsATemplate) {
    Template tpl;
    TemplateError error;
    ASSERT_TRUE(parseTemplate(skeletonTemplate(), &tpl, &error)) << error.text().toStdString();
    EXPECT_EQ(tpl.paper, QSizeF(210, 297));
    EXPECT_EQ(tpl.marginTop, 10);
    EXPECT_EQ(checkTemplate(tpl, {}), QStringList());
}

// fileNameOf keeps only the part after the last backslash, slash or drive colon and gives it the
// .vrx extension, replacing .frf, .fr3 or .vrx in any case; "..\\..\\etc\\passwd" becomes
// passwd.vrx. An empty path, or one ending in a separator, gives an empty name. ungroupedVariant
// inserts _UG before .vrx, even for an empty name.
TEST_F(TemplateTest, FileNamesFromSettingsPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* ungrouped;
    };
    const Case cases[] = {
        {"C:\\programme\\marbo\\Vudadovei\\Berichte\\Schuelerliste.frf", "Schuelerliste.vrx",
         "Schuelerliste_UG.vrx"},
        {"D:Klassenliste.fr3", "Klassenliste.vrx", "Klassenliste_UG.vrx"},
        {"/home/bib/Berichte/Beleg.FR3", "Beleg.vrx", "Beleg_UG.vrx"},
        {"Liste.vrx", "Liste.vrx", "Liste_UG.vrx"},
        {"Liste", "Liste.vrx", "Liste_UG.vrx"},
        {"..\\..\\etc\\passwd", "passwd.vrx", "passwd_UG.vrx"},
        {"ab", "ab.vrx", "ab_UG.vrx"},
        {"", "", "_UG.vrx"},
        {"C:\\Berichte\\", "", "_UG.vrx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TemplateResolver::fileNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
        EXPECT_EQ(TemplateResolver::ungroupedVariant(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.ungrouped))
            << c.path;
    }
    // When the first path is empty, the second one supplies the name.
    EXPECT_EQ(TemplateResolver::fileNameOf(QString(), QStringLiteral("Beleg.fr3")),
              QStringLiteral("Beleg.vrx"));
}

// The resolver searches its own folder before the shipped ones and matches file names regardless
// of case. savePath always points into its own folder under the canonical name, whether or not a
// file exists yet.
TEST_F(TemplateTest, ReportFolderComesBeforeTheShippedTemplates) {
    const QString own = tempPath(QStringLiteral("Berichte"));
    const QString shipped = tempPath(QStringLiteral("shipped"));
    QDir().mkpath(own);
    QDir().mkpath(shipped);
    // Opening for writing creates an empty file, which is enough for the lookup.
    auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch(shipped + QStringLiteral("/Beleg.vrx"));
    touch(shipped + QStringLiteral("/Mahnungen.vrx"));
    touch(own + QStringLiteral("/mahnungen.VRX"));
    const TemplateResolver resolver(own, {shipped});

    const ResolvedTemplate beleg = resolver.resolve(QStringLiteral("C:\\x\\Beleg.fr3"));
    EXPECT_EQ(beleg.existingPath, shipped + QStringLiteral("/Beleg.vrx"));
    EXPECT_EQ(beleg.savePath, own + QStringLiteral("/Beleg.vrx"));
    EXPECT_EQ(resolver.resolve(QStringLiteral("Mahnungen.frf")).existingPath,
              own + QStringLiteral("/mahnungen.VRX"));
    const ResolvedTemplate missing = resolver.resolve(QStringLiteral("Fehlt.frf"));
    EXPECT_TRUE(missing.existingPath.isEmpty());
    EXPECT_EQ(missing.savePath, own + QStringLiteral("/Fehlt.vrx"));
}

TEST_F(TemplateTest, MissingFileIsAnErrorNamingIt) {
    Template tpl;
    TemplateError error;
    const QString path = tempPath(QStringLiteral("fehlt.vrx"));
    EXPECT_FALSE(loadTemplateFile(path, &tpl, &error));
    // The error message must include the path that could not be opened.
    EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
}

} // namespace
} // namespace kolvu::report
