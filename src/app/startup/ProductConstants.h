#pragma once

#include <QString>

// Fixed names of the product.
namespace ProductConstants {
// The executable's expected base name, compared upper-cased at start-up.
inline QString executableName() { return QStringLiteral("Vellumar"); }
// The name the data source would be registered under; kept for messages.
inline QString dataSourceName() { return QStringLiteral("Vellumar"); }
// The product's folder under the configured program-files folder.
inline QString productFolderName() { return QStringLiteral("Vellumar"); }
inline QString administrationProgram() { return QStringLiteral("vellumar-admin"); }
// The updater in the server's "Util" folder (no ".exe" on this platform).
inline QString updaterProgram() { return QStringLiteral("EstacaoAtualizar"); }
}
