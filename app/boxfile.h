// A box saved to a file: the file is replaced whole or not at all. The bytes go to a new
// file in the same folder, reach the disk, and only then take the old one's name, so a
// failure or a crash midway leaves the old file as it was.
#pragma once

#include <string>

#include <QString>

// Writes bytes as the file at path (through a link, to the file it names), with the
// permission bits of the file it replaces, or those of a new file under the umask.
// Raises MessageError naming the file when it cannot; the old file then is untouched.
void SaveBoxFile(const QString& path, const std::string& bytes);
