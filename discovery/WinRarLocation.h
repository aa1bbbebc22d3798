#pragma once

#include <string>

// The directory to which "\winrar\winrar.exe" is appended to reach WinRAR: the registry's
// Program Files directory in the program's 32-bit view, or, when WinRAR is not there and
// that directory is the "(x86)" one, the directory of the same name without it. When
// neither holds WinRAR, the registry's value unchanged. Registry errors pass through.
std::string LocateWinRar();

// The same choice for a given registry value, with WinRAR looked for on disk.
std::string chooseWinRarBaseDir(const std::string& programFilesDir);

// The WinRAR program below a base directory.
std::string winRarProgram(const std::string& baseDir);
