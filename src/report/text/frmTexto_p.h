#pragma once

// What the files of frmTexto share.

#include <QString>
#include <QStringList>

namespace frmTextoInternal {

// The toolbar keys the text window adds to the shared formatting ones.
inline const QStringList kOwnKeys{QStringLiteral("IDENTAR_MAIS"), QStringLiteral("IDENTAR_MENOS"), QStringLiteral("CORRETOR")};

} // namespace frmTextoInternal
