#pragma once

#include "components/datalibrary/DataObject.h"
#include "report/bethesda/BethesdaAnswers.h"

#include <QString>

class QTextDocument;

// How the classic Bethesda text is laid out: the user's Padrão_Bethesda row,
// with the standard values for null columns.
struct BethesdaLayout
{
    // Four digits each: the tab counts of the three hormonal lines.
    QString hormonalTabs[3] = {QStringLiteral("1111"), QStringLiteral("1212"), QStringLiteral("1212")};
    int paragraphs = 1;          // ParagrafoEntreTitulos: CR LF between sections
    QString colonAfter;          // DoisPontosApos
    // TituloNegrito, TituloSublinhado: read and kept, without effect on this
    // text, which has no title line.
    bool titleBold = false;
    bool titleUnderline = false;
    bool subtitleBold = false;   // SubTituloNegrito
    bool subtitleUnderline = false;
    int fontSize = 10;

    bool operator==(const BethesdaLayout &other) const;
};

// Reads the user's layout; a user without a row gets the defaults.
class BethesdaLayoutReader : public DataObject
{
public:
    explicit BethesdaLayoutReader(const QString &connectionName = {}) : m_connection(connectionName) {}
    bool read(int userId, BethesdaLayout *layout);

private:
    QString m_connection;
};

// The report text of the classic form, by its fixed rules: the
// plain text with its CR LF and tabs, and the formatted document (section
// titles bold or underlined at their first occurrence, the whole text in the
// layout's size) written as RTF beside its plain twin.
namespace BethesdaText {

QString plain(const BethesdaAnswers &answers, const BethesdaLayout &layout);

// The section titles the formatting looks for, without the layout's colon.
QStringList sectionTitles();

// The text formatted into `document`, which starts as the empty report document.
void format(QTextDocument *document, const QString &plainText, const BethesdaLayout &layout);

struct Result
{
    QString rtf;
    QString plain;   // the plain twin of the RTF, as stored in Descritivo
};
Result generate(const BethesdaAnswers &answers, const BethesdaLayout &layout);

} // namespace BethesdaText
