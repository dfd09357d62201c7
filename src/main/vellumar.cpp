#include "MessageService.h"
#include "StringTable.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationName(QStringLiteral("Vellumar"));
    QApplication::setApplicationVersion(QStringLiteral(VELLUMAR_VERSION));

    if (app.arguments().contains(QStringLiteral("--version"))) {
        QTextStream(stdout) << "Vellumar " << VELLUMAR_VERSION << '\n';
        return 0;
    }
    Messages::warn(QStringLiteral("Esta versão do Vellumar ainda não abre um banco de dados: "
                                  "use o vellumar-admin para verificar a conexão."));
    return 1;
}
