/*
 * Holds a fixed list of known registry kinds, built once on first use by kinds(). It answers
 * lookups into that list by display column, table or exam field, comparing both sides after
 * upper-casing them. Lookups that find nothing return a default RegistryKind with id Other and
 * empty strings; only forDisplayColumn keeps the asked column as displayColumn. The file also maps
 * panel layout paths to Layout values and back.
 */
#include "patients/registry/RegistryKind.h"

#include "data/schema/SqlNames.h"

namespace {

// Positional builder for one list entry. Arguments go to fields in the order shown, and labelWidth
// defaults to 0, meaning the panel's own width.
RegistryKind make(RegistryKind::Id id, const char *table, const char *key, const char *display, const char *wordsOf,
                  const char *wordsThis, const char *examColumn, const char *valueColumn, bool numeric,
                  const char *examField, const char *permission, const char *layout, int labelWidth = 0)
{
    RegistryKind k;
    k.id = id;
    k.table = QString::fromUtf8(table);
    k.keyColumn = QString::fromUtf8(key);
    k.displayColumn = QString::fromUtf8(display);
    k.wordsOf = QString::fromUtf8(wordsOf);
    k.wordsThis = QString::fromUtf8(wordsThis);
    k.examColumn = QString::fromUtf8(examColumn);
    k.valueColumn = QString::fromUtf8(valueColumn);
    k.numericInExams = numeric;
    k.examField = QString::fromUtf8(examField);
    k.permissionItem = QString::fromUtf8(permission);
    k.layoutFile = QString::fromUtf8(layout);
    k.labelWidth = labelWidth;
    return k;
}

const QList<RegistryKind> &kinds()
{
    using K = RegistryKind;
    // A function-local static, built on the first call and then shared by every lookup and by
    // all(). Lookups return the first match in this order. ExamType and ExtraExamType share one
    // permission item, and System and ExamType are the only kinds compared numerically in the
    // exams.
    static const QList<RegistryKind> list{
        make(K::Pathologist, "Patologista", "ID_Patologista", "Patologista_Nome", "do responsável", "este responsável",
             "Patologista_Responsável", "Patologista_Nome", false, "Patologista_Responsável", "CadastrarResponsavel",
             "Patologista.pre", 127),
        make(K::Unit, "Procedência", "ID_Procedência", "Procedência_Código", "da procedência", "esta procedência",
             "Procedência", "Procedência_Código", false, "Procedência", "CadastrarProcedencia", "Procedencia.pre"),
        make(K::HealthPlan, "Convênio", "ID_Convênio", "Convênio", "do convênio", "este convênio", "Convênio", "Convênio",
             false, "Convênio", "CadastrarConvenio", "Convenio.pre"),
        make(K::Category, "Categoria", "ID_Categoria", "Categoria_Código", "da categoria", "esta categoria", "Categoria",
             "Categoria_Código", false, "Categoria", "CadastrarCategoria", "Categoria.pre"),
        make(K::RequestingDoctor, "Paciente_Médico", "Id_Paciente_Médico", "Paciente_Médico", "do requisitante",
             "este requisitante", "Paciente_Médico", "Paciente_Médico", false, "Paciente_Médico",
             "CadastrarMedicoRequisitante", "Requisitante.pre"),
        make(K::System, "Sistema", "Id_Sistema", "Sistema", "", "este sistema", "ID_Sistema", "Id_Sistema", true,
             "ID_Sistema", "CadastrarSistema", "Sistema.pre"),
        make(K::Material, "Material_Coletado", "Id_Material_Coletado", "Material_Coletado", "", "este material",
             "Material_Coletado", "Material_Coletado", false, "Material_Coletado", "CadastrarMaterialColetado",
             "Material_Coletado.pre", 104),
        make(K::ExamType, "Exame_Tipo", "Id_Exame_Tipo", "Exame_Tipo", "", "este tipo de exame", "Tipo_Exame",
             "Código_Tipo", true, "Tipo_Exame", "CadastrarTipoExame", "Exame_Tipo.pre"),
        make(K::ExtraExamType, "Tipo_Exame_Extra", "ID_Tipo_Exame_Extra", "Tipo_Exame_Extra", "",
             "este tipo de exame extra", "Tipo_Exame_Extra", "Tipo_Exame_Extra", false, "Tipo_Exame_Extra",
             "CadastrarTipoExame", "Tipo_Exame_Extra.pre"),
    };
    return list;
}

// QString::toUpper folds case beyond ASCII, so accented names such as "Convênio" match whatever
// their case.
QString upperName(const QString &name)
{
    return name.toUpper();
}

} // namespace

// Exactly these five kinds return true. System, Material, ExamType, ExtraExamType and Other return
// false.
bool RegistryKind::propagates() const
{
    switch (id) {
    case Pathologist:
    case Unit:
    case HealthPlan:
    case Category:
    case RequestingDoctor:
        return true;
    default:
        return false;
    }
}

// An unknown column still yields a kind, with id Other and that column as displayColumn; isKnown
// tells the two cases apart.
RegistryKind RegistryKind::forDisplayColumn(const QString &column)
{
    for (const RegistryKind &k : kinds())
        if (upperName(k.displayColumn) == upperName(column))
            return k;
    RegistryKind other;
    other.displayColumn = column;
    return other;
}

// No match returns a default kind whose table is empty.
RegistryKind RegistryKind::forTable(const QString &table)
{
    for (const RegistryKind &k : kinds())
        if (upperName(k.table) == upperName(table))
            return k;
    return {};
}

// No match returns a default kind whose examField is empty.
RegistryKind RegistryKind::forExamField(const QString &field)
{
    for (const RegistryKind &k : kinds())
        if (upperName(k.examField) == upperName(field))
            return k;
    return {};
}

// Returns a copy of the shared static list.
QList<RegistryKind> RegistryKind::all()
{
    return kinds();
}

// Example: "c:\Layouts\Geral\Convenio.pre" becomes "C:/LAYOUTS/GERAL/CONVENIO.PRE", which ends
// with "/GERAL/CONVENIO.PRE" and so gives HealthPlan. The slash requirement stops
// "XGERAL/CONVENIO.PRE" from matching.
RegistryKind::Layout RegistryKind::layoutOf(const QString &layoutPath)
{
    QString path = layoutPath.toUpper();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto ends = [&path](const char *tail) {
        const QString t = QString::fromLatin1(tail);
        return path == t || path.endsWith(QLatin1Char('/') + t);
    };
    if (ends("GERAL/PROCEDENCIA.PRE"))
        return Layout::Unit;
    if (ends("GERAL/REQUISITANTE.PRE"))
        return Layout::RequestingDoctor;
    if (ends("GERAL/CONVENIO.PRE"))
        return Layout::HealthPlan;
    return Layout::Plain;
}

// The inverse of layoutOf for the three special layouts: each path returned here maps back to its
// Layout there. Plain has no path and gives an empty string.
QString RegistryKind::layoutPathOf(Layout layout)
{
    switch (layout) {
    case Layout::Unit: return QStringLiteral("Geral/Procedencia.pre");
    case Layout::RequestingDoctor: return QStringLiteral("Geral/Requisitante.pre");
    case Layout::HealthPlan: return QStringLiteral("Geral/Convenio.pre");
    case Layout::Plain: break;
    }
    return {};
}
