#pragma once

#include "app/ConfigKeys.h"
#include "components/datalibrary/DataObject.h"
#include "data/ConnectionString.h"
#include "patients/ExternalPatient.h"

#include <QString>

// The external patient database of source types 1 to 4, reached through its
// own connection text, the configuration value "ExternalPatientConnectionString"
// (same "key=value;" form as the main one). It holds the table
// PacienteExterno, whose columns are the patient's without accents:
// ID_Paciente_Externo, Nome, Nome_Meio, Nome_Ultimo, RG, CIC, Endereco, CEP,
// Bairro, Cidade, Estado, Telefone, Sexo, Raca, Data_Nascimento, Profissao,
// Numero_Convenio, Peso, Altura, Email, Prontuario, Convenio. A column the
// table lacks is simply not carried.
class ExternalPatientSource : public DataObject
{
public:
    static constexpr int NotConfigured = -10;

    static QString configurationKey() { return ConfigKeys::ExternalPatientConnectionString.text(); }
    static QString connectionName() { return QStringLiteral("Conexao_Paciente_Externo"); }
    static QString tableName() { return QStringLiteral("PacienteExterno"); }

    explicit ExternalPatientSource(const ConnectionString &connection);
    // The source of the program's configuration.
    static ExternalPatientSource fromConfiguration();

    // The patient with this record number (Prontuario); the found flag, false
    // with the last error set when the source could not be asked.
    bool findByRecordNumber(const QString &recordNumber, ExternalPatient *patient);

    // External column name of a local patient field ("Nome_Último" -> "Nome_Ultimo").
    static QString externalColumn(const QString &localField);
    // The local fields the source can carry.
    static const QStringList &localFields();

private:
    bool open();

    ConnectionString m_connection;
};
