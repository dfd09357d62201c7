#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The procedures a clinic offers, read from a CSV file into one fee table:
// each line gives a procedure (Procedimento of the table), the clinic's offer
// of it (Procedimento_Prestado) and the plans (Plano_Procedimento) and exam
// types (Exame_Tipo_Procedimento) it is offered to. A code already in the
// table keeps its row and takes the new description; links already there
// stay. Every line is written or none is.
class FeeTableImport
{
public:
    struct Refusal
    {
        int line = 0;
        QString reason;
    };

    struct Counts
    {
        int lines = 0;
        int proceduresAdded = 0;
        int proceduresRenamed = 0;
        int offersAdded = 0;
        int planLinksAdded = 0;
        int typeLinksAdded = 0;
    };

    // Codes and descriptions longer than the stage's search boxes take could
    // not be searched for in full.
    static constexpr int CodeMaxLength = 10;
    static constexpr int DescriptionMaxLength = 255;

    explicit FeeTableImport(const QSqlDatabase &db);

    // Reads `content` (UTF-8, or Windows-1252 as older spreadsheets save it)
    // into fee table `table` for clinic `clinicId`. False when a line was
    // refused (refusals(), nothing written) or the file or the database
    // failed (error()).
    bool run(int table, int clinicId, const QByteArray &content);

    const QList<Refusal> &refusals() const { return m_refusals; }
    QString error() const { return m_error; }
    const Counts &counts() const { return m_counts; }

    // The file's columns, for the command's help.
    static QString columnsHelp();

private:
    struct Line
    {
        int number = 0;
        QString code;
        QString description;
        QList<int> types;
        QList<int> plans;
    };

    bool parse(const QString &text, QList<Line> *lines);
    bool check(int table, int clinicId, const QList<Line> &lines);
    bool write(int table, int clinicId, const QList<Line> &lines);
    void refuse(int line, const QString &reason) { m_refusals.append({line, reason}); }

    QSqlDatabase m_db;
    QList<Refusal> m_refusals;
    QString m_error;
    Counts m_counts;
};
