#pragma once

#include <QFont>
#include <QString>

namespace shell {

// A font by family and pixel height; families that are not installed fall back to the
// desktop's own through fontconfig.
inline QFont pixelFont(const QString& family, int pixelHeight, bool bold = false, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace shell
