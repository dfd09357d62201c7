/*
 * Drives the frmConfigurarMSG window offscreen through its named child widgets, over a
 * SettingsStore on a temporary file. showsTheTemplate checks that stored texts and type 1 defaults
 * land in the right boxes, with CR LF shown as a plain line break. closing types new texts, leaves
 * by OK, Cancel, Escape or closing the window, then reopens the file. Only OK must have written
 * the 1MSGMAIL section, with line breaks stored as CR LF.
 */
#include "app/SettingsStore.h"
#include "delivery/frmConfigurarMSG.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

template<typename T>
T *child(QWidget *window, const char *name)
{
    // Finds a descendant by object name; the result is null when no widget of type T has that
    // name.
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Typed through the widget: keyClicks does not type accents.
void type(QLineEdit *box, const QString &text)
{
    // Selecting all and then inserting replaces the whole content in one edit, the way typed text
    // would.
    box->setFocus();
    box->selectAll();
    box->insert(text);
}

// insertPlainText keeps a typed LF as a single line break.
void type(QPlainTextEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    box->insertPlainText(text);
}

} // namespace

// The delivery template's window, offscreen through its widgets.
class tst_frmConfigurarMSG : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files for closing's rows, so each row starts from an empty store.
    int m_files = 0;

private Q_SLOTS:
    void showsTheTemplate()
    {
        SettingsStore store(m_dir.filePath(QStringLiteral("mostra.ini")));
        // The body is stored with CR LF, and txtMSG1 must show it with LF only.
        store.setValue(QStringLiteral("1MSGMAIL"), QStringLiteral("TEXTO_CORPO"), QStringLiteral("Segue o laudo.\r\nAtenciosamente"));
        frmConfigurarMSG window(&store);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Configurar Mensagem"));
        QCOMPARE(child<QGroupBox>(&window, "fraMensagem")->title(), QStringLiteral("Mensagem a ser enviada ao médico requisitante"));
        // Subject and header are not stored, so type 1's defaults show.
        QCOMPARE(child<QLineEdit>(&window, "txtSubject")->text(), QStringLiteral("Entrega de exame requisitado"));
        QCOMPARE(child<QLineEdit>(&window, "txtMSG0")->text(), QStringLiteral("At.:"));
        QCOMPARE(child<QLabel>(&window, "lblNomeMedico")->text(), QStringLiteral("+ <Nome do médico requisitante>"));
        QCOMPARE(child<QPlainTextEdit>(&window, "txtMSG1")->toPlainText(), QStringLiteral("Segue o laudo.\nAtenciosamente"));
        QPlainTextEdit *sample = child<QPlainTextEdit>(&window, "txtMSG2");
        // txtMSG2 is a read-only sample of the exam columns, not one of the template texts.
        QVERIFY(sample->isReadOnly());
        QCOMPARE(sample->toPlainText(), QStringLiteral("Tipo de Exame     Número Exame     Número de Origem     Nome Paciente"));
        QCOMPARE(child<QPlainTextEdit>(&window, "txtMSG3")->toPlainText(),
                 QStringLiteral("Laudo e E-mail gerado com Vellumar\nPara visualizar os laudos o programa Acrobat Reader deverá "
                                "estar instalado em seu computador."));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("saved");
        // Only OK saves; the other three rows expect the file to have no section.
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancelar") << "cancel" << false;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("window closed") << "close" << false;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, saved);
        const QString file = m_dir.filePath(QStringLiteral("fecha%1.ini").arg(++m_files));
        {
            SettingsStore store(file);
            frmConfigurarMSG window(&store);
            window.show();
            // Waits until the window is exposed, so focus and key events reach it.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            type(child<QLineEdit>(&window, "txtSubject"), QStringLiteral("Laudo concluído — ação"));
            type(child<QLineEdit>(&window, "txtMSG0"), QStringLiteral("Prezado(a)"));
            type(child<QPlainTextEdit>(&window, "txtMSG1"), QStringLiteral("Segue o laudo.\nAtt."));
            if (how == QLatin1String("ok"))
                QTest::mouseClick(child<QPushButton>(&window, "cmdOK"), Qt::LeftButton);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(child<QPushButton>(&window, "cmdCancelar"), Qt::LeftButton);
            else if (how == QLatin1String("esc"))
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.close();
            // Every way out must hide the window.
            QVERIFY(!window.isVisible());
        }
        SettingsStore reread(file);
        if (!saved) {
            // Not even defaults are written when the window closes without OK.
            QVERIFY(reread.keys(QStringLiteral("1MSGMAIL")).isEmpty());
            return;
        }
        const QString section = QStringLiteral("1MSGMAIL");
        QCOMPARE(reread.value(section, QStringLiteral("TEXTO_SUBJECT")), QStringLiteral("Laudo concluído — ação"));
        QCOMPARE(reread.value(section, QStringLiteral("TEXTO_CABEÇALHO")), QStringLiteral("Prezado(a)"));
        // The LF typed into the body is stored as CR LF.
        QCOMPARE(reread.value(section, QStringLiteral("TEXTO_CORPO")), QStringLiteral("Segue o laudo.\r\nAtt."));
        // The footer nobody touched keeps its CR LF.
        QCOMPARE(reread.value(section, QStringLiteral("TEXTO_RODAPÉ")),
                 QStringLiteral("Laudo e E-mail gerado com Vellumar\r\nPara visualizar os laudos o programa Acrobat Reader "
                                "deverá estar instalado em seu computador."));
        // Only the type 1 section is written.
        QVERIFY(reread.keys(QStringLiteral("0MSGMAIL")).isEmpty());
    }
};

QTEST_MAIN(tst_frmConfigurarMSG)
#include "tst_frmconfigurarmsg.moc"
