/*
 * Tests the label printing class: template variable substitution, patient initials, the byte
 * encodings of raw and matrix labels, socket address parsing, and whole button prints against a
 * loopback listener or a CUPS queue. Each database engine gets one schema-built database with a
 * clinic, an exam type, a patient and one exam. That database is created on first use and kept in
 * m_dbs until cleanupTestCase. Before each print, configure rewrites the label tables so that they
 * hold one button's setup for workstation Computer plus a row for another workstation. Print tests
 * build clsEtiqueta over that database and compare the listener's jobs and the captured messages
 * with the expected bytes and texts.
 */
#include "app/MessageService.h"
#include "printing/labels/RawPrinter.h"
#include "printing/labels/clsEtiqueta.h"
#include "ExamDbFixture.h"
#include "RawListener.h"
#include "TestCupsQueue.h"

#include <QSqlField>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// The exam number that clinic() inserts; every expected label holds it literally.
const QString Exam = QStringLiteral("26000001AP");
// The workstation id that configure writes and clsEtiqueta is built with; the row that configure
// adds for Computer + 1 must not affect any result.
const int Computer = 7;
const QString LongName = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA DE LIMA");

// A raw template using every kind of value: wrapped lines, dates, accents,
// the web password and a character Windows-1252 lacks.
const QString Template = QStringLiteral(
    "^XA\r\n^FO20,20^FD@@Paciente,1,20@@^FS\r\n^FO20,50^FD@@Paciente,2,20@@^FS\r\n"
    "^FO20,80^FD@@ExameNumero,1,12@@ @@PacienteIniciais,1,12@@^FS\r\n"
    "^FO20,110^FD@@ExameDataEntrada,1,10@@ @@ExameDataSaida,1,10@@ @@PacienteDataNascimento,1,10@@^FS\r\n"
    "^FO20,140^FD@@Requisitante,1,30@@ CRM @@RequisitanteCRM,1,10@@^FS\r\n"
    "^FO20,170^FD@@Convenio,1,20@@ Senha: @@PacienteSenha,1,10@@^FS\r\n"
    "^FO20,200^FD@@Clinica,1,30@@ @@ClinicaCodigo,1,6@@ @@ExameTipoSigla,1,2@@ @@ExameTipo,1,20@@^FS\r\n"
    "^FXrótulo→^FS\r\n^XZ\r\n");

// Template filled from clinic()'s rows. The exit date prints without its 14:30 time, and dates are
// day/month/year. The doctor's title comes before the name. Initials skip the joining words, which
// gives five letters. Accented letters are single bytes, and the arrow, which has no byte, becomes
// '?'.
const QByteArray TemplateBytes(
    "^XA\r\n^FO20,20^FDMARIA APARECIDA DOS^FS\r\n^FO20,50^FDSANTOS OLIVEIRA DE L^FS\r\n"
    "^FO20,80^FD26000001AP M.A.S.O.L.^FS\r\n"
    "^FO20,110^FD04/05/2026 10/05/2026 11/02/1979^FS\r\n"
    "^FO20,140^FDDr. Lu\xEDs Gon\xE7" "alves CRM 12345-SP^FS\r\n"
    "^FO20,170^FDUnimed \xD4mega Senha: k7Q2mX9p^FS\r\n"
    "^FO20,200^FDCl\xEDnica Vale Azul VA01 AP Anatomopatol\xF3gico^FS\r\n"
    "^FXr\xF3tulo?^FS\r\n^XZ\r\n");

// The identification label of a 10 cm label: 39 characters a line, in the
// matrix printers' bytes.
const QByteArray MatrixBytes("\r\nPaciente: MARIA APARECIDA DOS SANTOS OL"
                             "\r\nTipo de Exame: Anatomopatol\xA2gico"
                             "\r\nN\xA7 de exame:  26000001AP"
                             "\r\nIdade: 47  Sexo: Feminino"
                             "\r\nRa\x87" "a: Parda  N\xA7 Origem: OR-5531"
                             "\n\n\n\n");

// How a row names the label of the button: a row of its own, none (0), or
// an id that no row has.
enum LabelRef { OwnRow, NotConfigured, Gone };

} // namespace

// Qt Test class: each slot under private Q_SLOTS is a test, and a slot named x_data supplies the
// rows that slot x reads with QFETCH.
class tst_clsEtiqueta : public QObject
{
    Q_OBJECT

    std::map<QString, std::unique_ptr<TestDatabases::Fresh>> m_dbs;

    // One clinic with one exam per engine, shared by the rows.
    QSqlDatabase clinic(const QString &engine)
    {
        // Reusing the engine's database means every row and slot in one run shares the same clinic
        // and exam; configure then resets only the label tables.
        auto found = m_dbs.find(engine);
        if (found != m_dbs.end())
            return found->second->db();
        auto fresh = std::make_unique<TestDatabases::Fresh>(engine, QStringLiteral("labels_") + engine);
        // An invalid QSqlDatabase is the signal callers use to skip PostgreSQL or to fail the
        // test.
        if (!fresh->isOpen())
            return {};
        QString error;
        // On a schema error nothing is stored in m_dbs and fresh is discarded, so a later call for
        // the same engine tries again from scratch.
        if (!SchemaBuilder::apply(fresh->db(), SchemaTarget::Shared, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        const QSqlDatabase db = fresh->db();
        using ExamDb::exec;
        // The inserts are chained with && so the first failure stops the rest. Each lastId call
        // sits in the argument list of the insert that follows the row it reads, so it runs right
        // after that row was written.
        const bool ok =
            exec(db, QStringLiteral("INSERT INTO Clinica (Nome_Clinica, Telefone, Site, Email, Codigo) VALUES (?, ?, ?, ?, ?)"),
                 {QStringLiteral("Clínica Vale Azul"), QStringLiteral("(11) 3333-4444"), QStringLiteral("www.valeazul.med.br"),
                  QStringLiteral("contato@valeazul.med.br"), QStringLiteral("VA01")})
            && exec(db, QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (3, ?, 'AP', ?, 0)"),
                    {QStringLiteral("Anatomopatológico"), ExamDb::lastId(db, QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"))})
            && exec(db, QStringLiteral("INSERT INTO Paciente (Nome_Completo, Senha_Internet, Email) VALUES (?, ?, ?)"),
                    {LongName, QStringLiteral("k7Q2mX9p"), QStringLiteral("maria@exemplo.com.br")})
            && exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Data_Exame, Data_Saída, ID_Paciente, Paciente, Idade, "
                                       "Data_Nascimento, Sexo, Raça, Telefone, Paciente_Médico, Paciente_Médico_CRM, Paciente_Médico_DR_DRA, "
                                       "Convênio, Número_Origem, Assinatura, Pronto, imprimiu) "
                                       "VALUES (?, 3, ?, ?, ?, ?, '47', ?, 'Feminino', 'Parda', ?, ?, '12345-SP', 'Dr.', ?, 'OR-5531', 0, 0, 0)"),
                    {Exam, QDate(2026, 5, 4), QDateTime(QDate(2026, 5, 10), QTime(14, 30)),
                     ExamDb::lastId(db, QStringLiteral("Paciente"), QStringLiteral("ID_Paciente")), LongName, QDate(1979, 2, 11),
                     QStringLiteral("(11) 98888-7777"), QStringLiteral("Luís Gonçalves"), QStringLiteral("Unimed Ômega")});
        // A failed insert also discards fresh, so a half-filled database is never reused.
        if (!ok)
            return {};
        // The database is stored only after every insert has succeeded; emplace returns the new
        // map entry, whose handle is returned.
        return m_dbs.emplace(engine, std::move(fresh)).first->second->db();
    }

    // The label type of one button of the workstation, replacing any other.
    static int configure(const QSqlDatabase &db, int button, LabelRef ref, int kind, const QString &printer, double width = 10.0)
    {
        using ExamDb::exec;
        // Both label tables are emptied first, so after each call they hold only the label type
        // and the two workstation rows inserted below.
        exec(db, QStringLiteral("DELETE FROM Padrao_Etiqueta_Impressora"));
        exec(db, QStringLiteral("DELETE FROM Padrão_Etiqueta"));
        // kind goes into Tipo_De_Impressão: the rows use 2 for the raw template, 1 for the matrix
        // label, 0 for nothing to print and 7 for a type the printing code rejects. width sets the
        // matrix line length, and 0.0 leaves lines uncut.
        exec(db, QStringLiteral("INSERT INTO Padrão_Etiqueta (Nome, Descricao, Tipo_De_Impressão, Template, ETQ_Width) VALUES (?, ?, ?, ?, ?)"),
             {QStringLiteral("Identificação"), QStringLiteral("Etiqueta de identificação"), kind, Template, width});
        const int id = ExamDb::lastId(db, QStringLiteral("Padrão_Etiqueta"), QStringLiteral("ID_Etiqueta"));
        // Both lists are in button order, so button must be 1 to 4; that picks index 0 to 3 in
        // each list.
        const QStringList idColumns{QStringLiteral("Id_Etiqueta_Identificacao"), QStringLiteral("Id_Etiqueta_Lamina"),
                                    QStringLiteral("Id_Etiqueta_Botao3"), QStringLiteral("Id_Etiqueta_Botao4")};
        const QStringList printerColumns{QStringLiteral("Identificacao_Impressora"), QStringLiteral("Lamina_Impressora"),
                                         QStringLiteral("Etiqueta_Botao3_Impressora"), QStringLiteral("Etiqueta_Botao4_Impressora")};
        // OwnRow points at the new type. Gone points at id + 100, which no row has, because the
        // table now holds only id. NotConfigured stores 0.
        const int ref_ = ref == OwnRow ? id : ref == Gone ? id + 100 : 0;
        // Only the chosen button's label and printer columns are set for Computer; the other
        // buttons' columns are left at their defaults.
        exec(db, QStringLiteral("INSERT INTO Padrao_Etiqueta_Impressora (Id_Computador, ") + idColumns.at(button - 1) + QStringLiteral(", ")
                     + printerColumns.at(button - 1) + QStringLiteral(") VALUES (?, ?, ?)"),
             {Computer, ref_, printer});
        // Another workstation's row, which this one never reads.
        exec(db, QStringLiteral("INSERT INTO Padrao_Etiqueta_Impressora (Id_Computador, ") + idColumns.at(button - 1)
                     + QStringLiteral(") VALUES (?, ?)"),
             {Computer + 1, id});
        // Callers pass this id to labelType to get the record that the direct print methods take.
        return id;
    }

    // Returns the whole Padrão_Etiqueta row for id, or an empty record when the query fails or
    // finds no row.
    static QSqlRecord labelType(const QSqlDatabase &db, int id)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT * FROM Padrão_Etiqueta WHERE ID_Etiqueta = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.record() : QSqlRecord();
    }

private Q_SLOTS:
    // Each row gives a text with @@Name,line,width@@ occurrences, the variable to fill, its value
    // and the expected result. Whole words are packed into lines of the given width. The highest
    // line number present takes the rest of the value, cut to its width. Any other occurrence is
    // left as text.
    void substitution_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString p = QStringLiteral("Paciente");

        // The last line present takes the rest of the value, joined by one blank.
        QTest::newRow("long name over two lines") << QStringLiteral("@@Paciente,1,20@@|@@Paciente,2,20@@") << p << LongName
                                                  << QStringLiteral("MARIA APARECIDA DOS|SANTOS OLIVEIRA DE L");
        QTest::newRow("rest joined with a blank") << QStringLiteral("@@Paciente,1,10@@|@@Paciente,2,10@@") << p
                                                  << QStringLiteral("ANA BEATRIZ COSTA LIMA") << QStringLiteral("ANA|BEATRIZ CO");
        QTest::newRow("three lines") << QStringLiteral("@@Paciente,1,10@@/@@Paciente,2,10@@/@@Paciente,3,10@@") << p
                                     << QStringLiteral("ANA BEATRIZ COSTA LIMA") << QStringLiteral("ANA/BEATRIZ/COSTA LIMA");
        QTest::newRow("line 2 alone") << QStringLiteral("[@@Paciente,2,20@@]") << p << LongName << QStringLiteral("[SANTOS OLIVEIRA DE L]");
        QTest::newRow("short value leaves line 2 empty") << QStringLiteral("@@Paciente,1,30@@/@@Paciente,2,30@@") << p
                                                         << QStringLiteral("ANA LIMA") << QStringLiteral("ANA LIMA/");
        QTest::newRow("lines past the value") << QStringLiteral("@@Paciente,1,20@@/@@Paciente,2,20@@/@@Paciente,3,20@@") << p
                                              << QStringLiteral("ANA LIMA") << QStringLiteral("ANA LIMA//");
        QTest::newRow("empty value") << QStringLiteral("<@@Paciente,1,10@@><@@Paciente,2,10@@>") << p << QString() << QStringLiteral("<><>");
        QTest::newRow("one line takes all, cut") << QStringLiteral("(@@Paciente,1,12@@)") << p << QStringLiteral("ANA BEATRIZ COSTA")
                                                 << QStringLiteral("(ANA BEATRIZ)");
        QTest::newRow("word longer than the line") << QStringLiteral("@@Paciente,1,5@@/@@Paciente,2,5@@") << p
                                                   << QStringLiteral("ABCDEFGH IJ") << QStringLiteral("ABCDE/IJ");
        QTest::newRow("same line twice") << QStringLiteral("@@Paciente,1,10@@-@@Paciente,1,10@@") << p << QStringLiteral("ANA")
                                         << QStringLiteral("ANA-ANA");
        // Each occurrence uses its own width: at 5 the value is cut mid-word, and at 20 it fits
        // whole.
        QTest::newRow("two widths") << QStringLiteral("@@Paciente,1,5@@|@@Paciente,1,20@@") << p << QStringLiteral("ANA BEATRIZ")
                                    << QStringLiteral("ANA B|ANA BEATRIZ");
        QTest::newRow("line 2 written before line 1") << QStringLiteral("@@Paciente,2,10@@|@@Paciente,1,10@@") << p
                                                      << QStringLiteral("ANA BEATRIZ COSTA") << QStringLiteral("BEATRIZ CO|ANA");
        // A name matches only in full, followed by its comma.
        QTest::newRow("longer variable untouched") << QStringLiteral("@@PacienteIdade,1,3@@ @@Paciente,1,10@@") << p
                                                   << QStringLiteral("ANA") << QStringLiteral("@@PacienteIdade,1,3@@ ANA");
        // Filling the longer name leaves the occurrence of the shorter name untouched, so prefixes
        // never collide in either direction.
        QTest::newRow("the longer variable itself") << QStringLiteral("@@Paciente,1,10@@ @@PacienteIdade,1,3@@")
                                                    << QStringLiteral("PacienteIdade") << QStringLiteral("47")
                                                    << QStringLiteral("@@Paciente,1,10@@ 47");
        // VariavelSubstituir fills only the line form; the closed form without commas is handled
        // by substituteClosed.
        QTest::newRow("closed form is another form") << QStringLiteral("@@Paciente@@ @@Paciente,1,10@@") << p << QStringLiteral("ANA")
                                                     << QStringLiteral("@@Paciente@@ ANA");
        QTest::newRow("malformed occurrences kept")
            << QStringLiteral("@@Paciente,1@@ @@Paciente,x,10@@ @@Paciente,1,10,2@@ @@Paciente,0,10@@ @@Paciente,1,10@@") << p
            << QStringLiteral("ANA")
            << QStringLiteral("@@Paciente,1@@ @@Paciente,x,10@@ @@Paciente,1,10,2@@ @@Paciente,0,10@@ ANA");
        // Without a closing @@ the text is returned unchanged.
        QTest::newRow("unclosed occurrence") << QStringLiteral("@@Paciente,1,10 e mais") << p << QStringLiteral("ANA")
                                             << QStringLiteral("@@Paciente,1,10 e mais");
    }
    void substitution()
    {
        QFETCH(QString, text);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Only the named variable is filled; occurrences of other variables are not touched.
        QCOMPARE(clsEtiqueta::VariavelSubstituir(text, variable, value), expected);
    }

    // A value that looks like an occurrence is printed as it is: a patient
    // name never pulls the web password onto a label.
    void valuesAreNotFilledAgain()
    {
        const QList<QPair<QString, QString>> values{{QStringLiteral("Paciente"), QStringLiteral("@@PacienteSenha,1,8@@")},
                                                    {QStringLiteral("PacienteSenha"), QStringLiteral("segredo1")}};
        // substituteAll takes name/value pairs in both slots. The first value holds an occurrence
        // of the second variable and still prints as it stands, so a filled value is never scanned
        // again.
        QCOMPARE(clsEtiqueta::substituteAll(QStringLiteral("@@Paciente,1,30@@ @@PacienteSenha,1,8@@"), values),
                 QStringLiteral("@@PacienteSenha,1,8@@ segredo1"));
        // substituteClosed fills the @@Name@@ form for the same pairs, and a name with no pair
        // stays as it is.
        QCOMPARE(clsEtiqueta::substituteClosed(QStringLiteral("@@Paciente@@ @@PacienteSenha@@ @@PacienteIdade@@"), values),
                 QStringLiteral("@@PacienteSenha,1,8@@ segredo1 @@PacienteIdade@@"));
    }

    // Initials are the first letter of each word, upper-cased and followed by a dot. Words of one
    // letter and the joining words da, das, de, do and dos are dropped, and runs of blanks count
    // as one separator.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("joining words") << QStringLiteral("MARIA DA SILVA") << QStringLiteral("M.S.");
        QTest::newRow("all joining words") << QStringLiteral("Maria das Dores de Souza dos Anjos do Vale")
                                           << QStringLiteral("M.D.S.A.V.");
        // The two single-letter words give nothing, which leaves two initials.
        QTest::newRow("one-letter words") << QStringLiteral("JOÃO E MARIA X") << QStringLiteral("J.M.");
        QTest::newRow("extra blanks") << QStringLiteral("  ana   de  souza ") << QStringLiteral("A.S.");
        // An accented first letter keeps its accent when upper-cased.
        QTest::newRow("accented") << QStringLiteral("érica dos anjos") << QStringLiteral("É.A.");
        // A null name gives a null result, not a lone dot.
        QTest::newRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(clsEtiqueta::PacienteIniciais(name), initials);
    }

    // The matrix printers' own table, not plain code page 437.
    void matrixBytes_data()
    {
        // Accented capitals and the two tilde vowels lose their marks. The other listed letters
        // become single bytes from the table, and characters outside it become '?'.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("capitals made plain") << QStringLiteral("ÁÀÃÂ ÈÉÊ ÌÍÎ ÒÓÔÕ ÙÚÛ") << QByteArray("AAAA EEE III OOOO UUU");
        QTest::newRow("tilde letters made plain") << QStringLiteral("ãõ") << QByteArray("ao");
        QTest::newRow("code page 437 letters") << QStringLiteral("Çüéâçêáíóúñ")
                                               << QByteArray("\x80\x81\x82\x83\x87\x88\xA0\xA1\xA2\xA3\xA4");
        QTest::newRow("ordinals and quotes") << QStringLiteral("ªº«»") << QByteArray("\xA6\xA7\xAE\xAF");
        // The table is not one-to-one: the last two signs here give the same byte as the cedilla
        // capital in the previous row.
        QTest::newRow("signs of their own") << QStringLiteral("¤¶§") << QByteArray("\x0F\x80\x80");
        QTest::newRow("ascii unchanged") << QStringLiteral("Nome: 123 (a-z)") << QByteArray("Nome: 123 (a-z)");
        // Both characters are outside the table, and each becomes '?'.
        QTest::newRow("no byte") << QStringLiteral("€→") << QByteArray("??");
    }
    void matrixBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(clsEtiqueta::matrixLineBytes(text), bytes);
    }

    void templateBytes()
    {
        // Raw templates get their own encoding: the euro sign keeps a byte, the arrow becomes '?',
        // and CR LF passes through unchanged.
        QCOMPARE(clsEtiqueta::templateBytes(QStringLiteral("Ação € ç →\r\n")), QByteArray("A\xE7\xE3o \x80 \xE7 ?\r\n"));
        // Width is in centimetres, and the three cases fit ten characters per inch rounded down:
        // 10 cm is 3.94 inches, which gives 39.4 and then 39; 2.54 cm gives 10, and 0 gives 0.
        QCOMPARE(clsEtiqueta::matrixLineLength(10.0), 39);
        QCOMPARE(clsEtiqueta::matrixLineLength(2.54), 10);
        QCOMPARE(clsEtiqueta::matrixLineLength(0.0), 0);
    }

    void socketAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("default port") << QStringLiteral("socket://zebra-lab") << true << QStringLiteral("zebra-lab") << 9100;
        QTest::newRow("port") << QStringLiteral("socket://10.0.0.8:6101") << true << QStringLiteral("10.0.0.8") << 6101;
        QTest::newRow("trailing slash") << QStringLiteral("SOCKET://10.0.0.8/") << true << QStringLiteral("10.0.0.8") << 9100;
        QTest::newRow("no host") << QStringLiteral("socket://:9100") << false << QString() << 0;
        QTest::newRow("a path") << QStringLiteral("socket://10.0.0.8/etc/passwd") << false << QString() << 0;
        QTest::newRow("a user") << QStringLiteral("socket://eu@10.0.0.8") << false << QString() << 0;
        QTest::newRow("a queue name") << QStringLiteral("Zebra") << false << QString() << 0;
    }
    void socketAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h;
        quint16 p = 0;
        // h and p are compared only when parsing succeeds; after a failure their contents are not
        // checked.
        QCOMPARE(RawPrinter::parseSocketAddress(address, &h, &p), valid);
        if (valid) {
            QCOMPARE(h, host);
            QCOMPARE(int(p), port);
        }
    }

    // A label button end to end against a network printer served here: the
    // bytes it gets, the jobs, the messages shown.
    void buttons_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("ref");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("printer");   // "listener", "dead" or a name
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("result");
        // One QByteArray per expected connection, in order; an empty list means nothing may reach
        // the listener.
        QTest::addColumn<QList<QByteArray>>("jobs");
        // The single message text expected to be shown, or empty when none may be shown.
        QTest::addColumn<QString>("message");
        const QString listener = QStringLiteral("listener"), dead = QStringLiteral("dead");
        const QString missingExam = QStringLiteral("26999999AP");
        // Every case runs once per engine, and the engine prefix keeps the row names unique.
        for (const QString &e : TestDatabases::engines()) {
            const QByteArray tag = e.toLatin1() + ": ";
            // newRow returns a reference, which the lambda turns into a pointer, so each row below
            // starts with * before its << chain.
            auto row = [&](const char *name) { return &QTest::newRow((tag + name).constData()); };
            *row("raw template") << e << 1 << int(OwnRow) << 2 << listener << Exam << true << QList<QByteArray>{TemplateBytes} << QString();
            *row("raw template, button 4") << e << 4 << int(OwnRow) << 2 << listener << Exam << true << QList<QByteArray>{TemplateBytes}
                                           << QString();
            *row("matrix label") << e << 2 << int(OwnRow) << 1 << listener << Exam << true << QList<QByteArray>{MatrixBytes} << QString();
            // Nothing to print needs no printer: an empty name with no default queue.
            *row("type 0") << e << 1 << int(OwnRow) << 0 << QString() << Exam << true << QList<QByteArray>{} << QString();
            *row("no exam row") << e << 1 << int(OwnRow) << 2 << listener << missingExam << false << QList<QByteArray>{}
                                << QStringLiteral("O exame '26999999AP' não foi localizado. Provavelmente ele foi removido por outro usuário.");
            *row("no exam row, matrix") << e << 1 << int(OwnRow) << 1 << listener << missingExam << false << QList<QByteArray>{}
                                        << QStringLiteral("O exame '26999999AP' não foi localizado. Provavelmente ele foi removido por outro usuário.");
            *row("no exam chosen") << e << 1 << int(OwnRow) << 2 << listener << QString() << false << QList<QByteArray>{}
                                   << QStringLiteral("Selecione um exame.");
            *row("unknown type") << e << 3 << int(OwnRow) << 7 << listener << Exam << false << QList<QByteArray>{}
                                 << QStringLiteral("Etiqueta Zebra - Botão 3 não foi localizado, acesse Padrão | Etiqueta e configure.");
            *row("not configured") << e << 2 << int(NotConfigured) << 2 << listener << Exam << false << QList<QByteArray>{}
                                   << QStringLiteral("Etiqueta Zebra - Botão 2 não foi configurada, acesse Padrão | Etiqueta e configure.");
            *row("label type gone") << e << 1 << int(Gone) << 2 << listener << Exam << false << QList<QByteArray>{}
                                    << QStringLiteral("Etiqueta Zebra - Botão 1 não foi localizada, acesse Padrão | Etiqueta e configure.");
            // Never the default printer in place of a named one.
            *row("missing named printer") << e << 1 << int(OwnRow) << 2 << QStringLiteral("Zebra_Recepcao_Inexistente") << Exam << false
                                          << QList<QByteArray>{}
                                          << QStringLiteral("Impressora para etiqueta Zebra - Botão 1 não foi localizada.");
            *row("socket address without host") << e << 4 << int(OwnRow) << 2 << QStringLiteral("socket://:9100") << Exam << false
                                                << QList<QByteArray>{}
                                                << QStringLiteral("Impressora para etiqueta Zebra - Botão 4 não foi localizada.");
            *row("silent socket") << e << 1 << int(OwnRow) << 2 << dead << Exam << false << QList<QByteArray>{}
                                  << QStringLiteral("Impressora não reconhecida.");
            *row("silent socket, matrix") << e << 2 << int(OwnRow) << 1 << dead << Exam << false << QList<QByteArray>{}
                                          << QStringLiteral("O nome da impressora não foi reconhecido.");
        }
    }
    void buttons()
    {
        QFETCH(QString, engine);
        QFETCH(int, button);
        QFETCH(int, ref);
        QFETCH(int, kind);
        QFETCH(QString, printer);
        QFETCH(QString, exam);
        QFETCH(bool, result);
        QFETCH(QList<QByteArray>, jobs);
        QFETCH(QString, message);
        // Built on first use by clinic() and shared with the later rows of the same engine.
        const QSqlDatabase db = clinic(engine);
        // Only an unavailable PostgreSQL that is not required is skipped; any other invalid
        // database fails at the next check.
        if (!db.isValid() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(db.isValid());

        // A new listener for each row, so jobs from an earlier row never count here.
        RawListener listener;
        QVERIFY(listener.isListening());
        // The printer column's keywords become live addresses; any other text is stored as the
        // printer name.
        const QString device = printer == QLatin1String("listener") ? listener.address()
                               : printer == QLatin1String("dead")   ? RawListener::deadAddress()
                                                                    : printer;
        configure(db, button, LabelRef(ref), kind, device);

        ScriptedMessageService messages;
        RawPrinter raw;
        // The RawPrinter is passed in here, while the other slots build clsEtiqueta without one.
        clsEtiqueta labels(db, Computer, &raw);
        // The bool says whether the print went through; every failure case expects false and no
        // job.
        QCOMPARE(labels.EtiquetaZebraBotaoImprimir(button, exam), result);
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Every message shown uses the same title.
        for (const auto &shown : messages.shown())
            QCOMPARE(shown.title, QStringLiteral("Atenção!"));
        // With no expected count, jobs() waits for no new connection, so this relies on direct
        // socket prints having finished sending before the print call returns.
        QCOMPARE(listener.jobs(), jobs);
    }

    // A raw label is one job per copy; the matrix label's copies are one job.
    void copies_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void copies()
    {
        QFETCH(QString, engine);
        const QSqlDatabase db = clinic(engine);
        if (!db.isValid() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(db.isValid());
        RawListener listener;
        // configure returns the new type's id, and labelType reads the full row that the direct
        // print methods take.
        const QSqlRecord type = labelType(db, configure(db, 1, OwnRow, 2, listener.address()));
        ScriptedMessageService messages;
        clsEtiqueta labels(db, Computer);
        // Three raw copies arrive as three separate connections.
        QVERIFY(labels.ZebraEtiquetaImprimir(type, Exam, listener.address(), 3, false));
        QCOMPARE(listener.jobs(), (QList<QByteArray>{TemplateBytes, TemplateBytes, TemplateBytes}));
        // Two matrix copies arrive as one connection that holds the label bytes twice.
        QVERIFY(labels.EtiquetaDeIdentificacaoMatricialImprimir(type, Exam, listener.address(), 2, false));
        QCOMPARE(listener.jobs(), QList<QByteArray>{MatrixBytes + MatrixBytes});
        // At least one copy.
        QVERIFY(labels.EtiquetaDeIdentificacaoMatricialImprimir(type, Exam, listener.address(), 0, false));
        QCOMPARE(listener.jobs(), QList<QByteArray>{MatrixBytes});
        // None of the three prints showed a message.
        QVERIFY(messages.texts().isEmpty());
    }

    // The warnings before printing: Cancel prints nothing.
    void warnings_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void warnings()
    {
        QFETCH(QString, engine);
        const QSqlDatabase db = clinic(engine);
        if (!db.isValid() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(db.isValid());
        RawListener listener;
        // A matrix type with width 0.0, so the line length used below is 0 and the lines stay
        // whole.
        const QSqlRecord type = labelType(db, configure(db, 1, OwnRow, 1, listener.address(), 0.0));
        ScriptedMessageService messages;
        clsEtiqueta labels(db, Computer);

        // answer sets the reply to the next question; with Cancel the print returns false before
        // anything is sent.
        messages.answer(MessageService::Cancel);
        // The last argument true makes the method ask before printing.
        QVERIFY(!labels.ZebraEtiquetaImprimir(type, Exam, listener.address(), 1, true));
        QCOMPARE(messages.lastText(), QStringLiteral("Para imprimir etiquetas 'Zebra', certifique-se de que a impressora padrão é a 'Zebra'."));
        messages.answer(MessageService::Cancel);
        QVERIFY(!labels.EtiquetaDeIdentificacaoMatricialImprimir(type, Exam, listener.address(), 1, true));
        QCOMPARE(messages.lastText(), QStringLiteral("- esta impressora é matricial\nPara imprimir etiquetas certifique-se de que: \n"
                                                     "- esta impressora é local"));
        // The matrix warning offers both Ok and Cancel.
        QCOMPARE(messages.shown().last().buttons, MessageService::Ok | MessageService::Cancel);
        // Neither cancelled print opened a connection.
        QVERIFY(listener.jobs().isEmpty());

        // OK prints; a label without a width keeps its lines whole.
        messages.answer(MessageService::Ok);
        QVERIFY(labels.EtiquetaDeIdentificacaoMatricialImprimir(type, Exam, listener.address(), 1, true));
        const QList<QByteArray> got = listener.jobs();
        QCOMPARE(got.size(), 1);
        // With width 0 the patient line keeps all 43 characters of the name, while MatrixBytes, at
        // 10 cm, stops at 39 characters counting the 10-character label.
        QVERIFY(got.first().startsWith("\r\nPaciente: MARIA APARECIDA DOS SANTOS OLIVEIRA DE LIMA\r\n"));
    }

    // Through an installed queue: the spooler passes the bytes on unchanged,
    // one job per raw copy titled "Vellumar", the matrix label's copies in
    // one job titled "Etiqueta".
    void cupsQueue_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void cupsQueue()
    {
        QFETCH(QString, engine);
        // Without a test scheduler the slot skips, unless TestCupsQueue::required() says one must
        // exist; then it fails.
        if (!TestCupsQueue::useTestServer()) {
            if (TestCupsQueue::required())
                QFAIL("no CUPS test scheduler");
            QSKIP("no CUPS test scheduler");
        }
        const QSqlDatabase db = clinic(engine);
        if (!db.isValid() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(db.isValid());
        RawListener listener;
        // Engine and process id go into the queue name, so the engines and concurrent runs each
        // get their own queue.
        const QString name = QStringLiteral("Etiquetas_%1_%2").arg(engine).arg(QCoreApplication::applicationPid());
        // The queue forwards to the listener's socket address, so spooled bytes arrive in
        // listener.jobs.
        TestCupsQueue queue(name, listener.address());
        QVERIFY2(queue.isValid(), qPrintable(queue.error()));

        // The queue's name is matched without case.
        const QSqlRecord raw = labelType(db, configure(db, 1, OwnRow, 2, name.toLower()));
        ScriptedMessageService messages;
        clsEtiqueta labels(db, Computer);
        QVERIFY(labels.ZebraEtiquetaImprimir(raw, Exam, name.toLower(), 2, false));
        // jobs(2) waits up to 30 s for both connections, because the spooler delivers after the
        // print call has returned.
        QCOMPARE(listener.jobs(2), (QList<QByteArray>{TemplateBytes, TemplateBytes}));
        // Button 2 now has a matrix type on the same queue, named in its original case.
        const QSqlRecord matrix = labelType(db, configure(db, 2, OwnRow, 1, name));
        QVERIFY(labels.EtiquetaDeIdentificacaoMatricialImprimir(matrix, Exam, name, 2, false));
        QCOMPARE(listener.jobs(1), QList<QByteArray>{MatrixBytes + MatrixBytes});
        // Each raw copy completes as its own job, and the matrix copies complete as a single job
        // with another title.
        QCOMPARE(queue.completedTitles(), (QStringList{QStringLiteral("Vellumar"), QStringLiteral("Vellumar"), QStringLiteral("Etiqueta")}));
        QVERIFY(messages.texts().isEmpty());
    }

    // The series window's raw type: the closed variable form, on button 1's
    // printer, once.
    void seriesRawLabel_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void seriesRawLabel()
    {
        QFETCH(QString, engine);
        const QSqlDatabase db = clinic(engine);
        if (!db.isValid() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired())
            QSKIP("PostgreSQL not configured");
        QVERIFY(db.isValid());
        RawListener listener;
        configure(db, 1, OwnRow, 2, listener.address());
        // The record holds only a Template field, built by hand.
        QSqlRecord type;
        type.append(QSqlField(QStringLiteral("Template"), QMetaType(QMetaType::QString)));
        type.setValue(0, QStringLiteral("^XA^FD@@ExameNumero@@ @@Paciente@@ @@ExameDataEntrada@@ @@PacienteIniciais@@ @@ClinicaCodigo@@ "
                                        "@@PacienteIdade@@@@Paciente,1,5@@^FS^XZ"));
        ScriptedMessageService messages;
        clsEtiqueta labels(db, Computer);
        QVERIFY(labels.ZebraEtiquetaSerieImprimir(type, Exam));
        // Only the closed forms of ExameNumero, Paciente, ExameDataEntrada and PacienteIdade are
        // filled, so the name prints whole at 43 characters. PacienteIniciais, ClinicaCodigo and
        // the line form stay as text.
        QCOMPARE(listener.jobs(), QList<QByteArray>{"^XA^FD26000001AP MARIA APARECIDA DOS SANTOS OLIVEIRA DE LIMA 04/05/2026 "
                                                    "@@PacienteIniciais@@ @@ClinicaCodigo@@ 47@@Paciente,1,5@@^FS^XZ"});
        QVERIFY(messages.texts().isEmpty());

        // Button 1 now points at a port with nothing listening.
        configure(db, 1, OwnRow, 2, RawListener::deadAddress());
        QVERIFY(!labels.ZebraEtiquetaSerieImprimir(type, Exam));
        QCOMPARE(messages.texts().size(), 1);
        // Exactly one message is shown, starting with the error prefix followed by the printer's
        // error text.
        QVERIFY2(messages.lastText().startsWith(QStringLiteral("Ao imprimir etiqueta, ocorreu o seguinte erro: - ")), qPrintable(messages.lastText()));
        // A missing exam fails with its own message, and nothing is printed.
        QVERIFY(!labels.ZebraEtiquetaSerieImprimir(type, QStringLiteral("26999999AP")));
        QCOMPARE(messages.lastText(), QStringLiteral("O exame '26999999AP' não foi localizado. Provavelmente ele foi removido por outro usuário."));
        // Neither failure reached the listener; the successful job was already taken by the
        // earlier jobs() call.
        QVERIFY(listener.jobs().isEmpty());
    }

    // Releases every engine's database at the end of the run rather than when the test object is
    // destroyed.
    void cleanupTestCase() { m_dbs.clear(); }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, and the .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(tst_clsEtiqueta)
#include "tst_clsetiqueta.moc"
