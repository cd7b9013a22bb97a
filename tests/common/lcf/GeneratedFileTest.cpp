// The language file the build generates, and the generator's output against a golden file.

#include "common/Lcf.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "tests/common/lcf/FixtureForms.h"
#include "tests/common/lcf/LcfFixtures.h"
#include "tools/lcfgen/LcfSource.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

class GeneratedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    }
    void TearDown() override {
        unloadLanguageFile();
        setLanguageFolder(QString());
    }
};

TEST_F(GeneratedFileTest, EnglishMessagesComeFromTheFile) {
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    EXPECT_EQ(currentLanguageFile()->languages(), QList<int>{LanguageEnglish});
    EXPECT_EQ(S(64728),
              QStringLiteral("Kolvu cannot be started twice at the same time on the same computer!"));
    EXPECT_EQ(S(64595), QStringLiteral("Searched: "));
    EXPECT_EQ(S(64604).count(QStringLiteral("\r\n")), 3);
}

TEST_F(GeneratedFileTest, GermanAndOtherLanguagesAreNotInTheFile) {
    for (int language : {LanguageGerman, 1036}) {
        EXPECT_EQ(LoadLanguageFile(languageFileName(), language), 0);
        EXPECT_EQ(S(64728), builtinText(64728));
    }
}

TEST_F(GeneratedFileTest, TranslationsKeepThePlaceholdersOfTheGermanTexts) {
    ASSERT_EQ(LoadLanguageFile(languageFileName(), LanguageEnglish), 1);
    const QList<int> ids = currentLanguageFile()->stringIds();
    EXPECT_GT(ids.size(), 150);
    for (int id : ids) {
        if (hasBuiltinText(id)) {
            EXPECT_EQ(lcfPlaceholders(S(id)), lcfPlaceholders(builtinText(id))) << id;
        }
    }
}

TEST_F(GeneratedFileTest, MainWindowTranslatesAndTurnsBack) {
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

    ASSERT_TRUE(applyLanguage(&window, LanguageEnglish));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_EQ(lend->text(), QStringLiteral("Lend"));
    EXPECT_EQ(extras->title(), QStringLiteral("&Tools"));
    EXPECT_EQ(settings->text(), QStringLiteral("Edit sett&ings"));

    EXPECT_FALSE(applyLanguage(&window, LanguageGerman));
    EXPECT_EQ(quit->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(extras->title(), QStringLiteral("&Extras"));
    EXPECT_EQ(settings->text(), QStringLiteral("&Vorgaben bearbeiten"));
}

TEST(GoldenLanguageFile, SourceBuildsTheKeptFile) {
    const QString data = QStringLiteral(KOLVU_LCF_TEST_DATA);
    QList<LcfSourceError> errors;
    const auto source =
        parseLcfSource(QString::fromUtf8(readFile(data + QStringLiteral("/golden-source.txt"))), &errors);
    ASSERT_TRUE(source) << (errors.isEmpty() ? "" : qPrintable(errors.first().message));
    const QByteArray built = buildLanguageFile({*source});
    const QByteArray golden = readFile(data + QStringLiteral("/golden.lcf"));
    EXPECT_EQ(built.toHex(), golden.toHex());

    int result = 0;
    const auto lcf = TLcf::fromBytes(golden, LanguageEnglish, &result);
    ASSERT_TRUE(lcf);
    EXPECT_EQ(lcf->text(64728), QStringLiteral("Kolvu cannot be started twice\r\non the same computer!"));
    const auto entries = lcf->formEntries(QStringLiteral("TFRMSAMPLE"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(2).component, QStringLiteral("DBGrid1"));
    EXPECT_EQ(entries->at(2).propertyPath, QStringLiteral("Columns<0>.Title.Caption"));
}

} // namespace
} // namespace kolvu::test
