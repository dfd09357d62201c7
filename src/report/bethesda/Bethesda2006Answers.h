#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The answers of the 2006 questionnaire: the Brazilian nomenclature for
// cervical cytology reports ("Nomenclatura Brasileira para Laudos Cervicais e
// Condutas Preconizadas", 2006). Chosen items are kept by stable codes, in
// the order of the catalogue; items that need words ("outros", "causas
// alheias") keep them in a text of their own. Stored in Bethesda2006.Respostas
// as the JSON document described in docs/bethesda2006-answers.md.
struct Bethesda2006Answers
{
    enum class Adequacy { None, Satisfactory, Unsatisfactory };

    // Pre-analytical evaluation.
    bool rejected = false;
    QStringList rejectionReasons;
    QString rejectionExternal;      // "causas-alheias": which causes
    QString rejectionOther;         // "outras-causas"

    // Adequacy of the material.
    Adequacy adequacy = Adequacy::None;
    QStringList unsatisfactoryReasons;
    QString unsatisfactoryOther;    // "outros"
    QStringList epithelia;

    // Descriptive diagnosis.
    bool normal = false;            // within normal limits
    QStringList benign;             // benign cellular changes
    QString benignOther;            // "outras"
    QStringList undetermined;       // atypical cells of undetermined significance
    QStringList squamous;           // atypias in squamous cells
    QStringList glandular;          // atypias in glandular cells
    QString otherNeoplasia;         // other malignant neoplasms, described
    bool endometrialCells = false;

    QStringList microbiology;
    QString microbiologyOther;      // "outros"

    QString conclusionNote;         // a line of the physician's own under the conclusion

    bool operator==(const Bethesda2006Answers &other) const = default;

    // The JSON document of Respostas (UTF-8, keys in a fixed order).
    QByteArray toJson() const;
    // Reads a document written by toJson(); false with `error` set when it is
    // not one (malformed, another format, a later version, an unknown code or
    // a value of the wrong kind), `answers` left untouched.
    static bool fromJson(const QByteArray &json, Bethesda2006Answers *answers, QString *error);

    // Lists in catalogue order without repeats; texts of unchosen items dropped.
    void normalise();
    bool hasAtypia() const;
    // What the questionnaire refuses to conclude with: the message, and the
    // section of the questionnaire to show; empty when the answers are complete.
    QString refusal(QString *section = nullptr) const;
    // The conclusion the answers lead to (rejected, unsatisfactory, negative
    // or the atypias found).
    QString conclusion() const;
};

// The items of each list of the questionnaire.
namespace Bethesda2006Catalog {

struct Item
{
    QString code;
    QString caption;      // as the questionnaire shows it
    QString phrase;       // as the text writes it
    QString conclusion;   // atypias: as the conclusion names them
    bool needsText = false;
};

enum class List {
    RejectionReasons,
    UnsatisfactoryReasons,
    Epithelia,
    Benign,
    Undetermined,
    Squamous,
    Glandular,
    Microbiology,
};

const QList<Item> &items(List list);
// The item of `code` in `list`; null when there is none.
const Item *find(List list, const QString &code);
// The JSON key of the list (for messages and the document).
QString key(List list);
// How the text writes the chosen item `code`: its phrase, with the words
// typed for it when it needs them.
QString phrase(List list, const QString &code, const Bethesda2006Answers &answers);

} // namespace Bethesda2006Catalog
