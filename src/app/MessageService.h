#pragma once

#include <QFlags>
#include <QList>
#include <QQueue>
#include <QString>

// Every message box of the program goes through the one current service, so
// tests can script the answers and check the exact texts shown.
class MessageService
{
public:
    enum Button {
        NoButton = 0x0,
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8,
        Abort = 0x10,
        Retry = 0x20,
        Ignore = 0x40,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~MessageService() = default;
    virtual Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) = 0;

    // The service in use: the program installs its window boxes at start;
    // without one, boxes go to the console (tools, tests that set none).
    static MessageService *instance();
    // Takes no ownership; nullptr restores the default.
    static void setInstance(MessageService *service);

    static Button firstButton(Buttons buttons);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageService::Buttons)

// Writes each box to standard error and answers with the cautious button
// (Cancel, No or Abort when offered): the default where nobody can answer.
class ConsoleMessageService : public MessageService
{
public:
    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
};

// For tests and headless tools: records each box and answers from a queue
// (the first button offered when the queue is empty).
class ScriptedMessageService : public MessageService
{
public:
    struct Shown {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
    };

    ScriptedMessageService();            // installs itself
    ~ScriptedMessageService() override;  // restores the previous service

    Button show(const QString &text, const QString &title, Buttons buttons, Icon icon) override;

    void answer(Button button) { m_answers.enqueue(button); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    QList<Shown> m_shown;
    QQueue<Button> m_answers;
    MessageService *m_previous = nullptr;
};

// Boxes asked for while a transaction holds locks: a box waits for the user,
// and other workstations would wait on the locks meanwhile. Declared before
// the transaction scope, it shows its boxes, in order, once it goes, after
// the transaction ended.
class DeferredMessages
{
public:
    DeferredMessages() = default;
    ~DeferredMessages();
    DeferredMessages(const DeferredMessages &) = delete;
    DeferredMessages &operator=(const DeferredMessages &) = delete;

    // The standard failure box (Messages::error) and a plain box.
    void error(const QString &context, qint64 number, const QString &text);
    void show(const QString &text, const QString &title);
    bool isEmpty() const { return m_boxes.isEmpty(); }
    // Shows what was collected now (the transaction ended earlier).
    void flush();

private:
    struct Box {
        QString text;
        QString title;
        MessageService::Icon icon;
    };
    QList<Box> m_boxes;
};

// The shapes the program's messages take.
namespace Messages {

// Title entry 100 ("Atenção!") in the session's language.
QString defaultTitle();
// "Atenção!" as the program words its own refusals and failures.
QString attentionTitle();

// The context of a failure message: "Ao " + action + ", ocorreu o seguinte erro:".
QString failedWhile(const QString &action);

// "context" + two line feeds + number + " - " + text.
QString errorText(const QString &context, qint64 number, const QString &text);

MessageService::Button show(const QString &text, const QString &title = QString(),
                            MessageService::Buttons buttons = MessageService::Ok,
                            MessageService::Icon icon = MessageService::Icon::Warning);

// The standard failure box: error text, OK button, title entry 100.
void error(const QString &context, qint64 number, const QString &text);

// A refusal or rule message with title entry 100.
void warn(const QString &text);

// Yes/No question with title entry 100; true for Yes.
bool ask(const QString &text);

} // namespace Messages
