/*
 * Small reads for the main window: three named recordsets of the shared data environment are
 * reopened with fixed queries, and two single-value lookups run on a given connection.
 */
#include "workspace/WorkspaceData.h"

#include "components/datalibrary/DataEnvironment.h"

#include <QSqlQuery>
#include <QVariant>

namespace WorkspaceData {

void openLoadRecordsets()
{
    DataEnvironment &env = DataEnvironment::instance();
    env.reopen(env.recordset(QStringLiteral("rsPadrão")), QStringLiteral("SELECT * FROM Padrão_Impressão"));
    env.reopen(env.recordset(QStringLiteral("rsMorfo")), QStringLiteral("SELECT CID_OM.* FROM CID_OM ORDER BY CID_OM.Morfo"));
    env.reopen(env.recordset(QStringLiteral("rsTopo")), QStringLiteral("SELECT CID_OT.* FROM CID_OT ORDER BY CID_OT.Topo"));
}

bool hasAttendance(const QSqlDatabase &db, const QString &examNumber)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM ExameIntegracao WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    // A failed query or a missing row reads as no attendance, the same as a count of zero.
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

QVariant typeQuantity(const QSqlDatabase &db, int typeCode)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Tipo_QTD_CH FROM Exame_Tipo WHERE Código_Tipo = ?"));
    q.addBindValue(typeCode);
    // An invalid QVariant when the query fails or the type has no row; a null column comes back as
    // that null value.
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

} // namespace WorkspaceData
