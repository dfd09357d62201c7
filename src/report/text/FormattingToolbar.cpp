/*
 * Builds the toolbar of eleven keyed formatting buttons whose icons are painted at run time. Each
 * button is stored in m_actions under its key, and triggering it emits keyTriggered with that key,
 * so users of the toolbar deal only in keys. The four alignment buttons share one action group.
 * The constructor leaves every formatting button disabled, so a caller must switch them on with
 * setKeysEnabled before they can be used. Lookups by a key that was never added find no action and
 * are quietly ignored.
 */
#include "report/text/FormattingToolbar.h"

#include "app/StringTable.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QPixmap>

namespace {

// Small pictures drawn here, so the toolbar needs no picture files.
QIcon letterIcon(const QString &letter, bool bold, bool italic, bool underline, const QColor &color = Qt::black)
{
    // Draws one letter, centred in a transparent 20x20 pixmap, with the bold, italic and underline
    // flags set on the font.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(15);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(color);
    p.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

QIcon alignmentIcon(Qt::Alignment alignment)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1.5));
    // Five strokes at y = 4, 7, 10, 13 and 16. With centred alignment the 10-wide stroke starts at
    // x = 2 + 3 = 5 and ends at 15. With right alignment it starts at 18 - 10 = 8 and ends at 18.
    // Justify makes every stroke 16 wide.
    const int widths[] = {16, 10, 16, 12, 16};
    for (int i = 0; i < 5; ++i) {
        int w = alignment == Qt::AlignJustify ? 16 : widths[i];
        int x = 2;
        if (alignment == Qt::AlignHCenter)
            x = 2 + (16 - w) / 2;
        else if (alignment == Qt::AlignRight)
            x = 18 - w;
        const int y = 3 + i * 3 + 1;
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pixmap);
}

QIcon sizeIcon(bool larger)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(larger ? 15 : 10);
    font.setBold(true);
    p.setFont(font);
    // The "A" fills the left 14 pixels. A short bar from x 14 to 19 sits beside it, and for the
    // larger icon a vertical bar at x 16 crosses it to make a plus.
    p.drawText(QRect(0, 0, 14, 20), Qt::AlignCenter, QStringLiteral("A"));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(14, 5, 19, 5);
    if (larger)
        p.drawLine(16, 3, 16, 8);
    return QIcon(pixmap);
}

QIcon colourIcon()
{
    QPixmap pixmap = letterIcon(QStringLiteral("A"), true, false, false).pixmap(20, 20);
    QPainter p(&pixmap);
    // A red bar over rows 16 to 18, under the bold "A".
    p.fillRect(QRect(3, 16, 14, 3), QColor(200, 30, 30));
    return QIcon(pixmap);
}

} // namespace

FormattingToolbar::FormattingToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setIconSize(QSize(20, 20));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_alignment = new QActionGroup(this);
    // With ExclusiveOptional, at most one alignment is checked, and clicking the checked one
    // unchecks it, so a state with no alignment pressed stays possible.
    m_alignment->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    addKeyed(QStringLiteral("NEGRITO"), letterIcon(QStringLiteral("N"), true, false, false), QStringLiteral("N"), st(Str::Bold), true);
    addKeyed(QStringLiteral("ITÁLICO"), letterIcon(QStringLiteral("I"), false, true, false), QStringLiteral("I"), st(Str::Italic), true);
    addKeyed(QStringLiteral("SUBLINHADO"), letterIcon(QStringLiteral("S"), false, false, true), QStringLiteral("S"), st(Str::Underline), true);
    addSeparator();
    addKeyed(QStringLiteral("AL_ESQUERDA"), alignmentIcon(Qt::AlignLeft), QStringLiteral("E"), st(Str::AlignLeft), true);
    addKeyed(QStringLiteral("AL_CENTRALIZADO"), alignmentIcon(Qt::AlignHCenter), QStringLiteral("C"), st(Str::AlignCenter), true);
    addKeyed(QStringLiteral("AL_DIREITA"), alignmentIcon(Qt::AlignRight), QStringLiteral("D"), st(Str::AlignRight), true);
    addKeyed(QStringLiteral("AL_JUSTIFICADO"), alignmentIcon(Qt::AlignJustify), QStringLiteral("J"), st(Str::Justify), true);
    // The group takes the actions back out of m_actions by key, so these keys must match the ones
    // passed to addKeyed above.
    for (const char *key : {"AL_ESQUERDA", "AL_CENTRALIZADO", "AL_DIREITA", "AL_JUSTIFICADO"})
        m_alignment->addAction(action(QString::fromUtf8(key)));
    addSeparator();
    addKeyed(QStringLiteral("LETRA_TIPO"), letterIcon(QStringLiteral("F"), false, false, false), QStringLiteral("F"), st(Str::Font));
    addKeyed(QStringLiteral("LETRA_COR"), colourIcon(), QStringLiteral("Cor"), st(Str::FontColour));
    addKeyed(QStringLiteral("LETRA_MAIOR"), sizeIcon(true), QStringLiteral("A+"), st(Str::FontLarger));
    addKeyed(QStringLiteral("LETRA_MENOR"), sizeIcon(false), QStringLiteral("A-"), st(Str::FontSmaller));
    // Every formatting button starts disabled.
    setKeysEnabled(formattingKeys(), false);
}

QStringList FormattingToolbar::formattingKeys()
{
    return {QStringLiteral("NEGRITO"),     QStringLiteral("ITÁLICO"),         QStringLiteral("SUBLINHADO"),
            QStringLiteral("AL_ESQUERDA"), QStringLiteral("AL_CENTRALIZADO"), QStringLiteral("AL_DIREITA"),
            QStringLiteral("AL_JUSTIFICADO"), QStringLiteral("LETRA_TIPO"),   QStringLiteral("LETRA_COR"),
            QStringLiteral("LETRA_MAIOR"), QStringLiteral("LETRA_MENOR")};
}

QAction *FormattingToolbar::addKeyed(const QString &key, const QIcon &icon, const QString &text, const QString &toolTip,
                                     bool checkable)
{
    QAction *a = addAction(icon, text);
    a->setObjectName(key);
    a->setToolTip(toolTip);
    a->setCheckable(checkable);
    // A duplicate key replaces the hash entry. The earlier button stays on the toolbar and still
    // emits its key, but action() no longer finds it.
    m_actions.insert(key, a);
    // The key is captured by value, so the signal carries the key this button was added under.
    connect(a, &QAction::triggered, this, [this, key] { Q_EMIT keyTriggered(key); });
    return a;
}

bool FormattingToolbar::isPressed(const QString &key) const
{
    const QAction *a = action(key);
    // Returns false for an unknown key and for a button that is not checkable.
    return a && a->isChecked();
}

void FormattingToolbar::setPressed(const QString &key, bool pressed)
{
    if (QAction *a = action(key))
        a->setChecked(pressed);
}

void FormattingToolbar::setKeysEnabled(const QStringList &keys, bool enabled)
{
    for (const QString &key : keys)
        if (QAction *a = action(key))
            a->setEnabled(enabled);
}
