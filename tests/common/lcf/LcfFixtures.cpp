/*
 * Builds language files in memory and prepares the surroundings the translation tests need.
 * LcfFixture::build hands LcfWriter a header, then one resource per string id in ascending order,
 * then one per form class in name order, then the extra resources, and gets back the module image.
 * LanguageFolder makes a temporary directory the language folder and receives that image through
 * write. On destruction it unloads any loaded file and clears the folder setting.
 */
#include "tests/common/lcf/LcfFixtures.h"

#include "common/Translate.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kolvu::test {

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        // Static because QApplication keeps using argc and argv after construction; the
        // application is never deleted and lasts until the process ends.
        static int argc = 1;
        static char name[] = "lcf_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

LcfFixture LcfFixture::english() {
    LcfFixture f;
    f.languages = {1033};
    f.strings[64728] = {QStringLiteral("Kolvu cannot run twice")};
    f.forms[QStringLiteral("TFRMFIXTURE")] = {{"Button1-Caption", {QStringLiteral("Quit")}}};
    return f;
}

QByteArray LcfFixture::build() const {
    QList<LcfWriter::Resource> resources;
    const QString headerName = codePages.isEmpty() ? QStringLiteral("LCHEADER") : QStringLiteral("LCHEADE2");
    resources.append({headerName, LcfWriter::headerResource(languages, flags, codePages)});
    for (auto it = strings.cbegin(); it != strings.cend(); ++it) {
        resources.append({QString::number(it.key()), LcfWriter::stringResource(it.value())});
    }
    for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
        resources.append({it.key(), LcfWriter::formResource(it.value(), int(languages.size()))});
    }
    resources.append(extra);
    return LcfWriter::moduleImage(resources);
}

LcfWriter::FormEntry englishEntry(const char* key, const QString& text) {
    // Two slots: none for the first language, the text for the second.
    return {QByteArray(key), {std::nullopt, text}};
}

LanguageFolder::LanguageFolder() {
    EXPECT_TRUE(m_dir.isValid());
    setLanguageFolder(m_dir.path());
}

LanguageFolder::~LanguageFolder() {
    unloadLanguageFile();
    setLanguageFolder(QString());
}

void LanguageFolder::write(const QByteArray& bytes, const QString& name) const {
    QFile file(m_dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace kolvu::test
