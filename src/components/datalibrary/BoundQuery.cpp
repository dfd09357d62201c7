/*
 * Runs SQL with values bound by position. Booleans bind as 1/0 integers and a null boolean as a
 * null int.
 */
#include "components/datalibrary/BoundQuery.h"

namespace BoundQuery {

QVariant bindable(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool) {
        if (value.isNull())
            return QVariant(QMetaType::fromType<int>());
        return QVariant(value.toBool() ? 1 : 0);
    }
    return value;
}

bool exec(QSqlQuery &query, const QString &sql, const QVariantList &bindValues)
{
    // With no values, the text runs directly without prepare.
    if (bindValues.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &v : bindValues)
        query.addBindValue(bindable(v));
    return query.exec();
}

} // namespace BoundQuery
