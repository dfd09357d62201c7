/*
 * Loads and saves the one Etapa_CID_Configuracao row of a configured stage on the connection named
 * at construction. load first resets every public field to its default and then reads the row.
 * save tries an UPDATE and, when no row changed, inserts the same values, all in one transaction.
 * stageKind reads the stage's kind from Etapa_Configuração. Errors go to the DataObject last
 * error.
 */
#include "components/datalibrary/CodeStageSettings.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

#include <QSqlRecord>

CodeStageSettings::CodeStageSettings(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool CodeStageSettings::load(int configurationId)
{
    clearError();
    *this = CodeStageSettings(m_connection);
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT Orgao_Obrigatorio, Disposicao, Conteudo, Fonte, Fonte_Tamanho, Negrito, Italico, "
                                "Sublinhado, Cor FROM Etapa_CID_Configuracao WHERE ID_Etapa_Configuração = ?"),
                 {configurationId}, &row))
        return false;
    organRequired = row.value(QStringLiteral("Orgao_Obrigatorio")).toInt() != 0;
    arrangement = row.value(QStringLiteral("Disposicao")).toInt();
    content = row.value(QStringLiteral("Conteudo")).toInt();
    fontName = row.value(QStringLiteral("Fonte")).toString();
    fontSize = row.value(QStringLiteral("Fonte_Tamanho")).toDouble();
    bold = row.value(QStringLiteral("Negrito")).toInt() != 0;
    italic = row.value(QStringLiteral("Italico")).toInt() != 0;
    underline = row.value(QStringLiteral("Sublinhado")).toInt() != 0;
    const QVariant rgb = row.value(QStringLiteral("Cor"));
    // A NULL Cor leaves `color` invalid from the reset. Otherwise only the low 24 bits are used
    // and the colour is made opaque, e.g. 0x336699 becomes opaque #336699.
    if (!rgb.isNull())
        color = QColor::fromRgb(QRgb(0xFF000000u | (rgb.toUInt() & 0xFFFFFFu)));
    return true;
}

bool CodeStageSettings::save(int configurationId)
{
    clearError();
    // An empty connection name resolves to the held connection here.
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    // One list serves both the UPDATE and the INSERT, so its order must match both column lists,
    // with configurationId last (the WHERE value and the last inserted column).
    const QVariantList values{organRequired ? 1 : 0,
                              arrangement,
                              content,
                              fontName.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(fontName),
                              fontSize > 0 ? QVariant(fontSize) : QVariant(QMetaType(QMetaType::Double)),
                              bold ? 1 : 0,
                              italic ? 1 : 0,
                              underline ? 1 : 0,
                              color.isValid() ? QVariant(int(color.rgb() & 0xFFFFFFu)) : QVariant(QMetaType(QMetaType::Int)),
                              configurationId};
    if (!runner.run(QStringLiteral("UPDATE Etapa_CID_Configuracao SET Orgao_Obrigatorio = ?, Disposicao = ?, Conteudo = ?, "
                                   "Fonte = ?, Fonte_Tamanho = ?, Negrito = ?, Italico = ?, Sublinhado = ?, Cor = ? "
                                   "WHERE ID_Etapa_Configuração = ?"),
                    values))
        return failWith(runner);
    // Zero affected rows is read as "no row for this stage yet", and the INSERT follows with the
    // same values.
    if (runner.numRowsAffected() == 0
        && !runner.run(QStringLiteral("INSERT INTO Etapa_CID_Configuracao (Orgao_Obrigatorio, Disposicao, Conteudo, Fonte, "
                                      "Fonte_Tamanho, Negrito, Italico, Sublinhado, Cor, ID_Etapa_Configuração) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       values))
        return failWith(runner);
    return commitTransaction(scope);
}

int CodeStageSettings::stageKind(int configurationId)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Etapa_Tipo FROM Etapa_Configuração WHERE ID_Etapa_Configuração = ?"),
                    {configurationId})) {
        // The failure is recorded and -1 is returned, keeping it apart from 0, which means no such
        // stage.
        failWith(runner);
        return -1;
    }
    return runner.isEmpty() ? 0 : runner.value(0, 0).toInt();
}
