/*
 * Maps a layout setting or a screen height to one of three layout types, and derives the type's
 * width, height and picture names from it.
 */
#include "app/startup/ScreenLayout.h"

int ScreenLayout::typeFor(const QString &setting, int screenHeight)
{
    bool numeric = false;
    const int forced = setting.trimmed().toInt(&numeric);
    // A number from 0 to 2 forces the type. Anything else, such as "PADRAO" or "3", falls back to
    // the height: 599 gives 0, 700 gives 1, and 768 gives 2.
    if (numeric && forced >= 0 && forced <= 2)
        return forced;
    if (screenHeight < 600)
        return 0;
    if (screenHeight < 768)
        return 1;
    return 2;
}

int ScreenLayout::widthOf(int type)
{
    return type == 0 ? 640 : type == 1 ? 800 : 1024;
}

int ScreenLayout::heightOf(int type)
{
    return type == 0 ? 480 : type == 1 ? 600 : 768;
}

// A type outside 0 to 2 becomes 2, so widthOf and heightOf only ever see the three known types.
ScreenLayout::ScreenLayout(int type)
    : m_type(type < 0 || type > 2 ? 2 : type)
{
}

QString ScreenLayout::pictureName(const QString &stem) const
{
    return stem + QString::number(width()) + QStringLiteral(".jpg");
}
