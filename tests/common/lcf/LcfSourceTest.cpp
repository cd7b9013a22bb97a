// The readable source format of language files.

#include "tools/lcfgen/LcfSource.h"
#include "common/Lcf.h"

#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

TEST(LcfSource, ReadsSectionsEscapesAndContinuedLines) {
    const QString text = QStringLiteral("# comment\n"
                                        "[language]\n"
                                        "id = 1033\r\n"
                                        "[form TomMain]\n"
                                        "  Button1.Caption = &Quit  \n"
                                        "DBGrid1.Columns<0>.Title.Caption = Title\n"
                                        "[strings]\n"
                                        "64595 = Searched:\\s\n"
                                        "64634 = \\s  *** WARNING ***\\r\\n\\\n"
                                        "        Are you sure? \\\n"
                                        "        Yes, \\\\ and # stay\n"
                                        "64700 = a\\tb = c\n");
    QList<LcfSourceError> errors;
    const auto source = parseLcfSource(text, &errors);
    ASSERT_TRUE(source) << qPrintable(errors.value(0).message);
    EXPECT_EQ(source->languageId, 1033);
    // The trailing blank is kept only because it is written as \s; literal trailing blanks are
    // trimmed, as on the Button1 line.
    EXPECT_EQ(source->strings.value(64595), QStringLiteral("Searched: "));
    EXPECT_EQ(source->strings.value(64634),
              QStringLiteral("   *** WARNING ***\r\nAre you sure? Yes, \\ and # stay"));
    EXPECT_EQ(source->strings.value(64700), QStringLiteral("a\tb = c"));
    ASSERT_EQ(source->forms.size(), 1);
    EXPECT_EQ(source->forms.first().className, QStringLiteral("TomMain"));
    const auto& entries = source->forms.first().entries;
    ASSERT_EQ(entries.size(), 2);
    // The first dot of a form key becomes the dash the stored key uses; later dots, as in the grid
    // column path, are kept.
    EXPECT_EQ(entries.at(0).first, QByteArray("Button1-Caption"));
    EXPECT_EQ(entries.at(0).second, QStringLiteral("&Quit"));
    EXPECT_EQ(entries.at(1).first, QByteArray("DBGrid1-Columns<0>.Title.Caption"));
}

struct SourceError {
    const char* name;
    const char* text;
    int line;
    const char* message;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const SourceError& c, std::ostream* os) {
    *os << c.name;
}

class SourceErrorTest : public ::testing::TestWithParam<SourceError> {};

TEST_P(SourceErrorTest, NamesTheLine) {
    const SourceError& c = GetParam();
    QList<LcfSourceError> errors;
    EXPECT_FALSE(parseLcfSource(QString::fromUtf8(c.text), &errors));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.first().line, c.line);
    EXPECT_TRUE(errors.first().message.contains(QString::fromUtf8(c.message)))
        << qPrintable(errors.first().message);
}

// Duplicate string ids, form keys and form class names are all refused, the last two compared
// without regard to case (B.Caption against b.caption, TA against ta). A form key needs a dot and
// no dash in its path, since the dash separates the stored key. The last argument names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceErrorTest,
    ::testing::Values(
        SourceError{"UnknownEscape", "[language]\nid = 1033\n[strings]\n1 = a\\q\n", 4, "unknown escape"},
        SourceError{"NoEquals", "[language]\nid = 1033\n[strings]\n64595 Searched\n", 4, "key = text"},
        SourceError{"IdTooLarge", "[language]\nid = 1033\n[strings]\n70000 = x\n", 4, "no string-table id"},
        SourceError{"IdTwice", "[language]\nid = 1033\n[strings]\n1 = a\n1 = b\n", 5, "twice"},
        SourceError{"KeyTwiceInAForm", "[language]\nid = 1033\n[form TA]\nB.Caption = a\nb.caption = b\n", 5,
                    "twice"},
        SourceError{"FormTwice", "[language]\nid = 1033\n[form TA]\n[form ta]\n", 4, "twice"},
        SourceError{"TextOutsideASection", "x = 1\n[language]\nid = 1033\n", 1, "outside"},
        SourceError{"UnknownSection", "[language]\nid = 1033\n[other]\n", 3, "unknown section"},
        SourceError{"KeyWithoutProperty", "[language]\nid = 1033\n[form TA]\nButton1 = a\n", 4,
                    "Component.Property"},
        SourceError{"PathWithADash", "[language]\nid = 1033\n[form TA]\nButton1.Cap-tion = a\n", 4,
                    "Component.Property"},
        SourceError{"BadLanguageId", "[language]\nid = english\n", 2, "language id"},
        SourceError{"NoLanguage", "[strings]\n1 = a\n", 0, "no [language]"}),
    [](const ::testing::TestParamInfo<SourceError>& info) { return std::string(info.param.name); });

// Two parsed sources are merged into one file, and each source's place in the list becomes its
// language position, so French is 1. A text one language lacks is not filled from another. The TA
// resource exists for French but holds no entry, because its one entry has only an English text.
TEST(LcfSource, SeveralSourcesShareOneFile) {
    QList<LcfSourceError> errors;
    const auto english = parseLcfSource(QStringLiteral("[language]\nid = 1033\n[strings]\n1 = one\n2 = two\n"
                                                       "[form TA]\nB.Caption = Quit\n"),
                                        &errors);
    const auto french = parseLcfSource(QStringLiteral("[language]\nid = 1036\n[strings]\n1 = un\n"), &errors);
    ASSERT_TRUE(english && french);
    const QByteArray file = buildLanguageFile({*english, *french});
    int result = 0;
    const auto fr = TLcf::fromBytes(file, 1036, &result);
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->position(), 1);
    EXPECT_EQ(fr->text(1), QStringLiteral("un"));
    EXPECT_EQ(fr->text(2), std::nullopt);
    EXPECT_EQ(fr->formEntries(QStringLiteral("TA"))->size(), 0);
    const auto en = TLcf::fromBytes(file, 1033, &result);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->text(2), QStringLiteral("two"));
    EXPECT_EQ(en->formEntries(QStringLiteral("TA"))->size(), 1);
}

// Placeholders come back sorted, not in written order, and bare digits count as none.
TEST(LcfSource, PlaceholdersAreCompared) {
    EXPECT_EQ(lcfPlaceholders(QStringLiteral("#2# of #1#, %s")),
              (QStringList{QStringLiteral("#1#"), QStringLiteral("#2#"), QStringLiteral("%s")}));
    EXPECT_TRUE(lcfPlaceholders(QStringLiteral("Record 1 of 2")).isEmpty());
}

} // namespace
} // namespace kolvu::test
