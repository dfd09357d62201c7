#pragma once

#include <QString>

// The three interface layout types: 0 (640 x 480), 1 (800 x 600), 2 (1024 x 768).
// Pictures that depend on the layout carry its width in their names.
class ScreenLayout
{
public:
    // "PADRAO" (or empty) classifies by the screen height; "0", "1" or "2" force a type.
    static int typeFor(const QString &setting, int screenHeight);
    static int widthOf(int type);
    static int heightOf(int type);

    explicit ScreenLayout(int type = 2);
    int type() const { return m_type; }
    int width() const { return widthOf(m_type); }
    int height() const { return heightOf(m_type); }
    // Picture name for this layout, e.g. "Entrada" -> "Entrada1024.jpg".
    QString pictureName(const QString &stem) const;

private:
    int m_type;
};
