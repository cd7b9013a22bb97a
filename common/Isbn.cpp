/*
 * Digit arithmetic for ISBN-10 and EAN-13. The check routines read a fixed count of leading digits
 * through digits<N>. The conversions strip hyphens and blanks, then build the other form with a
 * fresh check character.
 */
#include "common/Isbn.h"

#include "common/TextRoutines.h"

#include <array>

namespace kolvu {

namespace {

// The first count characters as digits; std::nullopt when one is not a digit or the text is too short.
template <std::size_t N> std::optional<std::array<int, N>> digits(const QString& code) {
    // Characters past the first N are not examined, so a longer text passes when its first N are
    // digits.
    if (code.size() < static_cast<qsizetype>(N)) {
        return std::nullopt;
    }
    std::array<int, N> d{};
    for (std::size_t i = 0; i < N; ++i) {
        const QChar c = code[static_cast<qsizetype>(i)];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        d[i] = c.unicode() - '0';
    }
    return d;
}

// Hyphens and blanks as people write ISBNs.
QString withoutSeparators(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('-'));
    out.remove(QLatin1Char(' '));
    return out;
}

} // namespace

QString IsbnCharsOnly(const QString& text) {
    QString out;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('X') ||
            c == QLatin1Char('x')) {
            out += c;
        }
    }
    return out;
}

std::optional<QString> Ean13CheckDigit(const QString& code) {
    const auto d = digits<12>(code);
    if (!d) {
        return std::nullopt;
    }
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        // Even indexes weigh 1 and odd ones 3. For 978030640615 the sum is 93, the remainder 3,
        // and the check digit 7.
        sum += (i % 2 == 0) ? (*d)[i] : 3 * (*d)[i];
    }
    const int r = sum % 10;
    return QString::number(r == 0 ? 0 : 10 - r);
}

std::optional<QString> Isbn10CheckDigit(const QString& code) {
    const auto d = digits<9>(code);
    if (!d) {
        return std::nullopt;
    }
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        sum += (*d)[i] * static_cast<int>(i + 1);
    }
    // For 030640615 the weighted sum is 145, and 145 mod 11 gives "2"; a remainder of 10 gives
    // "X".
    const int r = sum % 11;
    return r == 10 ? QStringLiteral("X") : QString::number(r);
}

std::optional<QString> NextEan13(const QString& code) {
    // The length test comes before the digit test, so a short code gives "" even when it holds
    // non-digits.
    if (code.size() < 12) {
        return QString();
    }
    if (!digits<12>(code)) {
        return std::nullopt;
    }
    const qint64 next = code.left(12).toLongLong() + 1;
    if (next > 999999999999LL) {
        return QString();
    }
    // The padding keeps leading zeros: 000000000009 becomes 000000000010, whose check digit is 9,
    // giving 0000000000109.
    const QString twelve = QStringLiteral("%1").arg(next, 12, 10, QLatin1Char('0'));
    const auto check = Ean13CheckDigit(twelve);
    return twelve + *check;
}

std::optional<QString> Isbn10ToIsbn13(const QString& isbn) {
    const QString clean = withoutSeparators(isbn);
    // Fewer than nine characters after stripping return the argument as given, separators
    // included.
    if (clean.size() < 9) {
        return isbn;
    }
    if (clean.size() == 13 && IsAllDigits(clean) &&
        (clean.startsWith(QLatin1String("978")) || clean.startsWith(QLatin1String("979")))) {
        return clean;
    }
    // The old check character is dropped: 0-306-40615-2 gives 978030640615 plus check digit 7. A
    // non-digit among the nine gives std::nullopt.
    const QString twelve = QStringLiteral("978") + clean.left(9);
    const auto check = Ean13CheckDigit(twelve);
    if (!check) {
        return std::nullopt;
    }
    return twelve + *check;
}

std::optional<QString> Isbn13ToIsbn10(const QString& ean) {
    const QString clean = withoutSeparators(ean);
    if (clean.size() < 12) {
        return ean;
    }
    // For any other prefix, a non-digit in the first twelve characters gives std::nullopt; twelve
    // digits give "".
    if (!clean.startsWith(QLatin1String("978"))) {
        if (!digits<12>(clean)) {
            return std::nullopt;
        }
        return QString();
    }
    const QString nine = clean.mid(3, 9);
    const auto check = Isbn10CheckDigit(nine);
    if (!check) {
        return std::nullopt;
    }
    return nine + *check;
}

} // namespace kolvu
