/*
 * Reads and writes the text of CSV files: decode turns file bytes into text, splitFields cuts one
 * line into its fields, and quoted writes a single field in the form splitFields reads back.
 */
#include "components/text/CsvText.h"

#include "components/text/Windows1252.h"

#include <QStringDecoder>

namespace CsvText {

QString decode(const QByteArray &content)
{
    // Stateless, so one invalid sequence anywhere sends the whole content to Windows-1252 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(content);
    if (utf8.hasError())
        text = Windows1252::decode(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool splitFields(const QString &line, QChar separator, QStringList *fields)
{
    fields->clear();
    QString field;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
            field.clear();
        } else if (c == separator) {
            *fields << field.trimmed();
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    if (inQuotes)
        return false;
    *fields << field.trimmed();
    return true;
}

QString quoted(const QString &field, QChar separator)
{
    if (!field.contains(separator) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')) && field.trimmed() == field)
        return field;
    // The field goes between quotes with each quote doubled, so x"y is written as "x""y".
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace CsvText
