#include "PatientsFixture.h"

#include "Session.h"
#include "Soundex.h"
#include "datalibrary/ConnectionHolder.h"
#include "datalibrary/DataEnvironment.h"
#include "schema/SchemaBuilder.h"

#include <QSqlError>
#include <QSqlQuery>

PatientsFixture::PatientsFixture(const QString &engine)
    : m_name(QStringLiteral("patients_") + engine)
{
    m_db = std::make_unique<TestDatabases::Fresh>(engine, m_name);
    if (!m_db->isOpen()) {
        m_error = m_db->error();
        return;
    }
    QString text;
    if (!SchemaBuilder::apply(m_db->db(), SchemaTarget::Shared, &text)) {
        m_error = text;
        return;
    }
    ConnectionHolder::setConnection(m_name);
    DataEnvironment::instance().setConnectionNames(m_name, m_name);

    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica Santa Luzia")}))
        return;
    clinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    if (!exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica do Norte")}))
        return;
    otherClinicId = lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
    if (!exec(QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica, Perfil_Tipo) VALUES (?, ?, 3)"),
              {QStringLiteral("Recepção"), clinicId}))
        return;
    profileId = lastId(QStringLiteral("Perfil"), QStringLiteral("Id_Perfil"));
    if (!exec(QStringLiteral("INSERT INTO Usuário (Usuário, Ativo, Master) VALUES (?, 1, 0)"), {QStringLiteral("recepcao")}))
        return;
    userId = lastId(QStringLiteral("Usuário"), QStringLiteral("ID_Usuário"));

    Session &session = Session::current();
    session = Session();
    session.currentClinicId = clinicId;
    session.currentUserId = userId;
    session.currentProfileId = profileId;
    session.sqlServerDialect = engine == QLatin1String("postgresql");
    m_ready = true;
}

PatientsFixture::~PatientsFixture()
{
    ConnectionHolder::release();
    DataEnvironment::resetInstance();
    Session::current() = Session();
}

bool PatientsFixture::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db->db());
    bool ok = false;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        m_error = sql + QStringLiteral(": ") + q.lastError().text();
    return ok;
}

QVariant PatientsFixture::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db->db());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        m_error = sql + QStringLiteral(": ") + q.lastError().text();
        return QVariant();
    }
    return q.value(0);
}

int PatientsFixture::lastId(const QString &table, const QString &keyColumn)
{
    return scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyColumn, table)).toInt();
}

int PatientsFixture::addPatient(const QString &first, const QString &middle, const QString &last, const QString &rg,
                                const QString &cic, const QString &externalId)
{
    auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t); };
    QStringList parts;
    for (const QString &p : {first, middle, last})
        if (!p.isEmpty())
            parts << p;
    exec(QStringLiteral("INSERT INTO Paciente (Nome, Nome_Meio, Nome_Último, Nome_Completo, Nome_Soundex, Nome_Meio_Soundex, "
                        "Nome_Último_Soundex, RG, CIC, ID_Paciente_Externo, PVEmailAvisar, PVPermitirVisualizar) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
         {orNull(first), orNull(middle), orNull(last), parts.join(QLatin1Char(' ')), orNull(Soundex::code(first)),
          orNull(Soundex::code(middle)), orNull(Soundex::code(last)), orNull(rg), orNull(cic), orNull(externalId)});
    return lastId(QStringLiteral("Paciente"), QStringLiteral("ID_Paciente"));
}

int PatientsFixture::addExamType(int codigo, const QString &name, int clinic, const QString &mappedCode)
{
    exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, 0)"),
         {codigo, name, name.left(2).toUpper(), clinic});
    if (!mappedCode.isEmpty())
        exec(QStringLiteral("INSERT INTO IntegracaoRelacionamento (ID_IntegracaoRelacionamentoTabela, RelacionamentoValor, VLValor) "
                            "VALUES (3, ?, ?)"),
             {mappedCode, codigo});
    return codigo;
}
