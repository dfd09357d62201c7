/*
 * Routes every message box of the program through one replaceable MessageService. instance()
 * returns the service set by setInstance, or else a console service that writes to stderr.
 * ScriptedMessageService installs itself for its lifetime, records each box, answers from a queue
 * and restores the previous service when destroyed, so scripted services nest in stack order.
 * DeferredMessages collects boxes and shows them only at flush or at destruction. The Messages
 * functions build the titles and error texts and then call the current service.
 */
#include "app/MessageService.h"

#include "app/StringTable.h"

#include <QTextStream>

namespace {
// Null means the console fallback of instance().
MessageService *g_service = nullptr;
}

MessageService::Button MessageService::firstButton(MessageService::Buttons buttons)
{
    // Returns the lowest set flag up to Ignore; when no flag is set the answer is Ok.
    for (int bit = 1; bit <= MessageService::Ignore; bit <<= 1)
        if (buttons.testFlag(MessageService::Button(bit)))
            return MessageService::Button(bit);
    return MessageService::Ok;
}

MessageService *MessageService::instance()
{
    static ConsoleMessageService console;
    return g_service ? g_service : &console;
}

void MessageService::setInstance(MessageService *service)
{
    g_service = service;
}

MessageService::Button ConsoleMessageService::show(const QString &text, const QString &title,
                                                    Buttons buttons, Icon icon)
{
    Q_UNUSED(icon)
    QTextStream err(stderr);
    err << title << QStringLiteral(": ") << text << Qt::endl;
    // Nobody answers a tool's question: the cautious button when there is one.
    for (Button safe : {Cancel, No, Abort})
        if (buttons.testFlag(safe))
            return safe;
    return firstButton(buttons);
}

ScriptedMessageService::ScriptedMessageService()
    : m_previous(g_service)
{
    MessageService::setInstance(this);
}

ScriptedMessageService::~ScriptedMessageService()
{
    MessageService::setInstance(m_previous);
}

MessageService::Button ScriptedMessageService::show(const QString &text, const QString &title,
                                                    Buttons buttons, Icon icon)
{
    m_shown.append({text, title, buttons, icon});
    // Once the queued answers run out, each box gets the same answer firstButton gives.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    return firstButton(buttons);
}

QStringList ScriptedMessageService::texts() const
{
    QStringList list;
    for (const Shown &s : m_shown)
        list << s.text;
    return list;
}

DeferredMessages::~DeferredMessages()
{
    flush();
}

void DeferredMessages::flush()
{
    // The list is emptied before any box is shown, so boxes added while showing are not repeated,
    // and the destructor's flush after an explicit one shows nothing.
    const QList<Box> boxes = std::exchange(m_boxes, {});
    for (const Box &box : boxes)
        Messages::show(box.text, box.title, MessageService::Ok, box.icon);
}

void DeferredMessages::error(const QString &context, qint64 number, const QString &text)
{
    m_boxes.append({Messages::errorText(context, number, text), Messages::defaultTitle(), MessageService::Icon::Critical});
}

void DeferredMessages::show(const QString &text, const QString &title)
{
    // A null title is replaced by the default title only when Messages::show runs at flush.
    m_boxes.append({text, title, MessageService::Icon::Warning});
}

namespace Messages {

QString defaultTitle()
{
    return st(Str::Attention);
}

QString attentionTitle()
{
    // This title is fixed Portuguese, unlike defaultTitle, which comes from the string table.
    return QStringLiteral("Atenção!");
}

QString failedWhile(const QString &action)
{
    return QStringLiteral("Ao ") + action + QStringLiteral(", ocorreu o seguinte erro:");
}

QString errorText(const QString &context, qint64 number, const QString &text)
{
    // Example: context "Ao salvar, ocorreu o seguinte erro:", number 94 and text "x" give that
    // context, a blank line, then "94 - x".
    return context + QStringLiteral("\n\n") + QString::number(number) + QStringLiteral(" - ") + text;
}

MessageService::Button show(const QString &text, const QString &title,
                            MessageService::Buttons buttons, MessageService::Icon icon)
{
    // Only a null title is replaced; an empty but non-null title stays empty.
    return MessageService::instance()->show(text, title.isNull() ? defaultTitle() : title, buttons, icon);
}

void error(const QString &context, qint64 number, const QString &text)
{
    show(errorText(context, number, text), defaultTitle(), MessageService::Ok, MessageService::Icon::Critical);
}

void warn(const QString &text)
{
    show(text, defaultTitle(), MessageService::Ok, MessageService::Icon::Warning);
}

bool ask(const QString &text)
{
    // Under the console service the answer is No, so ask returns false.
    return show(text, defaultTitle(), MessageService::Yes | MessageService::No,
                MessageService::Icon::Question) == MessageService::Yes;
}

} // namespace Messages
