#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// A patient as an external source gives it: values by the local patient's
// field names (Nome, Nome_Último, Convênio, ID_Paciente_Externo, ...). A field
// the source does not carry is absent, so refreshing a local patient never
// blanks what the source cannot know.
struct ExternalPatient
{
    QVariantMap values;

    bool has(const QString &field) const { return values.contains(field); }
    QVariant value(const QString &field) const { return values.value(field); }
    QString text(const QString &field) const { return values.value(field).toString().trimmed(); }
    QString externalId() const { return text(QStringLiteral("ID_Paciente_Externo")); }
};
