#pragma once

#include <QSqlDatabase>

// Whether a connection is inside a transaction block, whoever opened it. The
// counter joins such a transaction instead of opening its own, and the cascade
// delete refuses to run outside one.
namespace TransactionState {

// A forward-only PostgreSQL query still being read hides the state: read it
// to the end (or finish() it) first.
bool isOpen(const QSqlDatabase &db);

} // namespace TransactionState
