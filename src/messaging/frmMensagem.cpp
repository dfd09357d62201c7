/*
 * Builds the messages dialog in code and keeps it in step with the given MessageLists and
 * WorkstationMessenger. refresh redraws both lists from the stored entries, and
 * Preenche_Combo_Destino rebuilds the recipient combo from the reachable logins, keeping
 * m_stations aligned with it by index. Sending, clicking a received entry, removing and clearing
 * each change the lists or the network and then redraw. Row numbers of a list widget serve
 * directly as indexes into the matching MessageLists list; this holds because fill adds one item
 * per entry, in order.
 */
#include "messaging/frmMensagem.h"

#include "app/MessageService.h"
#include "messaging/MessageLists.h"
#include "messaging/WorkstationMessenger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kAll = QStringLiteral("Todos");

// The stored colours are blue-green-red numbers.
QColor colourOf(qint64 stored)
{
    // The low byte is red, the next green and the third blue: a stored 255 gives pure red, and
    // 65280 gives pure green.
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

} // namespace

frmMensagem::frmMensagem(WorkstationMessenger *messenger, MessageLists *lists, QWidget *parent)
    : QDialog(parent)
    , m_messenger(messenger)
    , m_lists(lists)
{
    setObjectName(QStringLiteral("frmMensagem"));
    setWindowTitle(QStringLiteral("Mensagens"));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    lstRecebidas = new QListWidget(this);
    lstRecebidas->setObjectName(QStringLiteral("lstRecebidas"));
    lstEnviadas = new QListWidget(this);
    lstEnviadas->setObjectName(QStringLiteral("lstEnviadas"));
    // A right click on either list calls onRemove with that list, so one handler serves both tabs.
    for (QListWidget *l : {lstRecebidas, lstEnviadas}) {
        l->setWordWrap(true);
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QListWidget::customContextMenuRequested, this, [this, l](const QPoint &at) { onRemove(l, at); });
    }
    SSTab1->addTab(lstRecebidas, QStringLiteral("Recebidas"));
    SSTab1->addTab(lstEnviadas, QStringLiteral("Enviadas"));
    comboDestino = new QComboBox(this);
    comboDestino->setObjectName(QStringLiteral("comboDestino"));
    txtMensagem = new QTextEdit(this);
    txtMensagem->setObjectName(QStringLiteral("txtMensagem"));
    txtMensagem->setAcceptRichText(false);
    txtMensagem->setFixedHeight(60);
    cmdEnviar = new QPushButton(QStringLiteral("&Enviar"), this);
    cmdEnviar->setObjectName(QStringLiteral("cmdEnviar"));
    lblLimpar = new QPushButton(QStringLiteral("Limpar mensagens"), this);
    lblLimpar->setObjectName(QStringLiteral("lblLimpar"));
    lblLimpar->setFlat(true);
    lblSair = new QPushButton(QStringLiteral("Sair"), this);
    lblSair->setObjectName(QStringLiteral("lblSair"));
    lblSair->setFlat(true);
    // No button is auto-default, so pressing Enter does not trigger one of them from the dialog.
    for (QPushButton *b : {cmdEnviar, lblLimpar, lblSair})
        b->setAutoDefault(false);

    auto *to = new QHBoxLayout;
    to->addWidget(new QLabel(QStringLiteral("Para:"), this));
    to->addWidget(comboDestino, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblLimpar);
    bottom->addWidget(lblSair);
    bottom->addStretch();
    bottom->addWidget(cmdEnviar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(to);
    layout->addWidget(txtMensagem);
    layout->addLayout(bottom);
    resize(380, 460);

    connect(cmdEnviar, &QPushButton::clicked, this, &frmMensagem::onSend);
    connect(lblLimpar, &QPushButton::clicked, this, &frmMensagem::onClear);
    connect(lblSair, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstRecebidas, &QListWidget::itemClicked, this, &frmMensagem::onReceivedClicked);
    Preenche_Combo_Destino();
    refresh();
}

void frmMensagem::refresh()
{
    fill(lstRecebidas, MessageLists::Received);
    fill(lstEnviadas, MessageLists::Sent);
}

void frmMensagem::fill(QListWidget *list, int which)
{
    list->clear();
    if (!m_lists)
        return;
    for (const MessageEntry &e : m_lists->entries(MessageLists::List(which))) {
        auto *item = new QListWidgetItem(e.caption + QStringLiteral("\n") + e.text, list);
        item->setBackground(colourOf(e.colour));
        item->setForeground(Qt::white);
        item->setToolTip(e.tag);
    }
}

void frmMensagem::Preenche_Combo_Destino()
{
    const int previous = comboDestino->currentIndex();
    comboDestino->clear();
    m_stations.clear();
    const auto stations = m_messenger ? m_messenger->recipients() : QList<MessagingSession::Station>{};
    for (const MessagingSession::Station &s : stations) {
        comboDestino->addItem(s.login);
        m_stations << QString::number(s.entryId);
    }
    if (!stations.isEmpty())
        comboDestino->addItem(kAll);
    comboDestino->setCurrentIndex(previous >= 0 && previous < comboDestino->count() ? previous : (comboDestino->count() ? 0 : -1));
}

void frmMensagem::onSend()
{
    // Index -1 means the combo is empty, so nobody can be reached.
    if (comboDestino->currentIndex() < 0) {
        Messages::show(QStringLiteral("Selecione para quem deseja mandar esta mensagem e tente outra vez."), Messages::attentionTitle());
        return;
    }
    const QString text = txtMensagem->toPlainText();
    if (text.isEmpty()) {
        Messages::show(QStringLiteral("Digite a mensagem que deseja enviar e tente novamente."), Messages::attentionTitle());
        return;
    }
    const WireMessage message = m_messenger->compose(WireMessage::Chat, text);
    // The choice is told by the combo's text, compared without case.
    if (comboDestino->currentText().compare(kAll, Qt::CaseInsensitive) == 0) {
        m_messenger->broadcast(message);
    } else {
        // The entry id is looked up again among the logins reachable now. If that login has gone,
        // nothing is sent and no message is shown.
        const int entry = m_stations.value(comboDestino->currentIndex()).toInt();
        for (const MessagingSession::Station &s : m_messenger->recipients())
            if (s.entryId == entry)
                m_messenger->sendTo(s, message);
    }
    // The combo is rebuilt and the text selected, so the next message typed replaces it.
    Preenche_Combo_Destino();
    txtMensagem->selectAll();
    txtMensagem->setFocus();
}

void frmMensagem::onReceivedClicked(QListWidgetItem *item)
{
    const int index = lstRecebidas->row(item);
    const QList<MessageEntry> &entries = m_lists->entries(MessageLists::Received);
    if (index < 0 || index >= entries.size())
        return;
    // Any colour other than Unread counts as read, and a click turns it back to unread.
    if (entries.at(index).colour != MessageEntry::Unread) {
        m_lists->markUnread(index);
        refresh();
        return;
    }
    const QString person = MessageLists::personOf(entries.at(index).tag);
    std::optional<MessagingSession::Station> to;
    // The sender is matched by trimmed login without case; with several matches, the last one
    // wins.
    for (const MessagingSession::Station &s : m_messenger->recipients())
        if (s.login.trimmed().compare(person, Qt::CaseInsensitive) == 0)
            to = s;
    // Returning before markRead leaves the entry unread when its sender cannot be reached.
    if (!to) {
        Messages::show(QStringLiteral("Está mensagem não pode ser respondida porque o destinatário não encontra-se na rede."),
                       Messages::attentionTitle());
        return;
    }
    const auto ack = m_lists->markRead(index);
    if (ack) {
        WireMessage reply = m_messenger->compose(WireMessage::ReadAck, ack->text);
        // The acknowledgement carries the time from the received tag rather than now, so the
        // sender's applyAcknowledgement can match the sent entry by tag and text.
        reply.time = ack->time;
        m_messenger->sendTo(*to, reply);
    }
    refresh();
}

void frmMensagem::onRemove(QListWidget *list, const QPoint &at)
{
    QListWidgetItem *item = list->itemAt(at);
    if (!item)
        return;
    if (Messages::show(QStringLiteral("Tem certeza que deseja limpar suas mensagens?"), Messages::attentionTitle(),
                       MessageService::Yes | MessageService::No, MessageService::Icon::Question)
        != MessageService::Yes)
        return;
    // Removes only the clicked entry, by its row.
    m_lists->remove(list == lstRecebidas ? MessageLists::Received : MessageLists::Sent, list->row(item));
    refresh();
}

void frmMensagem::onClear()
{
    if (Messages::show(QStringLiteral("Tem certeza que deseja limpar as mensagens?."), Messages::attentionTitle(),
                       MessageService::Yes | MessageService::No, MessageService::Icon::Question)
        != MessageService::Yes)
        return;
    // Tab 0 is Recebidas; any other tab clears the sent list.
    m_lists->clear(SSTab1->currentIndex() == 0 ? MessageLists::Received : MessageLists::Sent);
    refresh();
}
