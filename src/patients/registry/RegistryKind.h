#pragma once

#include <QList>
#include <QString>

// What the registry window knows of each table it recognises, found by the
// list's display column: where the rows live, how messages name them, and
// which column of the exams holds their value.
struct RegistryKind
{
    enum Id {
        Other,
        Pathologist,
        Unit,
        HealthPlan,
        Category,
        RequestingDoctor,
        System,
        Material,
        ExamType,
        ExtraExamType,
    };
    // Rules that follow the panel's layout rather than the table.
    enum class Layout { Plain, Unit, RequestingDoctor, HealthPlan };

    Id id = Other;
    QString table;
    QString keyColumn;
    QString displayColumn;
    QString wordsOf;       // "do convênio": the rename question
    QString wordsThis;     // "este convênio": the in-use refusal
    QString examColumn;    // the exams' column holding the value; empty = none
    QString valueColumn;   // the row's column whose value the exams hold
    bool numericInExams = false;
    QString examField;     // the exam data panel's field that opens it
    QString permissionItem;
    QString layoutFile;    // under the panel layouts' "Geral/"
    int labelWidth = 0;    // 0 = the panel's own

    bool isKnown() const { return id != Other; }
    // Saving an existing row asks first and carries the change into the exams.
    bool propagates() const;

    static RegistryKind forDisplayColumn(const QString &column);
    static RegistryKind forTable(const QString &table);
    static RegistryKind forExamField(const QString &field);
    static QList<RegistryKind> all();
    // The layout rules of a layout path, compared without case, with "\" as "/".
    static Layout layoutOf(const QString &layoutPath);
    static QString layoutPathOf(Layout layout);
};
