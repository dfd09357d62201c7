/*
 * Reads a patient by record number from an external database that has its own named connection,
 * and maps its unaccented columns onto local field names. open() keeps that connection for reuse
 * while the configured connection text stays the same; when the text changes, the connection is
 * reopened. findByRecordNumber() opens the connection, reads one row and copies only the columns
 * the table has into an ExternalPatient.
 */
#include "patients/ExternalPatientSource.h"

#include "app/ConfigReader.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"

#include <QSqlDatabase>
#include <QSqlRecord>

namespace {

// The connection text the external connection was opened with.
QString &openedWith()
{
    // This static is shared by every instance. Qt finds connections by name alone, so this text is
    // how open() notices that the configuration has changed.
    static QString text;
    return text;
}

} // namespace

ExternalPatientSource::ExternalPatientSource(const ConnectionString &connection)
    : m_connection(connection)
{
}

ExternalPatientSource ExternalPatientSource::fromConfiguration()
{
    return ExternalPatientSource(ConnectionString(ConfigReader::current().value(ConfigKeys::ExternalPatientConnectionString)));
}

const QStringList &ExternalPatientSource::localFields()
{
    static const QStringList fields{
        QStringLiteral("ID_Paciente_Externo"), QStringLiteral("Nome"), QStringLiteral("Nome_Meio"),
        QStringLiteral("Nome_Último"), QStringLiteral("RG"), QStringLiteral("CIC"), QStringLiteral("Endereço"),
        QStringLiteral("CEP"), QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("Estado"),
        QStringLiteral("Telefone"), QStringLiteral("Sexo"), QStringLiteral("Raça"), QStringLiteral("Data_Nascimento"),
        QStringLiteral("Profissão"), QStringLiteral("Número_Convênio"), QStringLiteral("Peso"), QStringLiteral("Altura"),
        QStringLiteral("Email"), QStringLiteral("Prontuário"), QStringLiteral("Convênio"),
    };
    return fields;
}

QString ExternalPatientSource::externalColumn(const QString &localField)
{
    // The other system spells the columns without accents.
    QString out = localField.normalized(QString::NormalizationForm_D);
    // NFD splits each accented letter into a base letter and a combining mark, and removing the
    // non-spacing marks leaves the base letters. For example, "Número_Convênio" becomes
    // "Numero_Convenio".
    out.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return out;
}

bool ExternalPatientSource::open()
{
    const QString text = m_connection.toString();
    // An unknown engine means the configuration value is missing or unusable. The error names the
    // configuration key.
    if (m_connection.engine() == ConnectionString::Engine::Unknown) {
        setError(NotConfigured, QStringLiteral("A conexão com o banco de dados externo de pacientes ('%1') não foi configurada.")
                                    .arg(configurationKey()));
        return false;
    }
    {
        // Passing false looks up the existing connection without opening it. It is reused only
        // when it is open and was opened with the current text.
        const QSqlDatabase held = QSqlDatabase::database(connectionName(), false);
        if (held.isValid() && held.isOpen() && openedWith() == text)
            return true;
    }
    Database::Error error;
    if (!Database::open(connectionName(), m_connection, &error)) {
        // Forgets the remembered text, so the next call tries to open the connection again.
        openedWith().clear();
        setError(error.number, error.text);
        return false;
    }
    openedWith() = text;
    return true;
}

bool ExternalPatientSource::findByRecordNumber(const QString &recordNumber, ExternalPatient *patient)
{
    clearError();
    *patient = ExternalPatient();
    if (!open())
        return false;
    QSqlRecord row;
    // The record number is trimmed before it is used as the query parameter.
    if (!readRow(connectionName(), QStringLiteral("SELECT * FROM ") + tableName() + QStringLiteral(" WHERE Prontuario = ?"),
                 {recordNumber.trimmed()}, &row))
        return false;
    // The other system's names are matched as its engine folds them, ASCII only.
    for (const QString &field : localFields()) {
        // A column the table lacks leaves its field out of the patient, which keeps a refresh from
        // blanking that local value.
        const int column = FieldNames::indexOf(row, externalColumn(field));
        if (column >= 0)
            patient->values.insert(field, row.value(column));
    }
    return true;
}
