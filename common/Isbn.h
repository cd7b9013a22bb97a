#pragma once
// ISBN and EAN-13 arithmetic shared by the catalogue, the imports and the lookups.
// A routine that meets a non-digit where it sums digits, or a code too short for
// the digits it reads, gives std::nullopt.

#include <QString>
#include <optional>

namespace kolvu {

// The text reduced to the characters 0 to 9, "X" and "x", in their order.
QString IsbnCharsOnly(const QString& text);

// EAN-13 check digit over the first twelve digits (weights 1 and 3).
std::optional<QString> Ean13CheckDigit(const QString& code);

// ISBN-10 check character over the first nine digits (weights 1 to 9, mod 11, "X" for 10).
std::optional<QString> Isbn10CheckDigit(const QString& code);

// The next code: the first twelve digits plus one, with its check digit, as
// thirteen digits (leading zeros kept). "" for a code shorter than twelve
// characters and for 999999999999, which has no successor of thirteen digits.
std::optional<QString> NextEan13(const QString& code);

// "978", the first nine digits and the EAN-13 check digit. Hyphens and blanks
// are dropped first; a text that then is already an ISBN-13 (13 digits
// beginning "978" or "979") comes back as those digits, and one of fewer than
// nine characters comes back unchanged.
std::optional<QString> Isbn10ToIsbn13(const QString& isbn);

// Characters 4 to 12 with a new ISBN-10 check character. Hyphens and blanks are
// dropped first; fewer than twelve characters come back unchanged. Only the
// prefix "978" has an ISBN-10: any other prefix ("979", an EAN) gives "".
std::optional<QString> Isbn13ToIsbn10(const QString& ean);

} // namespace kolvu
