#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>

class RawPrinter;

// Exam labels on the four label buttons of a workstation: the label type of
// each button (Padrao_Etiqueta_Impressora) is either a raw printer-command
// template filled from the exam (type 2) or the five-line identification
// label of a dot-matrix printer (type 1); type 0 prints nothing. Every
// failure shows its message through the message service and gives false.
class clsEtiqueta
{
public:
    // Tipo_De_Impressão
    enum PrintKind { NoLabel = 0, MatrixLabel = 1, RawTemplate = 2 };

    // `printer` is not owned; nullptr sends through a RawPrinter of its own.
    clsEtiqueta(const QSqlDatabase &db, int computerId, RawPrinter *printer = nullptr);
    ~clsEtiqueta();
    clsEtiqueta(const clsEtiqueta &) = delete;
    clsEtiqueta &operator=(const clsEtiqueta &) = delete;

    // Button 1 to 4 for an exam: true when printed or when the button's
    // label type prints nothing.
    bool EtiquetaZebraBotaoImprimir(int button, const QString &examNumber);
    bool EtiquetaZebraBotao1Imprimir(const QString &examNumber) { return EtiquetaZebraBotaoImprimir(1, examNumber); }
    bool EtiquetaZebraBotao2Imprimir(const QString &examNumber) { return EtiquetaZebraBotaoImprimir(2, examNumber); }
    bool EtiquetaZebraBotao3Imprimir(const QString &examNumber) { return EtiquetaZebraBotaoImprimir(3, examNumber); }
    bool EtiquetaZebraBotao4Imprimir(const QString &examNumber) { return EtiquetaZebraBotaoImprimir(4, examNumber); }

    // A raw label type of the "Etiquetas" window: its template in the closed
    // form "@@variable@@" (no initials, no clinic code), filled from the exam
    // and printed once on button 1's printer.
    bool ZebraEtiquetaSerieImprimir(const QSqlRecord &labelType, const QString &examNumber);

    // The filled template of a label-type row, one job ("Vellumar") per copy.
    bool ZebraEtiquetaImprimir(const QSqlRecord &labelType, const QString &examNumber, const QString &printer, int copies, bool warn);
    // The five lines of the identification label, every copy in one job ("Etiqueta").
    bool EtiquetaDeIdentificacaoMatricialImprimir(const QSqlRecord &labelType, const QString &examNumber, const QString &printer,
                                                  int copies, bool warn);

    // The template filled from the exam, as the printer gets it (Windows-1252,
    // "?" for a character it lacks); false (with its message) when the exam
    // cannot be read.
    bool zebraBytes(const QString &templateText, const QString &examNumber, QByteArray *bytes);
    // One copy of the matrix label's bytes.
    bool matrixBytes(const QSqlRecord &labelType, const QString &examNumber, QByteArray *bytes);

    // --- The text rules, without a database ---

    // Every occurrence "@@variable,line,width@@" of the variable replaced by
    // its line of the value wrapped at width characters; an occurrence
    // without exactly a line and a width is left as it is. A name matches
    // only in full: "@@Paciente," never inside "@@PacienteIdade,".
    static QString VariavelSubstituir(const QString &text, const QString &variable, const QString &value);
    // All variables in one pass over the template, so a value that looks like
    // an occurrence is printed as it is, never filled in turn.
    static QString substituteAll(const QString &text, const QList<QPair<QString, QString>> &values);
    // The series window's form "@@variable@@", also in one pass.
    static QString substituteClosed(const QString &text, const QList<QPair<QString, QString>> &values);
    // The value cut into lines of at most `width` characters.
    static QStringList wrap(const QString &value, int width);
    // MARIA DA SILVA gives M.S.
    static QString PacienteIniciais(const QString &name);
    // Bytes of a line for the dot-matrix printer.
    static QByteArray matrixLineBytes(const QString &line);
    // Template text as the label printer gets it: Windows-1252, "?" for a
    // character it lacks.
    static QByteArray templateBytes(const QString &text);
    // Characters per line of a matrix label of `centimetres` at 10 per inch;
    // 0 when no width is set (lines are not cut).
    static int matrixLineLength(double centimetres);
    // The names of the template variables, in the order they are filled.
    static QStringList variableNames();

private:
    struct ButtonColumns {
        QString labelType;
        QString printer;
    };
    static ButtonColumns columnsOf(int button);
    bool examValues(const QString &examNumber, QList<QPair<QString, QString>> *values, bool *found);
    bool send(const QString &printer, const QString &title, const QList<QByteArray> &jobs, const QString &openFailure);
    // The device of a button's configured printer; false after its message.
    bool findPrinter(const QString &configured, int button, QString *device);

    QSqlDatabase m_db;
    int m_computerId;
    RawPrinter *m_printer;
    std::unique_ptr<RawPrinter> m_ownPrinter;
};
