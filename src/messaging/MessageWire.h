#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// What workstations say to each other: five fields separated by "|": the
// type ("0" chat, "1" new-exam signal, "2" read acknowledgement), the
// sender's workstation and login, a time and the text. A chat or signal text
// travels with each "|" as "###~~~".
struct WireMessage
{
    enum Type { Chat = 0, NewExam = 1, ReadAck = 2 };

    int type = Chat;
    QString workstation;
    QString login;
    QString time;
    QString text;
};

Q_DECLARE_METATYPE(WireMessage)

namespace MessageWire {

QString encode(const WireMessage &message);
// Exactly five fields and a known type, else nothing (dropped silently).
std::optional<WireMessage> decode(const QString &wire);

// The caption of a list entry from its tag ("time | person"): the time as
// "hh:mm", " | ", and the person part cut to five characters; empty when the
// tag is not two parts.
QString caption(const QString &tag);

} // namespace MessageWire
