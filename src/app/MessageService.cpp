#include "MessageService.h"

#include "StringTable.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageService *g_service = nullptr;

MessageService::Button firstButton(MessageService::Buttons buttons)
{
    for (int bit = 1; bit <= MessageService::Ignore; bit <<= 1)
        if (buttons.testFlag(MessageService::Button(bit)))
            return MessageService::Button(bit);
    return MessageService::Ok;
}
}

MessageService *MessageService::instance()
{
    static WidgetMessageService widgets;
    return g_service ? g_service : &widgets;
}

void MessageService::setInstance(MessageService *service)
{
    g_service = service;
}

MessageService::Button WidgetMessageService::show(const QString &text, const QString &title,
                                                   Buttons buttons, Icon icon)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    struct Map { Button ours; QMessageBox::StandardButton qt; };
    static const Map map[] = {
        {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes},
        {No, QMessageBox::No}, {Abort, QMessageBox::Abort}, {Retry, QMessageBox::Retry},
        {Ignore, QMessageBox::Ignore},
    };
    QMessageBox::StandardButtons standard;
    for (const Map &m : map)
        if (buttons.testFlag(m.ours))
            standard |= m.qt;
    box.setStandardButtons(standard ? standard : QMessageBox::Ok);
    const int result = box.exec();
    for (const Map &m : map)
        if (result == m.qt)
            return m.ours;
    return buttons.testFlag(Cancel) ? Cancel : firstButton(buttons);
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

namespace Messages {

QString defaultTitle()
{
    return st(100);
}

QString errorText(const QString &context, qint64 number, const QString &text)
{
    return context + QStringLiteral("\n\n") + QString::number(number) + QStringLiteral(" - ") + text;
}

MessageService::Button show(const QString &text, const QString &title,
                            MessageService::Buttons buttons, MessageService::Icon icon)
{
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
    return show(text, defaultTitle(), MessageService::Yes | MessageService::No,
                MessageService::Icon::Question) == MessageService::Yes;
}

} // namespace Messages
