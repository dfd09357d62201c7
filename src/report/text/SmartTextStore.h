#pragma once

#include "components/datalibrary/DataObject.h"

#include <QColor>
#include <QList>
#include <QString>

// The smart texts of a clinic: numbered lists of phrases per exam type
// (Texto_Inteligente and Texto_Inteligente_Opcao). A smart text's number is
// its key and appears in markers as three digits, so numbers stop at 999.
class SmartTextStore : public DataObject
{
public:
    struct Phrase
    {
        QString text;
        int followUp = 0;       // a further marker appended after the phrase; 0 none
        bool bold = false;
        bool italic = false;
        bool underline = false;
        QString font;           // empty: the font at the marker
        double size = 0;        // 0: the size at the marker
        QColor color;           // invalid: the colour at the marker
    };

    struct SmartText
    {
        int number = 0;         // 0 until stored
        QString name;
        int clinicId = 0;
        int examType = 0;
        QList<Phrase> phrases;
    };

    static constexpr int MaxNumber = 999;

    explicit SmartTextStore(const QString &connectionName = {});

    // The smart texts of the clinic and exam type (names and numbers, no
    // phrases), by name. False on a failed query.
    bool list(int clinicId, int examType, QList<SmartText> *out);
    // One smart text with its phrases in order; the found flag. Removed
    // smart texts are not found.
    bool load(int number, SmartText *out);
    // Inserts (number 0) or replaces the smart text and its phrases as one
    // unit; the number is set on success.
    bool save(SmartText *text, int userId);
    // Marks the smart text removed; markers naming it find nothing afterwards.
    bool remove(int number, int userId);

private:
    QString m_connection;
};
