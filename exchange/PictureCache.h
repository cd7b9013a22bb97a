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

} // namespace PictureCache
} // namespace kolvu
