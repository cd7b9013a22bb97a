// The three forms in English: their captions, pages, grid titles and buttons.

#include "tests/catalogue/CatalogueFixture.h"

#include "common/Translate.h"
#include "platform/ui/data/DBGrid.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace kolvu::test {
namespace {

class CatalogueLanguageTest : public CatalogueTest {};

TEST_F(CatalogueLanguageTest, TheFormsSpeakEnglish) {
    // The language is chosen by start before any of the three forms is shown. Each form is then
    // checked on its window title, a tab text, a grid column title and a button or status text.
    start(LanguageEnglish);
    showAndActivate(authors());
    TfrmAutor& a = authors();
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Authors"));
    EXPECT_EQ(a.PageControl1->tabText(2), QStringLiteral("Books"));
    EXPECT_EQ(a.DBGrid1->columnTitle(1), QStringLiteral("First name"));
    EXPECT_EQ(a.RxDBGrid1->columnTitle(3), QStringLiteral("Inv. no."));
    EXPECT_EQ(a.Button2->text(), QStringLiteral("&Cancel"));

    showAndActivate(publishers());
    TfrmVerlag& p = publishers();
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Publishers"));
    EXPECT_EQ(p.PageControl1->tabText(3), QStringLiteral("Authors"));
    EXPECT_EQ(p.RxDBGrid2->columnTitle(0), QStringLiteral("Inventory no."));
    // The count in the status text is the number of publishers. The publishers tests find two of
    // them after a plain start.
    EXPECT_EQ(p.statusText->text(), QStringLiteral("Record 1 of 2"));

    // Unlike the other two forms, the media-types form is shown non-modally. The test waits until
    // its window is exposed before reading any text from it.
    mediaTypes().showNonModal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mediaTypes()));
    TfrmMedientyp& m = mediaTypes();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Media types"));
    EXPECT_EQ(m.DBGrid1->columnTitle(3), QStringLiteral("Loan period"));
    EXPECT_EQ(m.DeleteRows->text(), QStringLiteral("&Delete the marked rows"));
}

} // namespace
} // namespace kolvu::test
