/*
 * Tests clsMSGEmail against a SettingsStore, with a fresh INI file for each case. Loading a type
 * with setMSGTipo fills the four public texts from the section named by the type number plus
 * MSGMAIL, and any key not in that section falls back to the built-in defaults for that type.
 * Texts reach the store through SalvarMSG or when the object is released, and only for the type
 * that was loaded. Each case then opens a second store on the same file to see what reached disk.
 * Types 2 and -1 leave the object as it was, and an object that loaded no type writes nothing.
 */
#include "app/SettingsStore.h"
#include "delivery/clsMSGEmail.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Same order as the texts lists in defaults_data (subject, header, body, footer), so kKeys.at(i)
// pairs with texts.at(i).
const QStringList kKeys{QStringLiteral("TEXTO_SUBJECT"), QStringLiteral("TEXTO_CABEÇALHO"), QStringLiteral("TEXTO_CORPO"),
                        QStringLiteral("TEXTO_RODAPÉ")};
}

// Message templates in the per-user settings store.
class tst_clsMSGEmail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Incremented before use, so the first file is settings1.ini and no two cases in a run share a
    // file.
    int m_files = 0;

    // A settings file of its own for each case.
    QString freshFile() { return m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_files)); }

private Q_SLOTS:
    // Each row pairs a type number with its four defaults in kKeys order; type 1's footer holds CR
    // LF, which must come back unchanged after the round trip through the file.
    void defaults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("0: published on the web")
            << 0 << QStringList{QStringLiteral("Relação de exames disponíveis na Internet"), QStringLiteral("At.:"),
                                QStringLiteral("Segue abaixo relação de exames requisitados que estão disponíveis na Internet"),
                                QStringLiteral("Utilize sua senha para consultar seus exames")};
        QTest::newRow("1: exam delivery")
            << 1 << QStringList{QStringLiteral("Entrega de exame requisitado"), QStringLiteral("At.:"),
                                QStringLiteral("Segue anexo exame concluído"),
                                QStringLiteral("Laudo e E-mail gerado com Vellumar\r\nPara visualizar os laudos o programa "
                                               "Acrobat Reader deverá estar instalado em seu computador.")};
    }
    // A template never saved reads its defaults, and releasing the object
    // stores them in the type's section.
    void defaults()
    {
        QFETCH(int, type);
        QFETCH(QStringList, texts);
        const QString file = freshFile();
        {
            // The nested scopes release the mail object before its store, so the object's release
            // writes through a live store; both are gone before reread opens the file.
            SettingsStore store(file);
            {
                clsMSGEmail mail(store);
                mail.setMSGTipo(type);
                QCOMPARE(mail.MSGTipo(), type);
                // The extra parentheses stop the commas of the braced list from splitting the
                // QCOMPARE arguments.
                QCOMPARE((QStringList{mail.MSGSubject, mail.MSGCabeçalho, mail.MSGCorpo, mail.MSGRodapé}), texts);
            }
        }
        SettingsStore reread(file);
        // For example, type 1 gives section 1MSGMAIL.
        const QString section = QString::number(type) + QStringLiteral("MSGMAIL");
        for (int i = 0; i < kKeys.size(); ++i)
            QCOMPARE(reread.value(section, kKeys.at(i), QStringLiteral("<ausente>")), texts.at(i));
        // 1 - type maps 0 to 1 and 1 to 0, so this checks that the type not loaded got no section.
        const QString other = QString::number(1 - type) + QStringLiteral("MSGMAIL");
        QVERIFY(reread.keys(other).isEmpty());
    }

    // Stored values win key by key: the body is stored, the header is stored empty, and the
    // subject, never stored, takes its default.
    void storedTextsWin()
    {
        const QString file = freshFile();
        SettingsStore store(file);
        store.setValue(QStringLiteral("1MSGMAIL"), QStringLiteral("TEXTO_CORPO"), QStringLiteral("Laudo em anexo.\r\nAtt."));
        // Writing an empty QString makes the key exist, which differs from a key that was never
        // written.
        store.setValue(QStringLiteral("1MSGMAIL"), QStringLiteral("TEXTO_CABEÇALHO"), QString());
        clsMSGEmail mail(store);
        mail.setMSGTipo(1);
        QCOMPARE(mail.MSGCorpo, QStringLiteral("Laudo em anexo.\r\nAtt."));
        // An empty text the user saved stays empty.
        QCOMPARE(mail.MSGCabeçalho, QString());
        // No subject key was written, so type 1's default shows.
        QCOMPARE(mail.MSGSubject, QStringLiteral("Entrega de exame requisitado"));
    }

    // SalvarMSG writes at once: a second store on the same file sees the edits while the first
    // object is still alive.
    void savesEdits()
    {
        const QString file = freshFile();
        {
            SettingsStore store(file);
            clsMSGEmail mail(store);
            mail.setMSGTipo(0);
            mail.MSGSubject = QStringLiteral("Exames na Internet — março");
            mail.MSGRodapé = QStringLiteral("Linha 1\r\nLinha 2");
            mail.SalvarMSG();
            SettingsStore reread(file);
            QCOMPARE(reread.value(QStringLiteral("0MSGMAIL"), QStringLiteral("TEXTO_SUBJECT")), QStringLiteral("Exames na Internet — março"));
            QCOMPARE(reread.value(QStringLiteral("0MSGMAIL"), QStringLiteral("TEXTO_RODAPÉ")), QStringLiteral("Linha 1\r\nLinha 2"));
        }
        // After the first object and store are released, a new object that loads type 0 reads the
        // edited subject, not the default.
        SettingsStore store(file);
        clsMSGEmail again(store);
        again.setMSGTipo(0);
        QCOMPARE(again.MSGSubject, QStringLiteral("Exames na Internet — março"));
    }

    void otherTypesChangeNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }
    void otherTypesChangeNothing()
    {
        QFETCH(int, type);
        const QString file = freshFile();
        {
            SettingsStore store(file);
            clsMSGEmail mail(store);
            mail.setMSGTipo(1);
            mail.MSGCorpo = QStringLiteral("Texto em edição");
            // A type outside 0 and 1 keeps the loaded type, its unsaved edit and its other texts.
            mail.setMSGTipo(type);
            QCOMPARE(mail.MSGTipo(), 1);
            QCOMPARE(mail.MSGCorpo, QStringLiteral("Texto em edição"));
            QCOMPARE(mail.MSGSubject, QStringLiteral("Entrega de exame requisitado"));
        }
        // The release wrote the loaded type, and no section of the other number.
        SettingsStore reread(file);
        QCOMPARE(reread.value(QStringLiteral("1MSGMAIL"), QStringLiteral("TEXTO_CORPO")), QStringLiteral("Texto em edição"));
        // No section is made for the rejected number, such as 2MSGMAIL or -1MSGMAIL.
        QVERIFY(reread.keys(QString::number(type) + QStringLiteral("MSGMAIL")).isEmpty());
    }

    // An object released before a type was loaded must not blank a template.
    void unloadedWritesNothing()
    {
        const QString file = freshFile();
        SettingsStore store(file);
        store.setValue(QStringLiteral("0MSGMAIL"), QStringLiteral("TEXTO_SUBJECT"), QStringLiteral("Meu assunto"));
        {
            clsMSGEmail mail(store);
            // MSGTipo reads -1 until a type is loaded.
            QCOMPARE(mail.MSGTipo(), -1);
        }
        QCOMPARE(store.value(QStringLiteral("0MSGMAIL"), QStringLiteral("TEXTO_SUBJECT")), QStringLiteral("Meu assunto"));
        // Exactly one key remains, so the release added no default keys to the section.
        QCOMPARE(store.keys(QStringLiteral("0MSGMAIL")).size(), 1);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication rather than a QApplication.
QTEST_GUILESS_MAIN(tst_clsMSGEmail)
#include "tst_clsmsgemail.moc"
