// Every shipped template against the rows of its list on the small library:
// every name it reads exists, it lays out without a warning, and its PDF,
// turned back into text with pdftotext, shows the library's names and titles.

#include "tests/reports/ReportFixture.h"

#include "circulation/Receipt.h"
#include "data/TdmVudadov.h"
#include "platform/report/Painter.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace kolvu::test {
namespace {

class ShippedTemplatesTest;

struct Printout {
    const char* templateName;
    std::function<bool(ShippedTemplatesTest&, ListPrinting&, const QString& mode)> run;
    QStringList expectedTexts;
};

class ShippedTemplatesTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        const QDate today = testToday();
        log(QDate(2024, 3, 1), QStringLiteral("Ausleihe"), m_anna, m_momo);
        log(QDate(2024, 3, 4), QStringLiteral("Rückgabe"), m_anna, m_momo);
        log(QDate(2024, 3, 1), QStringLiteral("Ausleihe"), m_ben, m_hobbit);
        log(today, QStringLiteral("Ausleihe"), m_ben, m_mathe);
        log(today, QStringLiteral("Rückgabe"), m_ben, m_regal);
    }

    std::vector<Printout> printouts() {
        const auto date = QStringLiteral("08.03.2024");
        return {
            {"offeneAusleihe.vrx",
             [date](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintOffeneAusleihe(nullptr, date, mode, false, false, false, {});
             },
             {QStringLiteral("Ausgeliehene Bücher"), QStringLiteral("Äbert, Anna"), QStringLiteral("Momo"),
              QStringLiteral("Çelik, Cem"), QStringLiteral("Lieder für Kinder"), QStringLiteral("Klasse 4b"),
              QStringLiteral("Seite 1 von 1")}},
            {"Schulvudadov.vrx",
             [date](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintSchulvudadov(nullptr, mode, false, date);
             },
             {QStringLiteral("Ausgeliehene Schulbücher"), QStringLiteral("Becker, Ben"),
              QStringLiteral("Mathematik 3"), QStringLiteral("Lehmann, Lutz")}},
            {"Inventarliste.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintInventar(nullptr, QStringLiteral("Inventar-Nr."), mode, false, false, false,
                                        false, false, false, true, {});
             },
             {QStringLiteral("Inventarliste"), QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
              QStringLiteral("Nöstlinger, Christine"), QStringLiteral("Becker, Ben (3a)"),
              QStringLiteral("Anzahl der Medien: 7")}},
            {"PruefListe.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintInventar(nullptr, QStringLiteral("Titel"), mode, true, false, false, false,
                                        false, false, false, {});
             },
             {QStringLiteral("Prüfliste"), QStringLiteral("Mathematik 3"),
              QStringLiteral("Konrad oder Das Kind")}},
            {"Schuelerliste.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintSchuelerliste(nullptr, mode, false, true);
             },
             {QStringLiteral("Klasse 3a"), QStringLiteral("Äbert"), QStringLiteral("Çelik"),
              QStringLiteral("Klasse L"), QStringLiteral("Seite 3 von 3")}},
            {"Schuelerliste_UG.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintSchuelerliste(nullptr, mode, false, false);
             },
             {QStringLiteral("Leserliste"), QStringLiteral("Dorn"), QStringLiteral("Anzahl der Leser: 5")}},
            {"Bibliothekskarten.vrx",
             [](ShippedTemplatesTest& t, ListPrinting& l, const QString& mode) {
                 t.dialogs().expectMessage(MsgType::Warning, QStringLiteral("ohne Barcode"));
                 return l.PrintBibliothekskarten(nullptr, mode, false, true);
             },
             {QStringLiteral("Bibliotheksausweis"), QStringLiteral("Anna Äbert"), QStringLiteral("Klasse 3a"),
              QStringLiteral("Lehrkraft"), QStringLiteral("000015")}},
            {"BuchCodes.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintBuchCodes(nullptr, 417, 44, mode);
             },
             {QStringLiteral("Bibliothek"), QStringLiteral("004173"), QStringLiteral("004562")}},
            {"AusleihStatistik.vrx",
             [](ShippedTemplatesTest&, ListPrinting& l, const QString& mode) {
                 return l.PrintAusleihStatistik(nullptr, {}, QDate(2023, 3, 16), QDate(2024, 3, 15), {},
                                                mode);
             },
             {QStringLiteral("Ausleihstatistik"), QStringLiteral("Ausleihen vom 16.03.2023 bis 15.03.2024"),
              QStringLiteral("Der kleine Hobbit \"illustriert\""), QStringLiteral("Momo")}},
            {"Beleg.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, const QString& mode) {
                 t.printReceipt(t.m_ben, testToday(), mode);
                 return true;
             },
             {QStringLiteral("Ausleihbeleg"), QStringLiteral("Ben Becker, Klasse 3a"),
              QStringLiteral("Ausgeliehen"), QStringLiteral("Mathematik 3"), QStringLiteral("Zurückgegeben"),
              QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse")}},
            {"Mahnungen.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, const QString& mode) {
                 t.exec(QStringLiteral(
                     "UPDATE vorgaben SET Gebuehr = 'T', Geb_Betrag_Tag = 0.1, Geb_Betrag_Woche = 0.5"));
                 return t.letters().Printmahnungen(nullptr, QStringLiteral("01.03.2024"), mode, false,
                                                   DunningOrder::Name);
             },
             // Momo: 20 days out, 14 allowed: 6 days; the copy without media type: 90 days, 12 weeks 6 days.
             {QStringLiteral("Mahnung: überfällige Medien"), QStringLiteral("Anna Äbert"),
              QStringLiteral("Hallo Anna,"), QStringLiteral("vor dem 01.03.2024"), QStringLiteral("Momo"),
              QStringLiteral("Gebühr bis heute: 0,60 €"), QStringLiteral("Cem Çelik"),
              QStringLiteral("Ohne Typzeile"), QStringLiteral("90 Tage"),
              QStringLiteral("Gebühr bis heute: 6,60 €"), QStringLiteral("Klasse 4b"),
              QStringLiteral("15.03.2024")}},
            {"Lernmittel-Leihschein.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, const QString& mode) {
                 return t.letters().PrintLeihschein(nullptr, t.m_lehrer, mode);
             },
             {QStringLiteral("Lernmittel-Leihschein"), QStringLiteral("Lutz Lehmann"),
              QStringLiteral("Lehrkraft"), QStringLiteral("Die Sendung mit der Maus"),
              QStringLiteral("Anzahl: 1"),
              QStringLiteral("Unterschrift einer/eines Erziehungsberechtigten")}},
            {"Lernmittel-Leihschein_klasse.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, const QString& mode) {
                 return t.letters().PrintLeihschein_Klasse(nullptr, QStringLiteral("3a"), mode);
             },
             {QStringLiteral("Lernmittel-Leihschein"), QStringLiteral("Ben Becker"), QStringLiteral("3a"),
              QStringLiteral("Mathematik 3"), QStringLiteral("Mathematik"), QStringLiteral("14.03.2024")}},
            {"Ersatz.vrx",
             [](ShippedTemplatesTest& t, ListPrinting&, const QString& mode) {
                 t.exec(QStringLiteral("UPDATE buch SET preis = 12.95 WHERE Id = :k"),
                        {{QStringLiteral("k"), t.m_regal}});
                 return t.letters().PrintErsatz(nullptr, mode, {1, QStringLiteral("beschädigt")});
             },
             {QStringLiteral("Ersatzforderung"), QStringLiteral("Ben Becker"), QStringLiteral("Hallo Ben,"),
              QStringLiteral("»beschädigt«"), QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
              QStringLiteral("12,95 €"), QStringLiteral("Zusammen: 12,95 €"), QStringLiteral("15.03.2024")}},
        };
    }
};

TEST_F(ShippedTemplatesTest, EveryTemplateReadsOnlyWhatItsListHolds) {
    startLibrary();
    QStringList covered;
    for (const Printout& p : printouts()) {
        frontEnd().shown.clear();
        p.run(*this, lists(), QStringLiteral("Print"));
        ASSERT_EQ(frontEnd().shown.size(), 1) << p.templateName;
        EXPECT_EQ(runner().templateFile().fileName, QLatin1String(p.templateName));
        EXPECT_EQ(runner().templateFile().existingPath,
                  shippedFolder() + QLatin1Char('/') + QLatin1String(p.templateName));
        const QStringList variables = runner().variables().keys();
        EXPECT_EQ(report::checkTemplate(runner().currentTemplate(), runner().lastData().columns(), variables),
                  QStringList())
            << p.templateName;
        EXPECT_EQ(runner().lastModel().warnings, QStringList()) << p.templateName;
        covered << QLatin1String(p.templateName);
    }
    const QStringList shipped = QDir(shippedFolder()).entryList({QStringLiteral("*.vrx")}, QDir::Files);
    for (const QString& name : shipped) {
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " is checked by no list";
    }
}

TEST_F(ShippedTemplatesTest, EveryTemplateRendersToAPdfThatShowsTheLibrary) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed";
    startLibrary();
    // KOLVU_REPORT_PDF_DIR keeps the files for a look at them.
    const QString keep = qEnvironmentVariable("KOLVU_REPORT_PDF_DIR");
    for (const Printout& p : printouts()) {
        frontEnd().shown.clear();
        p.run(*this, lists(), QStringLiteral("Print"));
        ASSERT_EQ(frontEnd().shown.size(), 1) << p.templateName;
        const QString pdf =
            tempPath(QFileInfo(QLatin1String(p.templateName)).completeBaseName() + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(report::writePdf(frontEnd().shown[0].model, pdf, &error)) << error.toStdString();
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            QFile::remove(keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
            QFile::copy(pdf, keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
        }
        QProcess process;
        process.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                  pdf, QStringLiteral("-")});
        ASSERT_TRUE(process.waitForFinished(30000)) << p.templateName;
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& expected : p.expectedTexts) {
            EXPECT_TRUE(text.contains(expected)) << p.templateName << ": " << expected.toStdString() << "\n"
                                                 << text.toStdString();
        }
    }
}

} // namespace
} // namespace kolvu::test
