/*
 * Turns WireMessage values into the "|"-joined wire line and back, and builds list captions from
 * "time|person" tags. Encoding escapes bars in chat and signal texts so that decoding can split
 * the line on "|" into exactly five fields.
 */
#include "messaging/MessageWire.h"

#include <QStringList>
#include <QTime>

namespace {

const QString kBar = QStringLiteral("|");
const QString kEscapedBar = QStringLiteral("###~~~");

} // namespace

namespace MessageWire {

QString encode(const WireMessage &message)
{
    QString text = message.text;
    // A read acknowledgement's text goes out as it stands.
    if (message.type != WireMessage::ReadAck)
        text.replace(kBar, kEscapedBar);
    return QString::number(message.type) + kBar + message.workstation + kBar + message.login + kBar + message.time + kBar + text;
}

std::optional<WireMessage> decode(const QString &wire)
{
    // A text that still holds a raw "|" yields more than five fields, and the line is dropped.
    const QStringList fields = wire.split(kBar);
    if (fields.size() != 5)
        return std::nullopt;
    bool ok = false;
    const int type = fields.at(0).toInt(&ok);
    if (!ok || type < WireMessage::Chat || type > WireMessage::ReadAck)
        return std::nullopt;
    WireMessage m;
    m.type = type;
    m.workstation = fields.at(1);
    m.login = fields.at(2);
    m.time = fields.at(3);
    m.text = fields.at(4);
    m.text.replace(kEscapedBar, kBar);
    return m;
}

QString caption(const QString &tag)
{
    const QStringList parts = tag.split(kBar);
    if (parts.size() != 2)
        return QString();
    const QString timeText = parts.at(0).trimmed();
    // Seconds are optional: "14:05:33" and "14:05" both show as "14:05", and any other time text
    // is shown unchanged.
    QTime time = QTime::fromString(timeText, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timeText, QStringLiteral("HH:mm"));
    const QString shown = time.isValid() ? time.toString(QStringLiteral("HH:mm")) : timeText;
    QString person = parts.at(1);
    // For example, the tag "14:05:33|recepcao" gives the caption "14:05 | recep".
    if (person.size() > 5)
        person = person.left(5);
    return shown + QStringLiteral(" | ") + person;
}

} // namespace MessageWire
