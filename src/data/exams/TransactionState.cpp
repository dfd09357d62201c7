#include "TransactionState.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <utility>

namespace {

// PQtransactionStatus() of the libpq the PostgreSQL driver already loaded,
// resolved at run time so that only the driver links libpq.
using PqTransactionStatus = int (*)(const void *);

PqTransactionStatus pqTransactionStatus()
{
    static const PqTransactionStatus fn = [] {
        for (const auto &[name, version] : {std::pair{QStringLiteral("pq"), 5}, std::pair{QStringLiteral("libpq"), -1}}) {
            QLibrary lib(name, version);
            if (auto f = reinterpret_cast<PqTransactionStatus>(lib.resolve("PQtransactionStatus")))
                return f;
        }
        return PqTransactionStatus(nullptr);
    }();
    return fn;
}

constexpr int kPqTransInTrans = 2;
constexpr int kPqTransInError = 3;

} // namespace

namespace TransactionState {

bool isOpen(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid())
        return false;
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        auto *raw = *static_cast<sqlite3 *const *>(handle.data());
        return raw && sqlite3_get_autocommit(raw) == 0;
    }
    // libpq's PGconn is a typedef of struct pg_conn; the driver's handle carries either name.
    if (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0) {
        const void *conn = *static_cast<void *const *>(handle.data());
        const PqTransactionStatus status = pqTransactionStatus();
        if (!conn || !status)
            return false;
        const int s = status(conn);
        return s == kPqTransInTrans || s == kPqTransInError;
    }
    return false;
}

} // namespace TransactionState
