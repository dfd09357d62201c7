#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The numbered labels of one print run of the "Etiquetas" window: the user's
// rows of Num_Etiqueta, rebuilt on each run. Each number gets its labels
// "A", "B", ... in turn; the label report reads them back in the order they
// were added, so "2A" comes before "10A".
class LabelSeries
{
public:
    // A number has at most one label per letter.
    static constexpr int MaxPerNumber = 26;

    struct Request
    {
        int first = 0;             // "Nº inicial:"
        int last = 0;              // "Nº final:"
        int perNumber = 1;         // "Qtd. etiquetas por nº de exame:"
        bool automatic = false;    // "Usar numeração automática": Sigla + yy + six digits
        QString sigla;             // the exam type's
        QDate today;               // the year of automatic numbers (today's when not set)
    };

    LabelSeries(const QSqlDatabase &db, int userId);

    // The texts of the labels in print order; empty, with the reason in
    // `refusal`, when the request cannot be printed.
    static QStringList labels(const Request &request, QString *refusal = nullptr);

    // Replaces the user's rows by the request's labels in one transaction.
    // False after showing why (nothing is changed then).
    bool build(const Request &request);

    // What the label report reads: the user's rows in the order they were
    // added (the user is the one bound value).
    static QString reportQuery();
    // The user's stored labels, in that order.
    QStringList stored() const;

private:
    QSqlDatabase m_db;
    int m_userId;
};
