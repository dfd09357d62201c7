/*
 * Builds what every registry window needs and opens it: the layout file found under the configured
 * folder even when its name is spelled in another case, the standard ordered statement, and the
 * shared rsCadastro recordset re-opened before a modal frmCadastro is bound to it.
 * openForExamField first turns an exam field into its registry kind and the user's permission for
 * it.
 */
#include "patients/registry/RegistryWindow.h"

#include "app/BasVellumar.h"
#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/login/Permissions.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "data/schema/SqlNames.h"
#include "patients/registry/RegistryKind.h"
#include "patients/registry/frmCadastro.h"

#include <QDir>
#include <QFileInfo>

namespace RegistryWindow {

QString layoutPath(const QString &relative)
{
    QString folder = ConfigReader::current().value(ConfigKeys::PanelLayoutsFolder);
    // The trailing slash lets the folder and the relative name be joined by plain concatenation.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString rest = relative;
    // Names written with backslashes become forward-slash paths before any lookup.
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString exact = folder + rest;
    if (QFileInfo::exists(exact))
        return exact;
    // Walk the parts, each matched without case.
    QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Dot parts are not walked; the exact path is returned and left to the caller to fail on.
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return exact;
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&part](const QString &e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
        // One missing part gives up on the walk and returns the exact path.
        if (found == entries.end())
            return exact;
        path = QDir(path).filePath(*found);
    }
    return path;
}

QString statementFor(const QString &table, const QString &column)
{
    const QString t = SqlNames::sql(table);
    // For a table T and column C this gives "Select T.* FROM T ORDER BY T.C;", with names as
    // SqlNames::sql renders them.
    return QStringLiteral("Select ") + t + QStringLiteral(".* FROM ") + t + QStringLiteral(" ORDER BY ") + t
        + QLatin1Char('.') + SqlNames::sql(column) + QLatin1Char(';');
}

bool open(QWidget *parent, const QString &displayColumn, const QString &statement, const QString &layout, int permission,
          int labelWidth, const OverlaySwitch &overlay)
{
    Recordset *rs = DataEnvironment::instance().recordset(QStringLiteral("rsCadastro"));
    // The data environment's shared recordset is reused, so only one registry window can use it at
    // a time.
    BasVellumar::ReopenDataEnvironmentRecordset(rs, statement);
    if (!rs->isOpen()) {
        Messages::error(Messages::failedWhile(QStringLiteral("abrir o cadastro")), rs->lastErrorNumber(), rs->lastErrorText());
        return false;
    }
    frmCadastro window(parent);
    // An empty data field makes bind fall back to the display column.
    if (!window.bind(rs, displayColumn, layoutPath(layout), QString(), labelWidth)) {
        Messages::show(window.errorText(), Messages::defaultTitle());
        // On a failed bind the recordset is closed again, so no opened recordset is left behind.
        rs->close();
        return false;
    }
    window.setID_PermissaoTipo(permission);
    // The overlay is switched off only around exec, and back on even when the user closed with
    // edits cancelled.
    if (overlay)
        overlay(false);
    window.exec();
    if (overlay)
        overlay(true);
    // back() already closes it; this covers a window left any other way.
    if (rs->isOpen())
        rs->close();
    // True once the window has been shown, whatever the user did in it.
    return true;
}

bool openForExamField(QWidget *parent, const QString &field, const OverlaySwitch &overlay)
{
    const RegistryKind kind = RegistryKind::forExamField(field);
    // An unknown field gets no permission and is refused like a user without rights.
    const int permission = kind.isKnown() ? Permissions::Verifica_Permissão(kind.permissionItem) : Permissions::None;
    if (permission == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para acessar este cadastro."));
        return false;
    }
    return open(parent, kind.displayColumn, statementFor(kind.table, kind.displayColumn),
                QStringLiteral("Geral/") + kind.layoutFile, permission, kind.labelWidth, overlay);
}

} // namespace RegistryWindow
