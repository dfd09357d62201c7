#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Runs SQL text with positional bound values the same way for every data object.
namespace BoundQuery {

// Yes/no values are small integers 1/0 in every table; everything else binds as given.
QVariant bindable(const QVariant &value);
bool exec(QSqlQuery &query, const QString &sql, const QVariantList &bindValues);

} // namespace BoundQuery
