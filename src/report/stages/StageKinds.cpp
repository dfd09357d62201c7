/*
 * Keeps one process-wide table from stage kind to window maker: registerKind fills or empties it,
 * has asks it, and make calls the maker it finds or gives null.
 */
#include "report/stages/StageKinds.h"

#include <QHash>

namespace StageKinds {

namespace {

QHash<int, Maker> &makers()
{
    static QHash<int, Maker> registry;
    return registry;
}

} // namespace

void registerKind(int kind, Maker maker)
{
    if (maker)
        makers().insert(kind, std::move(maker));
    else
        makers().remove(kind);
}

bool has(int kind)
{
    return makers().contains(kind);
}

StageWindow *make(int kind, StageContext *context, QWidget *parent)
{
    const auto it = makers().constFind(kind);
    return it == makers().constEnd() ? nullptr : (*it)(context, parent);
}

} // namespace StageKinds
