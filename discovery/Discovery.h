#pragma once

#include <QString>

// Where the user's browser fetches WinRAR when it is not installed: the maker's web server.
QString winRarDownloadAddress();
