#include "media/pages/ZazudUroduLayouts.h"

#include <QXmlStreamReader>

namespace {

// A path may hold an apostrophe or an ampersand; inside a single-quoted
// attribute they must not end the value or start an entity.
QString attribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // Written as they are, XML would read these back as blanks.
        case '\t': out += QStringLiteral("&#9;"); break;
        case '\n': out += QStringLiteral("&#10;"); break;
        case '\r': out += QStringLiteral("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

clsZazudUroduLayoutOBJs &clsZazudUroduLayout::OBJs()
{
    if (!m_objs)
        m_objs.emplace();
    return *m_objs;
}

const clsZazudUroduLayoutOBJs &clsZazudUroduLayout::OBJs() const
{
    if (!m_objs)
        m_objs.emplace();
    return *m_objs;
}

bool clsZazudUroduLayouts::LerXML(const QString &text)
{
    clsZazudUroduLayouts parsed;
    QXmlStreamReader xml(text);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            clsZazudUroduLayout &layout = parsed.Adicionar();
            // A non-numeric id reads as 0, as a numeric conversion of text does.
            layout.Num_Layout = xml.attributes().value(QStringLiteral("id")).toString().trimmed().toInt();
            while (xml.readNextStartElement()) {
                clsZazudUroduLayoutOBJ &obj = layout.OBJs().Adicionar();
                obj.Caminho = xml.attributes().value(QStringLiteral("caminho")).toString();
                xml.skipCurrentElement();
            }
        }
    }
    // Read to the end so that a fault after the last page also counts.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return false;
    *this = parsed;
    return true;
}

QString clsZazudUroduLayouts::Texto() const
{
    QString text = QStringLiteral("<layoutsdeimpressao>");
    for (const clsZazudUroduLayout &layout : *this) {
        text += QStringLiteral("<layout id='") + QString::number(layout.Num_Layout) + QStringLiteral("'>");
        for (const clsZazudUroduLayoutOBJ &obj : layout.OBJs())
            text += QStringLiteral("<obj caminho='") + attribute(obj.Caminho) + QStringLiteral("'/>");
        text += QStringLiteral("</layout>");
    }
    return text + QStringLiteral("</layoutsdeimpressao>");
}

bool clsZazudUroduLayouts::isUndefined(const QString &caminho)
{
    return caminho.compare(QStringLiteral("UNDEFINED"), Qt::CaseInsensitive) == 0;
}
