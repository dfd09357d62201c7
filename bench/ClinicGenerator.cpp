/*
 * Fills an SQL database with synthetic clinic data for benchmarks. prepare() applies the shared
 * schema and adds the five exam types and the health plans when they are missing. addPatients()
 * and addExams() queue rows into Rows buffers, which send multi-row INSERTs with bound values.
 * generate() drives them, with patients in transactions of 10,000 and exams in transactions of
 * 500. addExams() works in three passes because pages, stages and images get their ids from the
 * engine: each pass flushes its rows, then idsByNumber() reads the new ids back, keyed by exam
 * number, for the next pass. Any failure stores its text in m_error and returns false.
 */
#include "ClinicGenerator.h"

#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "data/schema/SqlNames.h"

#include <QDate>
#include <QSqlError>
#include <QTemporaryDir>

namespace {

// Rows sent per INSERT: add() flushes on the 200th row, so an Exame statement with 12 columns
// binds 2,400 values at once.
constexpr int kRowsPerStatement = 200;
// Exam indexes per transaction in generate(); since the five types come in turn, each type gets
// 100 numbers per batch.
constexpr int kExamsPerBatch = 500;
// Numbers of a type per year, so that every counter stays within six digits.
constexpr qint64 kPerYear = 100000;

// Builds the placeholder list for count bound values; for example, 3 gives "?, ?, ?" and 0 gives
// an empty string.
QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// Patient names cycle through these 8 first names and 8 last names, 64 combinations in all;
// addPatients() appends the id so that each full name differs.
const QStringList kFirstNames{QStringLiteral("Maria"), QStringLiteral("José"), QStringLiteral("Ana"), QStringLiteral("João"),
                              QStringLiteral("Antônio"), QStringLiteral("Francisca"), QStringLiteral("Carlos"), QStringLiteral("Paula")};
const QStringList kLastNames{QStringLiteral("Silva"), QStringLiteral("Santos"), QStringLiteral("Oliveira"), QStringLiteral("Souza"),
                             QStringLiteral("Rodrigues"), QStringLiteral("Ferreira"), QStringLiteral("Alves"), QStringLiteral("Conceição")};

} // namespace

// A function-local static built on first use; its order matters because addExams() picks a plan by
// hash modulo the list's size.
const QStringList &ClinicGenerator::healthPlans()
{
    static const QStringList list{QStringLiteral("Particular"), QStringLiteral("Saúde Vida"), QStringLiteral("Bem Estar"),
                                  QStringLiteral("Plano Ouro"), QStringLiteral("Plano Prata")};
    return list;
}

// Position i holds the Sigla of exam type code i + 1, as both prepare() and examNumber() index it.
const QStringList &ClinicGenerator::siglas()
{
    static const QStringList list{QStringLiteral("AP"), QStringLiteral("CO"), QStringLiteral("CP"), QStringLiteral("EC"),
                                  QStringLiteral("EN")};
    return list;
}

ClinicGenerator::ClinicGenerator(QSqlDatabase db)
    : m_db(std::move(db))
{
}

// Records the failing table or step together with the driver's error text and returns false, so
// callers can write return fail(...) or end a chain with || fail(...).
bool ClinicGenerator::fail(const QString &what, const QSqlQuery &q)
{
    m_error = what + QStringLiteral(": ") + q.lastError().text();
    return false;
}

ClinicGenerator::Rows::Rows(ClinicGenerator *owner, const QString &table, const QStringList &columns)
    : m_owner(owner), m_table(table), m_columns(columns)
{
}

// Appends the row's values to one flat list in column order, so flush() can bind them by position;
// returns true until the 200th row, then returns the result of sending the batch.
bool ClinicGenerator::Rows::add(const QVariantList &row)
{
    m_pending << row;
    return ++m_rows < kRowsPerStatement || flush();
}

// Sends the pending rows as one INSERT of m_rows value groups. Statements are cached by row count:
// full batches reuse the 200-row statement, and only a final partial batch, for example 37 rows,
// prepares a second one.
bool ClinicGenerator::Rows::flush()
{
    // Nothing pending counts as success, so callers may flush unconditionally at the end.
    if (m_rows == 0)
        return true;
    auto at = m_prepared.find(m_rows);
    if (at == m_prepared.end()) {
        const QString one = QLatin1Char('(') + marks(int(m_columns.size())) + QLatin1Char(')');
        QStringList values;
        for (int i = 0; i < m_rows; ++i)
            values << one;
        QSqlQuery q(m_owner->m_db);
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(SqlNames::sql(m_table), m_columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))))
            return m_owner->fail(m_table, q);
        at = m_prepared.emplace(m_rows, q).first;
    }
    QSqlQuery &q = at->second;
    // Position i covers row i / columns and column i % columns, which matches the placeholder
    // order of the prepared text.
    for (int i = 0; i < m_pending.size(); ++i)
        q.bindValue(i, m_pending.at(i));
    // Pending rows are cleared before exec, so after a failure they are dropped rather than sent
    // again.
    m_pending.clear();
    m_rows = 0;
    return q.exec() || m_owner->fail(m_table, q);
}

// Worked example: i = 7 gives ofType 1, year 10, counter 000002 and Sigla index 2, so
// "10000002CP". Index 500,004 gives ofType 100,000, year 11, counter 000001 and Sigla index 4.
QString ClinicGenerator::examNumber(qint64 i)
{
    const qint64 ofType = i / 5;
    // The year starts at 10 and wraps modulo 100 after 99.
    const int year = int(10 + ofType / kPerYear) % 100;
    return QStringLiteral("%1%2%3")
        .arg(year, 2, 10, QLatin1Char('0'))
        .arg(ofType % kPerYear + 1, 6, 10, QLatin1Char('0'))
        .arg(siglas().at(int(i % 5)));
}

// Each exam type and health plan is first looked up by count(*) and inserted only when absent, so
// running this again adds nothing.
bool ClinicGenerator::prepare()
{
    QString error;
    if (!SchemaBuilder::apply(m_db, SchemaTarget::Shared, &error)) {
        m_error = error;
        return false;
    }
    // Codes run from 1 to 5, one per Sigla; each new type starts automatic numbering in the
    // current calendar year with last number 000000.
    for (int code = 1; code <= siglas().size(); ++code) {
        QSqlQuery q(m_db);
        // The same query object is reused below, prepared again for the insert.
        q.prepare(QStringLiteral("SELECT count(*) FROM Exame_Tipo WHERE Código_Tipo = ?"));
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return fail(QStringLiteral("Exame_Tipo"), q);
        if (q.value(0).toInt() > 0)
            continue;
        q.prepare(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, Numeração_Automática, Ano_Atual, "
                                 "Último_Número, Zera_Numeração, Removido) VALUES (?, ?, ?, 1, ?, '000000', 0, 0)"));
        q.addBindValue(code);
        q.addBindValue(QStringLiteral("Exame %1").arg(siglas().at(code - 1)));
        q.addBindValue(siglas().at(code - 1));
        q.addBindValue(QString::number(QDate::currentDate().year()));
        if (!q.exec())
            return fail(QStringLiteral("Exame_Tipo"), q);
    }
    for (const QString &plan : healthPlans()) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT count(*) FROM Convênio WHERE Convênio = ?"));
        q.addBindValue(plan);
        if (!q.exec() || !q.next())
            return fail(QStringLiteral("Convênio"), q);
        if (q.value(0).toInt() > 0)
            continue;
        q.prepare(QStringLiteral("INSERT INTO Convênio (Convênio) VALUES (?)"));
        q.addBindValue(plan);
        if (!q.exec())
            return fail(QStringLiteral("Convênio"), q);
    }
    return true;
}

// Adds patients first to first + count - 1 through one Rows buffer. For example, id 9 gives "José
// Santos 9", sex F, born 1940-01-10 and record P9.
bool ClinicGenerator::addPatients(qint64 first, qint64 count)
{
    // The engine numbers the patients (1 to count in a new database).
    Rows patients(this, QStringLiteral("Paciente"),
                  {QStringLiteral("Nome"), QStringLiteral("Nome_Último"), QStringLiteral("Nome_Completo"),
                   QStringLiteral("Sexo"), QStringLiteral("Data_Nascimento"), QStringLiteral("Prontuário"), QStringLiteral("Cidade")});
    const QDate born(1940, 1, 1);
    for (qint64 id = first; id < first + count; ++id) {
        const QString name = kFirstNames.at(int(id % kFirstNames.size()));
        // The last name changes every 8 ids, so the first and last name pair repeats every 64 ids.
        const QString last = kLastNames.at(int((id / kFirstNames.size()) % kLastNames.size()));
        // Odd ids are F and even ids M; birth dates spread over 25,000 days from 1940 and then
        // repeat.
        if (!patients.add({name, last, QStringLiteral("%1 %2 %3").arg(name, last).arg(id), id % 2 ? QStringLiteral("F") : QStringLiteral("M"),
                           born.addDays(id % 25000), QStringLiteral("P%1").arg(id), QStringLiteral("Campinas")}))
            return false;
    }
    // Sends the final partial batch; without this call, up to 199 patients would never be
    // inserted.
    return patients.flush();
}

// Runs sql with its %1 replaced by one placeholder per number, and stores column 0 under the key
// "column1|column2". A key that appears twice keeps the last row read.
bool ClinicGenerator::idsByNumber(const QString &sql, const QStringList &numbers, QHash<QString, int> *ids)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql.arg(marks(int(numbers.size())))))
        return fail(QStringLiteral("ids"), q);
    for (const QString &n : numbers)
        q.addBindValue(n);
    if (!q.exec())
        return fail(QStringLiteral("ids"), q);
    while (q.next())
        ids->insert(q.value(1).toString() + QLatin1Char('|') + q.value(2).toString(), q.value(0).toInt());
    return true;
}

// The patient, the date offset and the plan come from qHash of the number alone, so the same
// number always gets the same values; with patients = 0, every exam gets patient 0.
bool ClinicGenerator::addExams(const QStringList &numbers, int type, qint64 patients)
{
    using L = QStringList;
    const QDate firstDay(2010, 1, 4);
    {
        Rows exams(this, QStringLiteral("Exame"),
                   L{"Número_Exame", "Tipo_Exame", "Data_Exame", "ID_Paciente", "Paciente", "Sexo", "Pronto", "Assinatura", "Valor_Exame",
                     "Procedência", "Sair_Impresso", "Convênio"});
        // Every tenth exam also has an older twin in the archive.
        Rows archived(this, QStringLiteral("Exame_BK"),
                      L{"Número_Exame", "Tipo_Exame", "Data_Exame", "ID_Paciente", "Paciente", "Assinatura", "Convênio"});
        Rows pages(this, QStringLiteral("Exame_Página"), L{"Número_Exame", "Num_Página", "Num_Layout"});
        Rows stages(this, QStringLiteral("Exame_Etapa"), L{"Número_Exame", "Ordem", "Título", "Descritivo", "Pronto"});
        Rows codes(this, QStringLiteral("Exame_CID"), L{"Número_Exame", "ID", "Tabela_Origem"});
        Rows responsible(this, QStringLiteral("Exame_Responsável"), L{"Número_Exame", "ID_Responsável"});
        Rows bethesda(this, QStringLiteral("Bethesda"), L{"Número_Exame", "Conclusão"});
        Rows audio(this, QStringLiteral("Exame_Audio"), L{"Numero_Exame", "Nome_wav"});
        // serial counts exams within this call: every tenth exam in the list gets an archive twin
        // prefixed A and an audio row, and the CID ids cycle from 1 to 900.
        qint64 serial = 0;
        for (const QString &n : numbers) {
            const size_t hash = qHash(n);
            const qint64 patient = patients > 0 ? qint64(hash % size_t(patients)) + 1 : 0;
            ++serial;
            const QString plan = healthPlans().at(int(hash % size_t(healthPlans().size())));
            // The chain stops at the first failing add; optional rows (archive, Bethesda for type
            // 2 only, audio) are skipped when the left side of their || is true.
            const bool ok = exams.add({n, type, firstDay.addDays(qint64(hash % 5000)), patient, QStringLiteral("Paciente %1").arg(patient),
                                       patient % 2 ? QStringLiteral("F") : QStringLiteral("M"), 1, 1, QStringLiteral("120.5000"),
                                       QStringLiteral("HC"), 1, plan})
                && (serial % 10 != 0
                    || archived.add({QStringLiteral("A") + n, type, firstDay.addDays(qint64(hash % 3000)), patient,
                                     QStringLiteral("Paciente %1").arg(patient), 1, plan}))
                && pages.add({n, -1, -1}) && pages.add({n, 1, 11})
                && stages.add({n, 1, QStringLiteral("Macroscopia"), QStringLiteral("Fragmento de tecido."), 1})
                && stages.add({n, 2, QStringLiteral("Microscopia"), QStringLiteral("Sem atipias."), 1})
                && stages.add({n, 3, QStringLiteral("Conclusão"), QStringLiteral("Negativo."), 1})
                && codes.add({n, int(serial % 900) + 1, 1}) && responsible.add({n, 1})
                && (type != 2 || bethesda.add({n, QStringLiteral("Negativo para lesão intraepitelial.")}))
                && (serial % 10 != 0 || audio.add({n, n + QStringLiteral(".wav")}));
            if (!ok)
                return false;
        }
        // Every buffer must be flushed before the ids are read back; otherwise the last partial
        // batch would be missing from the queries below.
        if (!exams.flush() || !archived.flush() || !pages.flush() || !stages.flush() || !codes.flush() || !responsible.flush() || !bethesda.flush()
            || !audio.flush())
            return false;
    }

    // Pages and stages got their ids from the engine; read them back.
    QHash<QString, int> pageIds, stageIds;
    // Keys are "number|page" for pages (-1 and 1) and "number|order" for stages (1 to 3).
    if (!idsByNumber(QStringLiteral("SELECT ID_Página, Número_Exame, Num_Página FROM Exame_Página WHERE Número_Exame IN (%1)"), numbers, &pageIds)
        || !idsByNumber(QStringLiteral("SELECT ID_Exame_Etapa, Número_Exame, Ordem FROM Exame_Etapa WHERE Número_Exame IN (%1)"), numbers, &stageIds))
        return false;
    {
        Rows images(this, QStringLiteral("Exame_Imagem"), L{"ID_Página", "Imagem_Path", "Imagem_Descritivo", "Video"});
        Rows history(this, QStringLiteral("Exame_Etapa_Histórico"), L{"ID_Exame_Etapa", "ID_Exame_Etapa_Ação", "ID_Usuário"});
        Rows print(this, QStringLiteral("Exame_Etapa_Imprimir"), L{"ID_Exame_Etapa", "BOX"});
        for (const QString &n : numbers) {
            // Two images per page: page -1 gets _0 and _1, and page 1 gets _2 and _3, for example
            // 10000002CP_2.jpg.
            for (int page : {-1, 1}) {
                // A key that is not found gives id 0 from QHash::value.
                const int id = pageIds.value(n + QLatin1Char('|') + QString::number(page));
                for (int i = 0; i < 2; ++i) {
                    if (!images.add({id, QStringLiteral("%1_%2.jpg").arg(n).arg(page < 0 ? i : i + 2), QString(), 0}))
                        return false;
                }
            }
            for (int order = 1; order <= 3; ++order) {
                if (!history.add({stageIds.value(n + QLatin1Char('|') + QString::number(order)), 1, 1}))
                    return false;
            }
            // Only stage 1 of each exam gets a print row.
            if (!print.add({stageIds.value(n + QStringLiteral("|1")), 0}))
                return false;
        }
        if (!images.flush() || !history.flush() || !print.flush())
            return false;
    }

    // One image of each exam has an overlay, an unedited copy and a disc backup.
    QHash<QString, int> imageIds;
    // Keyed by number and image path, so the lookup below can find the first image of page 1 by
    // its file name.
    if (!idsByNumber(QStringLiteral("SELECT Exame_Imagem.ID_Imagem, Exame_Página.Número_Exame, Exame_Imagem.Imagem_Path "
                                    "FROM Exame_Página INNER JOIN Exame_Imagem ON Exame_Página.ID_Página = Exame_Imagem.ID_Página "
                                    "WHERE Exame_Página.Número_Exame IN (%1)"),
                     numbers, &imageIds))
        return false;
    Rows overlays(this, QStringLiteral("ApliqueXML"), L{"Id_Imagem", "ApliqueXML"});
    Rows originals(this, QStringLiteral("Exame_Imagem_Original"), L{"Id_Imagem", "Imagem_Path"});
    Rows backups(this, QStringLiteral("Exame_Imagem_Backup"), L{"Id_Imagem", "ID_DiscoBackup"});
    for (const QString &n : numbers) {
        const QString path = n + QStringLiteral("_2.jpg");
        const int id = imageIds.value(n + QLatin1Char('|') + path);
        if (!overlays.add({id, QStringLiteral("<aplique><seta x=\"10\" y=\"20\"/></aplique>")})
            || !originals.add({id, QStringLiteral("o_") + path}) || !backups.add({id, 1}))
            return false;
    }
    // Flushes the last three buffers; the result is true only when all three succeed.
    return overlays.flush() && originals.flush() && backups.flush();
}

// Patients come first so that they exist before any exam names them. For example, 25,000 patients
// go in as 1 to 10,000, 10,001 to 20,000 and 20,001 to 25,000, each in its own transaction.
bool ClinicGenerator::generate(qint64 exams, qint64 patients, const std::function<void(qint64)> &progress)
{
    if (!prepare())
        return false;
    for (qint64 first = 1; first <= patients; first += 10000) {
        if (!m_db.transaction() || !addPatients(first, qMin<qint64>(10000, patients - first + 1)) || !m_db.commit()) {
            // A failed transaction start or commit leaves m_error empty, so the connection's error
            // is used; a failure inside addPatients has already set m_error.
            if (m_error.isEmpty())
                m_error = m_db.lastError().text();
            m_db.rollback();
            return false;
        }
    }
    // Exam indexes start at 0. For example, 1,234 exams form batches ending at 500, 1,000 and
    // 1,234, and progress receives each end after its commit.
    for (qint64 first = 0; first < exams; first += kExamsPerBatch) {
        const qint64 end = qMin(exams, first + kExamsPerBatch);
        // A batch holds exams of one type, so that each keeps its type.
        std::map<int, QStringList> byType;
        for (qint64 i = first; i < end; ++i)
            byType[examType(i)] << examNumber(i);
        if (!m_db.transaction()) {
            m_error = m_db.lastError().text();
            return false;
        }
        // std::map visits the types in ascending code order; a failing type rolls back the whole
        // batch, including the types already written.
        for (const auto &[type, numbers] : byType) {
            if (!addExams(numbers, type, patients)) {
                m_db.rollback();
                return false;
            }
        }
        if (!m_db.commit()) {
            m_error = m_db.lastError().text();
            m_db.rollback();
            return false;
        }
        if (progress)
            progress(end);
    }
    // Fresh statistics, so that the planner sees the tables as they now are.
    QSqlQuery q(m_db);
    // ANALYZE runs after the last commit, outside any transaction.
    return q.exec(QStringLiteral("ANALYZE")) || fail(QStringLiteral("ANALYZE"), q);
}

// The static QTemporaryDir lives until the program exits, so every call in one run reuses the same
// clinica.db, and a clinic filled once is found filled afterwards.
bool BenchDatabase::open(const QString &connectionName, QString *error)
{
    static QTemporaryDir dir;
    QString text = qEnvironmentVariable("VELLUMAR_BENCH_DB");
    if (text.isEmpty())
        text = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("clinica.db"));
    const ConnectionString connection(text);
    Database::Error openError;
    if (!Database::open(connectionName, connection, &openError, Database::OpenMode::MayCreate)) {
        *error = QStringLiteral("cannot open %1: %2").arg(connection.redacted(), openError.text);
        return false;
    }
    return true;
}

namespace {

// Opens the clinic and fills it through `fill` when `table` is empty.
bool openFilled(const QString &connectionName, const QString &table, const std::function<bool(ClinicGenerator &)> &fill,
                QString *error)
{
    // prepare() runs on every open; it adds nothing to a filled clinic and creates the table
    // before it is counted.
    if (!BenchDatabase::open(connectionName, error))
        return false;
    ClinicGenerator generator(QSqlDatabase::database(connectionName));
    if (!generator.prepare()) {
        *error = generator.error();
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const bool empty = q.value(0).toLongLong() == 0;
    // Releases the count query's result before fill starts writing through the same connection.
    q.finish();
    if (empty && !fill(generator)) {
        *error = generator.error();
        return false;
    }
    return true;
}

// A variable that is set but empty or not numeric gives 0, not the fallback.
qint64 sizeFromEnvironment(const char *name, qint64 fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name).toLongLong() : fallback;
}

} // namespace

bool BenchDatabase::openWithExams(const QString &connectionName, QString *error)
{
    return openFilled(connectionName, QStringLiteral("Exame"),
                      [](ClinicGenerator &generator) {
                          // Patients are 30% of the exams, rounded down: 20,000 exams give 6,000
                          // patients.
                          const qint64 exams = sizeFromEnvironment("VELLUMAR_BENCH_EXAMS", 20000);
                          return generator.generate(exams, exams * 3 / 10);
                      },
                      error);
}

bool BenchDatabase::openWithPatients(const QString &connectionName, QString *error)
{
    return openFilled(connectionName, QStringLiteral("Paciente"),
                      [](ClinicGenerator &generator) {
                          // Only patients are added, numbered from 1; generate() and the exam
                          // tables are not involved.
                          return generator.addPatients(1, sizeFromEnvironment("VELLUMAR_BENCH_PATIENTS", 300000));
                      },
                      error);
}
