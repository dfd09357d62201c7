/*
 * Exercises the Messages helpers through a ScriptedMessageService, which records each message
 * shown and replays queued answers. While a script exists, messages go to it instead of the
 * screen, and scripts nest so that destroying the inner one hands messages back to the outer one.
 */
#include "app/MessageService.h"
#include "app/Session.h"

#include <QTest>

class TestMessageService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorShape()
    {
        ScriptedMessageService script;
        // error joins the lead text, a blank line and "code - description", giving "...erro:\n\n53
        // - Arquivo não encontrado" here, under the default title with only an OK button.
        Messages::error(QStringLiteral("Ao ler o INI, ocorreu o seguinte erro:"), 53, QStringLiteral("Arquivo não encontrado"));
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.lastText(), QStringLiteral("Ao ler o INI, ocorreu o seguinte erro:\n\n53 - Arquivo não encontrado"));
        QCOMPARE(script.shown().first().title, QStringLiteral("Atenção!"));
        QCOMPARE(script.shown().first().buttons, MessageService::Buttons(MessageService::Ok));
    }

    void titleFollowsLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("pt") << 0 << QStringLiteral("Atenção!");
        QTest::newRow("en") << 1 << QStringLiteral("Attention!");
        QTest::newRow("es") << 2 << QStringLiteral("¡Atención!");
    }
    void titleFollowsLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        // The title is taken from Session's language index when warn runs; setting it back to 0
        // straight after keeps later tests in Portuguese.
        Session::current().languageIndex = language;
        ScriptedMessageService script;
        Messages::warn(QStringLiteral("Selecione um exame."));
        Session::current().languageIndex = 0;
        QCOMPARE(script.shown().first().title, title);
    }

    void scriptedAnswers()
    {
        ScriptedMessageService script;
        // Queued answers are used in order, so the first ask receives No and returns false.
        script.answer(MessageService::No);
        QVERIFY(!Messages::ask(QStringLiteral("Deseja continuar?")));
        // An empty queue answers with the first button offered.
        QVERIFY(Messages::ask(QStringLiteral("Deseja continuar?")));
        QCOMPARE(script.texts(), (QStringList{QStringLiteral("Deseja continuar?"), QStringLiteral("Deseja continuar?")}));
    }

    void nestedScriptsRestore()
    {
        // The inner script takes "a" while it lives; once it leaves scope the outer one receives
        // "b" again, and "a" never reaches it.
        ScriptedMessageService outer;
        {
            ScriptedMessageService inner;
            Messages::warn(QStringLiteral("a"));
            QCOMPARE(inner.shown().size(), 1);
        }
        Messages::warn(QStringLiteral("b"));
        QCOMPARE(outer.texts(), QStringList{QStringLiteral("b")});
    }
};

QTEST_MAIN(TestMessageService)
#include "tst_messageservice.moc"
