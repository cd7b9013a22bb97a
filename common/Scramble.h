#pragma once
// The reversible scrambling of stored values that the program has always used.

#include <QString>

namespace kolvu {

// Each character combined by exclusive-or with the character at the same
// position of a fixed 144-character table (the table repeats for longer texts);
// the result has the input's length, and scrambling twice gives the input back.
// The table holds only values 1 to 31, so a character from U+0020 up never
// becomes NUL and a valid UTF-16 text stays valid.
// It hides nothing from anyone who has the program: passwords are stored with
// hashPassword (common/PasswordHash.h), never with this.
QString ScrambleString(const QString& text);

// The settings password as older databases hold it: each character combined by
// exclusive-or with one fixed mask of 0x80 or above, so that no ASCII character
// becomes NUL; the result has the input's length and scrambling twice
// gives the input back. Only read: such a value is accepted once and then
// replaced by a hash.
QString ScrambleSettingsPassword(const QString& text);

} // namespace kolvu
