#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The label types (Padrão_Etiqueta) and exam types the "Etiquetas" window
// offers, with the defaults a label type fills the window with.
namespace LabelTypes {

struct LabelType
{
    int id = 0;
    QString name;
    QString description;
    int printKind = 0;        // Tipo_De_Impressão: 2 a raw template
    QString report;           // rpt: the label report file
    int quantity = 0;         // QTD_Etiqueta
    int perNumber = 0;        // QTD_Por_Número
    int first = 0;            // Num_Etiqueta_Início
    int last = 0;             // Num_Etiqueta_Fim
    QSqlRecord row;           // the whole row, for the raw template
};

struct ExamType
{
    int code = 0;
    QString name;
    QString sigla;
};

inline const QString DefaultReport = QStringLiteral("Etiqueta.rpt");

// All label types by Nome; false after showing the failure.
bool all(const QSqlDatabase &db, QList<LabelType> *types);
// All exam types by Exame_Tipo; false after showing the failure.
bool examTypes(const QSqlDatabase &db, QList<ExamType> *types);
// The type's label report, "Etiqueta.rpt" when it names none.
QString reportOf(const LabelType &type);

} // namespace LabelTypes
