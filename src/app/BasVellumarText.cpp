/*
 * Text helpers: SQL literal kinds and escaping, dates in the session's order, name initials, line
 * wrapping by font metrics, the comma-separated image tag, and keyword translation.
 * Session::current().languageIndex decides the date order and both keyword lookups; index 0 leaves
 * keywords as given. BuildImageTag and ImageTagField share one six-field layout: path, id, overlay
 * flag, video flag, crop "l|t|w|h", and original path. WrappedLine re-wraps the whole text on each
 * call and returns one line of the result.
 */
#include "app/BasVellumar.h"
#include "app/Session.h"

#include <QFontMetrics>
#include <QHash>
#include <QObject>
#include <QStringList>

namespace BasVellumar {

QString SqlDelimiter(const QString &kind, int dialect)
{
    Q_UNUSED(dialect) // ISO date literals take apostrophes on both engines
    const QString k = kind.toUpper();
    // The kind is compared case-insensitively; NÚMERO, BOOLEAN, empty or unknown kinds get no
    // delimiter.
    if (k == QStringLiteral("TEXTO") || k == QStringLiteral("DATA"))
        return QStringLiteral("'");
    return QString();
}

QString SqlKindOfType(QMetaType type)
{
    // Every integer and floating width folds into NÚMERO; any other type, e.g. a list, gives an
    // empty kind, which SqlDelimiter leaves undelimited.
    switch (type.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return QStringLiteral("NÚMERO");
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
        return QStringLiteral("DATA");
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar:
        return QStringLiteral("TEXTO");
    case QMetaType::Bool:
        return QStringLiteral("BOOLEAN");
    default:
        return QString();
    }
}

QString QuoteForSql(const QString &text)
{
    return DoubleApostrophes(text);
}

QString DoubleApostrophes(const QString &text)
{
    QString out = text;
    // Only apostrophes are touched: "d'água" becomes "d''água".
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString DecimalCommaToPoint(const QString &text)
{
    QString out = text;
    // Dots go first as group separators, then the comma becomes the point: "1.234,56" gives
    // "1234.56"; the other order would delete the new point.
    out.remove(QLatin1Char('.'));
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString FormatDateForLanguage(const QDate &date)
{
    // Index 1 puts the month first; every other index puts the day first.
    return date.toString(Session::current().languageIndex == 1 ? QStringLiteral("MM/dd/yyyy")
                                                                : QStringLiteral("dd/MM/yyyy"));
}

QVariant NullTo(const QVariant &value, const QVariant &fallback)
{
    return value.isNull() ? fallback : value;
}

QString NameInitials(const QString &name)
{
    // Connectives and every one-letter word are skipped, e.g. "maria da silva" gives "M. S. ",
    // with a trailing space; empty words from double spaces fall out by their size.
    static const QStringList skipped{QStringLiteral("DA"), QStringLiteral("DE"), QStringLiteral("DO"),
                                     QStringLiteral("DAS"), QStringLiteral("DOS")};
    QString out;
    const QStringList words = name.toUpper().split(QLatin1Char(' '));
    for (const QString &w : words) {
        if (w.size() > 1 && !skipped.contains(w))
            out += w.at(0) + QStringLiteral(". ");
    }
    return out;
}

QString WrappedLine(const QFontMetrics &canvas, const QString &text, int width, int lineNumber)
{
    // Line numbers start at 1; empty text, text starting with NUL, or a number below 1 gives an
    // empty string.
    if (text.isEmpty() || text.at(0).unicode() == 0 || lineNumber < 1)
        return QString();
    QStringList lines;
    QString normalised = text;
    // CRLF and lone CR are both turned into LF, so a CRLF pair does not become two breaks; an
    // empty paragraph still counts as one empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : normalised.split(QLatin1Char('\n'))) {
        QString rest = paragraph;
        if (rest.isEmpty())
            lines << QString();
        while (!rest.isEmpty()) {
            if (canvas.horizontalAdvance(rest) <= width) {
                lines << rest;
                break;
            }
            // Break after the last space that still fits; a word longer than
            // the width is cut where it stops fitting.
            int cut = -1;
            for (int i = 0; i < rest.size(); ++i) {
                if (rest.at(i) == QLatin1Char(' ') && canvas.horizontalAdvance(rest.left(i)) <= width)
                    cut = i;
            }
            // No space that fits, or only a space at position 0, means a hard cut taking at least
            // one character, so the loop always advances.
            if (cut <= 0) {
                int fit = 1;
                while (fit < rest.size() && canvas.horizontalAdvance(rest.left(fit + 1)) <= width)
                    ++fit;
                lines << rest.left(fit);
                rest = rest.mid(fit);
            } else {
                lines << rest.left(cut);
                // The space at the break is dropped, not carried to the next line.
                rest = rest.mid(cut + 1);
            }
        }
        // Wrapping stops once the asked line exists; a number past the last line gives an empty
        // string through value().
        if (lines.size() >= lineNumber)
            break;
    }
    return lines.value(lineNumber - 1);
}

QString BuildImageTag(const QString &path, const QVariant &imageId, bool overlay, bool video,
                      const QString &crop, const QString &originalPath)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // Example: path "a.jpg", id 5, overlay on, no video, no crop gives
    // "a.jpg,5,True,False,0|0|0|0," with an empty original path.
    return QStringList{path, imageId.toString(), flag(overlay), flag(video),
                       crop.isEmpty() ? QStringLiteral("0|0|0|0") : crop, originalPath}
        .join(QLatin1Char(','));
}

void BuildImageTag(QObject *imageControl, const QString &path, const QVariant &imageId, bool overlay,
                   bool video, const QString &crop, const QString &originalPath)
{
    // A null control is ignored.
    if (imageControl)
        imageControl->setProperty("tag", BuildImageTag(path, imageId, overlay, video, crop, originalPath));
}

QString ImageTagField(const QString &tag, const QString &field)
{
    const QStringList parts = tag.isEmpty() ? QStringList() : tag.split(QLatin1Char(','));
    const QString name = field.toUpper();
    // A missing flag reads False; any text except FALSE or FALSO, in any case, reads True.
    const auto flag = [&](int index) {
        if (index >= parts.size())
            return QStringLiteral("False");
        const QString v = parts.at(index).toUpper();
        return (v == QStringLiteral("FALSE") || v == QStringLiteral("FALSO")) ? QStringLiteral("False")
                                                                              : QStringLiteral("True");
    };
    if (name == QStringLiteral("PATH"))
        return parts.value(0);
    if (name == QStringLiteral("ID"))
        return parts.value(1);
    if (name == QStringLiteral("APLIQUE"))
        return flag(2);
    if (name == QStringLiteral("VIDEO"))
        return flag(3);
    // CORTE returns the whole crop text, or "0" when the tag has no crop field.
    if (name == QStringLiteral("CORTE"))
        return parts.size() > 4 ? parts.at(4) : QStringLiteral("0");
    static const QStringList cropParts{QStringLiteral("CORTEL"), QStringLiteral("CORTET"),
                                       QStringLiteral("CORTEW"), QStringLiteral("CORTEH")};
    // CORTEL to CORTEH pick parts 0 to 3 of the crop, e.g. "10|20|300|200" with CORTEW gives
    // "300"; a crop without exactly four parts gives an empty string.
    const int cropIndex = cropParts.indexOf(name);
    if (cropIndex >= 0) {
        if (parts.size() <= 4)
            return QStringLiteral("0");
        const QStringList rect = parts.at(4).split(QLatin1Char('|'));
        return rect.size() == 4 ? rect.at(cropIndex) : QString();
    }
    if (name == QStringLiteral("PATH_ORIGINAL"))
        return parts.value(5);
    return QString();
}

QString Retorna_em_Português(const QString &word)
{
    // Index 0 returns the word unchanged; otherwise the upper-cased word is looked up, and an
    // unmapped word gives an empty string.
    if (Session::current().languageIndex == 0)
        return word;
    static const QHash<QString, QString> map{
        {QStringLiteral("EXAM"), QStringLiteral("EXAME")},
        {QStringLiteral("EXAMEN"), QStringLiteral("EXAME")},
        {QStringLiteral("PRINT"), QStringLiteral("IMPRESSAO")},
        {QStringLiteral("IMPRESSION"), QStringLiteral("IMPRESSAO")},
        {QStringLiteral("PERMISSION"), QStringLiteral("PERMISSAO")},
        {QStringLiteral("PERMISSAO"), QStringLiteral("PERMISSAO")},
        {QStringLiteral("BACKUP"), QStringLiteral("BACKUP")},
        {QStringLiteral("DIRECTORY"), QStringLiteral("DIRETORIOS")},
        {QStringLiteral("OBLIGATORIES FIELDS"), QStringLiteral("CAMPOS OBRIGATORIOS")},
        {QStringLiteral("CAMPOS OBLIGATORIOS"), QStringLiteral("CAMPOS OBRIGATORIOS")},
        {QStringLiteral("OBLIGATORY FIELD"), QStringLiteral("CAMPOS OBRIGATORIOS")},
        {QStringLiteral("INTERNET"), QStringLiteral("INTERNET")},
        {QStringLiteral("LABORATORY"), QStringLiteral("LABORATORIO")},
        {QStringLiteral("LABORATORIO"), QStringLiteral("LABORATORIO")},
        {QStringLiteral("PRINT REPORT"), QStringLiteral("IMPRIMIR LAUDO")},
        {QStringLiteral("IMPRIMIR LAUDO"), QStringLiteral("IMPRIMIR LAUDO")},
        {QStringLiteral("ONLY ONE EXAM TYPE"), QStringLiteral("UNICO TIPO DE EXAME")},
        {QStringLiteral("UNICO TIPO DE EXAMEN"), QStringLiteral("UNICO TIPO DE EXAME")},
        {QStringLiteral("COLPOSCOPICO"), QStringLiteral("COLPOSCÓPICO")},
        {QStringLiteral("COLPOSCOPIC"), QStringLiteral("COLPOSCÓPICO")},
        {QStringLiteral("ANÁTOMO PATOLOGIA"), QStringLiteral("ANÁTOMO PATOLÓGICO")},
        {QStringLiteral("ANATOMIC PATHOLOGY"), QStringLiteral("ANÁTOMO PATOLÓGICO")},
        {QStringLiteral("COLPOCITOLÓGICO"), QStringLiteral("COLPOCITOLÓGICO")},
        {QStringLiteral("COLPOCITOLOGIC"), QStringLiteral("COLPOCITOLÓGICO")},
        {QStringLiteral("EXTRA"), QStringLiteral("EXTRA")},
        {QStringLiteral("CITOLÓGICO"), QStringLiteral("CITOPATOLÓGICO")},
        {QStringLiteral("CITOPATHOLOGYC"), QStringLiteral("CITOPATOLÓGICO")},
    };
    // Portuguese keys are listed mapping to themselves, so a word already in Portuguese still
    // resolves when another language is active.
    return map.value(word.toUpper());
}

QString Retorna_em_Outra_Língua(const QString &word)
{
    const int language = Session::current().languageIndex;
    if (language == 0)
        return word;
    struct Pair { const char *pt; const char *en; const char *es; };
    // The English and Spanish keywords are those Retorna_em_Português maps back.
    static const Pair pairs[] = {
        {"EXAME PADRAO", "DEFAULT EXAM", "EXAMEN PADRON"},
        {"EXAMECRITERIO", "EXAMCRITERION", "EXAMENCRITERIO"},
        {"EXAME", "EXAM", "EXAMEN"},
        {"IMPRESSAO", "PRINT", "IMPRESSION"},
        {"DIRETORIOS", "DIRECTORY", "DIRECTORY"},
        {"CAMPOS OBRIGATORIOS", "OBLIGATORY FIELD", "CAMPOS OBLIGATORIOS"},
        {"INTERNET", "INTERNET", "INTERNET"},
        {"LABORATORIO", "LABORATORY", "LABORATORIO"},
        {"IMPRIMIR LAUDO", "PRINT REPORT", "IMPRIMIR LAUDO"},
        {"UNICO TIPO DE EXAME", "ONLY ONE EXAM TYPE", "UNICO TIPO DE EXAMEN"},
    };
    const QString upper = word.toUpper();
    for (const Pair &p : pairs)
        if (upper == QString::fromUtf8(p.pt))
            return QString::fromUtf8(language == 1 ? p.en : p.es);
    return QString();
}

} // namespace BasVellumar
