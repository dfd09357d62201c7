/*
 * Prints exam labels in two forms: a raw command template whose variables are filled from the exam
 * and encoded for the printer, or a five-line dot-matrix identification label. A button print
 * reads that button's label type and printer for this workstation from Padrao_Etiqueta_Impressora.
 * It then loads the label-type row, resolves the printer through RawPrinter::find and passes the
 * row to the raw or the matrix path. Exam data comes from one joined query whose columns are
 * paired by position with variableNames(). Byte building is kept apart from sending, and every
 * failure is shown before false is returned.
 */
#include "printing/labels/clsEtiqueta.h"

#include "app/MessageService.h"
#include "app/StringTable.h"
#include "printing/labels/RawPrinter.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// These are the job titles that the spooler shows for raw template jobs and for matrix jobs.
const QString kRawTitle = QStringLiteral("Vellumar");
const QString kMatrixTitle = QStringLiteral("Etiqueta");

// SQL failures show the native code and the driver's text; refuse() below shows a plain message.
// Both use the attention title.
void showSqlError(const QString &context, const QSqlError &error)
{
    Messages::show(Messages::errorText(context, error.nativeErrorCode().toLongLong(), error.text()), Messages::attentionTitle());
}

void refuse(const QString &text)
{
    Messages::show(text, Messages::attentionTitle());
}

// A null value reads as an empty string, never as whatever text a driver gives for a null.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// Dates as the clinic reads them; SQLite hands them over as ISO text.
QString dateText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    // Only the first ten characters are parsed, so ISO text with a time part still becomes
    // dd/MM/yyyy. Text that is no ISO date is shown as it is.
    const QString s = v.toString();
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : s;
}

QString buttonName(int button)
{
    // Button 3 gives "Botão 3". The name is used only in messages.
    return QStringLiteral("Botão ") + QString::number(button);
}

} // namespace

clsEtiqueta::clsEtiqueta(const QSqlDatabase &db, int computerId, RawPrinter *printer)
    : m_db(db), m_computerId(computerId), m_printer(printer)
{
    // Without an injected printer the object makes its own and keeps it in m_ownPrinter, so
    // m_printer is never null. An injected printer must outlive this object.
    if (!m_printer) {
        m_ownPrinter = std::make_unique<RawPrinter>();
        m_printer = m_ownPrinter.get();
    }
}

// Defined here, where RawPrinter is a complete type, because the unique_ptr member needs the full
// type to delete what it owns.
clsEtiqueta::~clsEtiqueta() = default;

clsEtiqueta::ButtonColumns clsEtiqueta::columnsOf(int button)
{
    // Maps buttons 1 to 4 to their label-type and printer columns. Any other number gives empty
    // names, which the caller treats as a refusal with no message.
    switch (button) {
    case 1:
        return {QStringLiteral("Id_Etiqueta_Identificacao"), QStringLiteral("Identificacao_Impressora")};
    case 2:
        return {QStringLiteral("Id_Etiqueta_Lamina"), QStringLiteral("Lamina_Impressora")};
    case 3:
        return {QStringLiteral("Id_Etiqueta_Botao3"), QStringLiteral("Etiqueta_Botao3_Impressora")};
    case 4:
        return {QStringLiteral("Id_Etiqueta_Botao4"), QStringLiteral("Etiqueta_Botao4_Impressora")};
    default:
        return {};
    }
}

QStringList clsEtiqueta::variableNames()
{
    // The order here must match the filled list in examValues entry by entry, so a new variable
    // needs an entry in both places.
    return {QStringLiteral("ExameNumero"),     QStringLiteral("ExameDataEntrada"),   QStringLiteral("ExameDataSaida"),
            QStringLiteral("ExameTipo"),       QStringLiteral("ExameTipoSigla"),     QStringLiteral("Clinica"),
            QStringLiteral("ClinicaTelefone"), QStringLiteral("ClinicaSite"),        QStringLiteral("ClinicaEmail"),
            QStringLiteral("Paciente"),        QStringLiteral("PacienteIdade"),      QStringLiteral("PacienteDataNascimento"),
            QStringLiteral("PacienteSexo"),    QStringLiteral("PacienteRaca"),       QStringLiteral("PacienteSenha"),
            QStringLiteral("PacienteEmail"),   QStringLiteral("PacienteTelefone"),   QStringLiteral("Requisitante"),
            QStringLiteral("RequisitanteCRM"), QStringLiteral("Convenio"),           QStringLiteral("PacienteIniciais"),
            QStringLiteral("ClinicaCodigo")};
}

// False only when the query fails, after its message has been shown. An unknown exam gives true
// with *found false and leaves *values untouched.
bool clsEtiqueta::examValues(const QString &examNumber, QList<QPair<QString, QString>> *values, bool *found)
{
    *found = false;
    // An exam whose type or clinic is gone still gets its label, with those
    // fields empty.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT Exame.Número_Exame, Exame.Data_Exame, Exame.Data_Saída, Exame_Tipo.Exame_Tipo, Exame_Tipo.Sigla, "
        "Clinica.Nome_Clinica, Clinica.Telefone, Clinica.Site, Clinica.Email, Clinica.Codigo, "
        "Exame.Paciente, Exame.Idade, Exame.Data_Nascimento, Exame.Sexo, Exame.Raça, Paciente.Senha_Internet, Paciente.Email, "
        "Exame.Telefone, Exame.Paciente_Médico, Exame.Paciente_Médico_CRM, Exame.Paciente_Médico_DR_DRA, Exame.Convênio "
        "FROM Exame "
        "LEFT OUTER JOIN Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo "
        "LEFT OUTER JOIN Clinica ON Exame_Tipo.ID_Clinica = Clinica.ID_Clinica "
        "LEFT OUTER JOIN Paciente ON Exame.ID_Paciente = Paciente.ID_Paciente "
        "WHERE Exame.Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(QStringLiteral("Ao obter os dados do exame '") + examNumber + QStringLiteral("', ocorreu o seguinte erro:"), q.lastError());
        return false;
    }
    if (!q.next())
        return true;
    *found = true;
    // The requester is the title column (20) placed before the physician (18): "Dra." and "NOME"
    // give "Dra. NOME", and an empty title gives the name alone.
    const QString physician = text(q.value(18));
    const QString title = text(q.value(20)).trimmed();
    const QString requester = title.isEmpty() ? physician : title + QLatin1Char(' ') + physician;
    const QStringList names = variableNames();
    // Indices follow the SELECT, not variableNames(). Column 10 (Exame.Paciente) feeds both
    // Paciente and PacienteIniciais, and column 9 (Clinica.Codigo) goes last as ClinicaCodigo.
    const QStringList filled{text(q.value(0)),  dateText(q.value(1)), dateText(q.value(2)), text(q.value(3)),  text(q.value(4)),
                             text(q.value(5)),  text(q.value(6)),     text(q.value(7)),     text(q.value(8)),  text(q.value(10)),
                             text(q.value(11)), dateText(q.value(12)), text(q.value(13)),   text(q.value(14)), text(q.value(15)),
                             text(q.value(16)), text(q.value(17)),    requester,            text(q.value(19)), text(q.value(21)),
                             PacienteIniciais(text(q.value(10))),     text(q.value(9))};
    values->clear();
    for (int i = 0; i < names.size(); ++i)
        values->append({names.at(i), filled.at(i)});
    return true;
}

bool clsEtiqueta::zebraBytes(const QString &templateText, const QString &examNumber, QByteArray *bytes)
{
    QList<QPair<QString, QString>> values;
    bool found = false;
    // A query failure has already been shown by examValues; a missing exam is refused here with
    // its own message.
    if (!examValues(examNumber, &values, &found))
        return false;
    if (!found) {
        refuse(st(Str::ExamQuoteStart) + examNumber + st(Str::ExamNotFoundEnd));
        return false;
    }
    *bytes = templateBytes(substituteAll(templateText, values));
    return true;
}

bool clsEtiqueta::matrixBytes(const QSqlRecord &labelType, const QString &examNumber, QByteArray *bytes)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Exame.Paciente, Exame_Tipo.Exame_Tipo, Exame.Número_Exame, Exame.Idade, Exame.Sexo, Exame.Raça, "
                             "Exame.Número_Origem FROM Exame LEFT OUTER JOIN Exame_Tipo ON Exame_Tipo.Código_Tipo = Exame.Tipo_Exame "
                             "WHERE Exame.Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(QStringLiteral("Ao obter os dados do exame '") + examNumber + QStringLiteral("', ocorreu o seguinte erro:"), q.lastError());
        return false;
    }
    if (!q.next()) {
        refuse(st(Str::ExamQuoteStart) + examNumber + st(Str::ExamNotFoundEnd));
        return false;
    }
    const QStringList lines{
        QStringLiteral("Paciente: ") + text(q.value(0)),
        QStringLiteral("Tipo de Exame: ") + text(q.value(1)),
        QStringLiteral("Nº de exame:  ") + text(q.value(2)),
        QStringLiteral("Idade: ") + text(q.value(3)) + QStringLiteral("  Sexo: ") + text(q.value(4)),
        QStringLiteral("Raça: ") + text(q.value(5)) + QStringLiteral("  Nº Origem: ") + text(q.value(6)),
    };
    // Lines are cut to the label's width in characters; a width that gives 0 leaves them whole.
    const int length = matrixLineLength(labelType.value(QStringLiteral("ETQ_Width")).toDouble());
    bytes->clear();
    // Each line is preceded by CR LF, and four line feeds end the label, so every copy carries the
    // same spacing.
    for (const QString &line : lines)
        *bytes += QByteArray("\r\n") + matrixLineBytes(length > 0 ? line.left(length) : line);
    *bytes += QByteArray("\n\n\n\n");
    return true;
}

bool clsEtiqueta::send(const QString &printer, const QString &title, const QList<QByteArray> &jobs, const QString &failure)
{
    // Stops at the first failed job, and jobs already sent stay sent. The fixed failure text is
    // shown in place of RawPrinter's reason.
    for (const QByteArray &job : jobs) {
        if (!m_printer->send(printer, title, job)) {
            refuse(failure);
            return false;
        }
    }
    return true;
}

bool clsEtiqueta::ZebraEtiquetaImprimir(const QSqlRecord &labelType, const QString &examNumber, const QString &printer, int copies, bool warn)
{
    // With warn set, Cancel on the reminder ends the print with a plain false and no further
    // message.
    if (warn
        && Messages::show(QStringLiteral("Para imprimir etiquetas 'Zebra', certifique-se de que a impressora padrão é a 'Zebra'."),
                          Messages::attentionTitle(), MessageService::Ok | MessageService::Cancel)
               != MessageService::Ok)
        return false;
    QByteArray bytes;
    if (!zebraBytes(text(labelType.value(QStringLiteral("Template"))), examNumber, &bytes))
        return false;
    // One job per copy: each label is its own document for the printer.
    const QList<QByteArray> jobs(qMax(copies, 1), bytes);
    // A copy count of 0 or less still prints one label.
    return send(printer, kRawTitle, jobs, QStringLiteral("Impressora não reconhecida."));
}

bool clsEtiqueta::EtiquetaDeIdentificacaoMatricialImprimir(const QSqlRecord &labelType, const QString &examNumber, const QString &printer,
                                                          int copies, bool warn)
{
    if (warn
        && Messages::show(st(Str::LabelPrinterIsMatrix) + QLatin1Char('\n') + st(Str::LabelPrintMakeSure) + QLatin1Char('\n')
                              + st(Str::LabelPrinterIsLocal),
                          Messages::attentionTitle(), MessageService::Ok | MessageService::Cancel)
               != MessageService::Ok)
        return false;
    // The exam number is checked only after the reminder, so the reminder appears even when no
    // exam is selected.
    if (examNumber.isEmpty()) {
        Messages::show(st(Str::SelectAnExam), st(Str::Attention));
        return false;
    }
    QByteArray label;
    if (!matrixBytes(labelType, examNumber, &label))
        return false;
    // The copies follow each other in one document.
    return send(printer, kMatrixTitle, {label.repeated(qMax(copies, 1))}, st(Str::PrinterNameNotRecognized));
}

bool clsEtiqueta::EtiquetaZebraBotaoImprimir(int button, const QString &examNumber)
{
    const ButtonColumns columns = columnsOf(button);
    if (columns.labelType.isEmpty())
        return false;
    if (examNumber.isEmpty()) {
        Messages::show(st(Str::SelectAnExam), st(Str::Attention));
        return false;
    }
    const QString name = buttonName(button);

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The column names come from the table above, never from data.
    q.prepare(QStringLiteral("SELECT ") + columns.labelType + QStringLiteral(", ") + columns.printer
              + QStringLiteral(" FROM Padrao_Etiqueta_Impressora WHERE Id_Computador = ? ORDER BY Id_Padrao_Etiqueta_Impressora"));
    q.addBindValue(m_computerId);
    if (!q.exec()) {
        showSqlError(QStringLiteral("Ao verificar a configuração da etiqueta Zebra - ") + name + QStringLiteral(", ocorreu o seguinte erro:"),
                     q.lastError());
        return false;
    }
    // Only this computer's first row by Id_Padrao_Etiqueta_Impressora counts. A missing row, a
    // null label id and a label id of 0 all mean the button was never set up.
    const bool configured = q.next() && !q.value(0).isNull() && q.value(0).toInt() != 0;
    if (!configured) {
        refuse(QStringLiteral("Etiqueta Zebra - ") + name + QStringLiteral(" não foi configurada, acesse Padrão | Etiqueta e configure."));
        return false;
    }
    const int labelId = q.value(0).toInt();
    const QString configuredPrinter = text(q.value(1));
    // finish() releases the first result before the second query runs on the same connection. The
    // values still needed were copied just above.
    q.finish();

    QSqlQuery t(m_db);
    t.setForwardOnly(true);
    t.prepare(QStringLiteral("SELECT ID_Etiqueta, Nome, Descricao, Tipo_De_Impressão, Template, ETQ_Width, QTD_Etiqueta, QTD_Por_Número, "
                             "Num_Etiqueta_Início, Num_Etiqueta_Fim, rpt FROM Padrão_Etiqueta WHERE ID_Etiqueta = ?"));
    t.addBindValue(labelId);
    if (!t.exec()) {
        showSqlError(QStringLiteral("Ao obter os dados da Etiqueta Zebra configurada no ") + name + QStringLiteral(", ocorreu o seguinte erro:"),
                     t.lastError());
        return false;
    }
    if (!t.next()) {
        refuse(QStringLiteral("Etiqueta Zebra - ") + name + QStringLiteral(" não foi localizada, acesse Padrão | Etiqueta e configure."));
        return false;
    }
    const QSqlRecord labelType = t.record();
    t.finish();

    // A button without a label is no failure; it needs no printer either.
    const int kind = labelType.value(QStringLiteral("Tipo_De_Impressão")).toInt();
    if (kind == NoLabel)
        return true;
    // Any kind other than 1 or 2 is refused as not configured.
    if (kind != RawTemplate && kind != MatrixLabel) {
        refuse(QStringLiteral("Etiqueta Zebra - ") + name + QStringLiteral(" não foi localizado, acesse Padrão | Etiqueta e configure."));
        return false;
    }

    QString device;
    if (!findPrinter(configuredPrinter, button, &device))
        return false;
    // Button prints are always one copy without the reminder, sent to the device that find()
    // returned.
    if (kind == MatrixLabel)
        return EtiquetaDeIdentificacaoMatricialImprimir(labelType, examNumber, device, 1, false);
    return ZebraEtiquetaImprimir(labelType, examNumber, device, 1, false);
}

bool clsEtiqueta::findPrinter(const QString &configured, int button, QString *device)
{
    // NoPrinters comes only from an empty configured name with no default queue. Missing leaves
    // the switch and reaches the button's own message.
    switch (m_printer->find(configured, device)) {
    case RawPrinter::Lookup::Found:
        return true;
    case RawPrinter::Lookup::NoPrinters:
        refuse(QStringLiteral("Nenhuma impressora instalada."));
        return false;
    case RawPrinter::Lookup::Missing:
        break;
    }
    refuse(QStringLiteral("Impressora para etiqueta Zebra - ") + buttonName(button) + QStringLiteral(" não foi localizada."));
    return false;
}

bool clsEtiqueta::ZebraEtiquetaSerieImprimir(const QSqlRecord &labelType, const QString &examNumber)
{
    if (examNumber.isEmpty()) {
        Messages::show(st(Str::SelectAnExam), st(Str::Attention));
        return false;
    }
    // Button 1's printer; a workstation without label settings prints on the default.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Identificacao_Impressora FROM Padrao_Etiqueta_Impressora WHERE Id_Computador = ? "
                             "ORDER BY Id_Padrao_Etiqueta_Impressora"));
    q.addBindValue(m_computerId);
    if (!q.exec()) {
        showSqlError(QStringLiteral("Ao verificar a configuração da etiqueta Zebra - ") + buttonName(1)
                         + QStringLiteral(", ocorreu o seguinte erro:"),
                     q.lastError());
        return false;
    }
    // When this computer has no row, the name stays empty, and find() turns an empty name into the
    // default queue.
    const QString configured = q.next() ? text(q.value(0)) : QString();
    q.finish();
    QString device;
    if (!findPrinter(configured, 1, &device))
        return false;

    QList<QPair<QString, QString>> values;
    bool found = false;
    if (!examValues(examNumber, &values, &found))
        return false;
    if (!found) {
        refuse(st(Str::ExamQuoteStart) + examNumber + st(Str::ExamNotFoundEnd));
        return false;
    }
    // The two entries are removed by name, so their positions in variableNames() do not matter
    // here.
    values.removeIf([](const QPair<QString, QString> &v) {
        return v.first == QLatin1String("PacienteIniciais") || v.first == QLatin1String("ClinicaCodigo");
    });
    const QByteArray bytes = templateBytes(substituteClosed(text(labelType.value(QStringLiteral("Template"))), values));
    // Sent as one job directly rather than through send(), so the message carries RawPrinter's own
    // reason.
    if (!m_printer->send(device, kRawTitle, bytes)) {
        refuse(QStringLiteral("Ao imprimir etiqueta, ocorreu o seguinte erro: - ") + m_printer->lastError());
        return false;
    }
    return true;
}
