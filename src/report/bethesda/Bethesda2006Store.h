#pragma once

#include "components/datalibrary/DataObject.h"
#include "report/bethesda/Bethesda2006Answers.h"

#include <QDateTime>
#include <QString>

// How the 2006 text is laid out: the user's Padrao_Bethesda2006 row, with the
// standard values for null columns. The title settings format the title line,
// the subtitle settings the section names.
struct Bethesda2006Layout
{
    QString colonAfter = QStringLiteral(":");  // DoisPontosApos
    int paragraphs = 1;                        // ParagrafoEntreTitulos
    bool subtitleItalic = false;
    bool subtitleBold = true;
    bool subtitleUnderline = true;
    bool titleItalic = false;
    bool titleBold = true;
    bool titleUnderline = true;
    bool conclusionPrint = true;               // ConclusaoImprimir
    bool conformityPrint = true;               // ConformidadeImprimir

    bool operator==(const Bethesda2006Layout &other) const = default;
};

// The text of the 2006 form: a title line, the sections of the nomenclature
// that the answers reach, the conclusion and the closing line naming the
// nomenclature.
namespace Bethesda2006Text {

QString title();
QString conformity();
// The section names, in order, without the layout's colon.
QStringList sections();

QString plain(const Bethesda2006Answers &answers, const Bethesda2006Layout &layout);

struct Result
{
    QString rtf;
    QString plain;   // the plain twin of the RTF
};
Result generate(const Bethesda2006Answers &answers, const Bethesda2006Layout &layout);

} // namespace Bethesda2006Text

// The 2006 questionnaire's storage (our Bethesda2006Store component): the
// answers of an exam in Bethesda2006.Respostas, with the text made from them
// in Texto and Texto_RTF, the user and the date of the change.
class Bethesda2006Store : public DataObject
{
public:
    explicit Bethesda2006Store(const QString &connectionName = {});

    QString connectionName() const { return m_connection; }

    // "Select * From Padrao_Bethesda2006 Where ID_Usuario = " + user; the
    // defaults when the user has no row.
    bool readLayout(int userId, Bethesda2006Layout *layout);
    // The exam's stored answers; `found` false when it has none. False when
    // they cannot be read (the error tells why), `answers` untouched.
    bool load(const QString &examNumber, Bethesda2006Answers *answers, bool *found);
    // Stores the answers and the text generated from them; text() and rtf()
    // then hold that text.
    bool save(const QString &examNumber, const Bethesda2006Answers &answers, const Bethesda2006Layout &layout, int userId);

    QString text() const { return m_text; }
    QString rtf() const { return m_rtf; }

    // Tests fix the clock of Data_Alteracao.
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QString m_connection;
    QString m_text;
    QString m_rtf;
    QDateTime m_now;
};
