#pragma once
// Making a file or folder that not even root may change, for tests of unwritable data.

#include <QString>

namespace kolvu::test {

// Sets or clears the immutable flag of a file or folder; false where the file
// system or the process may not (the test then has no way to make it unwritable).
bool setImmutable(const QString& path, bool on);

} // namespace kolvu::test
