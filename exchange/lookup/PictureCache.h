#pragma once
// The picture cache: the folder "JPG" in the data folder, one JPEG file per code,
// shared by every computer that uses the data folder.

#include <QString>

namespace kolvu {

class CoverPicture;

namespace PictureCache {

// The folder with its final "/", made when missing; empty (with *error) when it
// cannot be made or the data folder is unknown.
QString folder(QString* error = nullptr);
// The code as it names a file: upper case, and only when it holds nothing but
// digits and "X" (at most 20); empty otherwise, so that no code reaches outside
// the folder.
QString fileCode(const QString& code);
// Why a code names no file, for the user.
QString refusedCodeText(const QString& code);
// folder + fileCode + ".jpg"; empty when the code names no file or the folder is missing.
QString fileFor(const QString& code);
// Saves the picture under the code; false with *error (a code that names no
// file, a folder or file that cannot be written). Nothing half-written is left.
bool store(const CoverPicture& picture, const QString& code, QString* error = nullptr);

// ---- Reading ------------------------------------------------------------------
// The folder with its final "/" when it exists; empty otherwise (nothing is made).
QString existingFolder();
// The code as a cover file may be named by it: upper case, and only when it holds
// nothing but digits, letters and "-" (at most 20), so that it stays inside the
// folder; empty otherwise. Covers written elsewhere carry such names too.
QString readableCode(const QString& code);
// The cover of the code in the folder (ending with "/"): the file named by the
// upper-cased code, else one whose name differs from it only in case (caches
// filled on other systems); empty when there is none or the code names no file.
QString findFile(const QString& folder, const QString& code);

} // namespace PictureCache
} // namespace kolvu
